// The columns of a contacts CSV onto the Google contact.
#include "contacts/GoogleContactsCsv.h"

#include "contacts/CsvRecords.h"
#include "contacts/DecodedContactText.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace velquin
{
namespace
{

using FieldOf = std::string& (*)(GoogleContact&);

enum class Group : uint8_t
{
    None,
    Email,
    Phone,
    Address,
    Relation,
    Website,
    Event,
    CustomField,
    Organization,
    Chat,
    Birth, // Thunderbird's birthday in three columns
};

enum class Sub : uint8_t
{
    Type,
    Value,
    Formatted,
    Street,
    Street2, // Thunderbird's second address line
    City,
    PoBox,
    Region,
    PostalCode,
    Country,
    Extended,
    Name,
    Title,
    Department,
    Year,
    Month,
    Day,
    Other,
};

// What one column of the header is.
struct Column
{
    std::string strName;      // as written, for more details
    FieldOf field = nullptr;  // a column of one field
    bool bCategories = false; // the groups the contact is in
    Group group = Group::None;
    int nIndex = 0; // the group's number; Thunderbird's fixed groups count from 1000
    Sub sub = Sub::Value;
    const char* fixedType = ""; // the type of Thunderbird's fixed groups ("work" for "Work Phone")
};

struct Alias
{
    const char* name; // lower case
    FieldOf field;
};

#define VELQUIN_FIELD(member)                                                                                \
    [](GoogleContact& c) -> std::string& { return c.member; }

const Alias kFields[] = {
    {"name", VELQUIN_FIELD(strFormattedName)},
    {"display name", VELQUIN_FIELD(strFormattedName)},
    {"given name", VELQUIN_FIELD(strGivenName)},
    {"first name", VELQUIN_FIELD(strGivenName)},
    {"additional name", VELQUIN_FIELD(strMiddleName)},
    {"middle name", VELQUIN_FIELD(strMiddleName)},
    {"family name", VELQUIN_FIELD(strFamilyName)},
    {"last name", VELQUIN_FIELD(strFamilyName)},
    {"given name yomi", VELQUIN_FIELD(strPhoneticGivenName)},
    {"phonetic first name", VELQUIN_FIELD(strPhoneticGivenName)},
    {"additional name yomi", VELQUIN_FIELD(strPhoneticMiddleName)},
    {"phonetic middle name", VELQUIN_FIELD(strPhoneticMiddleName)},
    {"family name yomi", VELQUIN_FIELD(strPhoneticFamilyName)},
    {"phonetic last name", VELQUIN_FIELD(strPhoneticFamilyName)},
    {"name prefix", VELQUIN_FIELD(strNamePrefix)},
    {"name suffix", VELQUIN_FIELD(strNameSuffix)},
    {"nickname", VELQUIN_FIELD(strNickname)},
    {"birthday", VELQUIN_FIELD(strBirthday)},
    {"organization name", VELQUIN_FIELD(strCompany)},
    {"organization", VELQUIN_FIELD(strCompany)},
    {"organization title", VELQUIN_FIELD(strJobTitle)},
    {"job title", VELQUIN_FIELD(strJobTitle)},
    {"organization department", VELQUIN_FIELD(strDepartment)},
    {"department", VELQUIN_FIELD(strDepartment)},
    {"notes", VELQUIN_FIELD(strNotes)},
    {"photo", VELQUIN_FIELD(strPhoto)},
    {"primary email", VELQUIN_FIELD(strEmail1)},
    {"secondary email", VELQUIN_FIELD(strEmail2)},
    {"custom 1", VELQUIN_FIELD(strCustomField[0])},
    {"custom 2", VELQUIN_FIELD(strCustomField[1])},
    {"custom 3", VELQUIN_FIELD(strCustomField[2])},
    {"custom 4", VELQUIN_FIELD(strCustomField[3])},
};

#undef VELQUIN_FIELD

// Thunderbird's columns of a fixed type.
struct FixedAlias
{
    const char* name; // lower case
    Group group;
    int nIndex;
    Sub sub;
    const char* type;
};

const FixedAlias kFixed[] = {
    {"work phone", Group::Phone, 1000, Sub::Value, "work"},
    {"home phone", Group::Phone, 1001, Sub::Value, "home"},
    {"fax number", Group::Phone, 1002, Sub::Value, "fax"},
    {"pager number", Group::Phone, 1003, Sub::Value, "pager"},
    {"mobile number", Group::Phone, 1004, Sub::Value, "mobile"},
    {"home address", Group::Address, 1000, Sub::Street, "home"},
    {"home address 2", Group::Address, 1000, Sub::Street2, "home"},
    {"home city", Group::Address, 1000, Sub::City, "home"},
    {"home state", Group::Address, 1000, Sub::Region, "home"},
    {"home zipcode", Group::Address, 1000, Sub::PostalCode, "home"},
    {"home country", Group::Address, 1000, Sub::Country, "home"},
    {"work address", Group::Address, 1001, Sub::Street, "work"},
    {"work address 2", Group::Address, 1001, Sub::Street2, "work"},
    {"work city", Group::Address, 1001, Sub::City, "work"},
    {"work state", Group::Address, 1001, Sub::Region, "work"},
    {"work zipcode", Group::Address, 1001, Sub::PostalCode, "work"},
    {"work country", Group::Address, 1001, Sub::Country, "work"},
    {"web page 1", Group::Website, 1000, Sub::Value, "work"},
    {"web page 2", Group::Website, 1001, Sub::Value, "home"},
    {"birth year", Group::Birth, 1000, Sub::Year, "birthday"},
    {"birth month", Group::Birth, 1000, Sub::Month, "birthday"},
    {"birth day", Group::Birth, 1000, Sub::Day, "birthday"},
    {"screen name", Group::Chat, 1000, Sub::Value, ""},
};

const std::pair<const char*, Group> kGroups[] = {
    {"e-mail", Group::Email},
    {"email", Group::Email},
    {"phone", Group::Phone},
    {"address", Group::Address},
    {"relation", Group::Relation},
    {"website", Group::Website},
    {"event", Group::Event},
    {"custom field", Group::CustomField},
    {"organization", Group::Organization},
    {"im", Group::Chat},
};

const std::pair<const char*, Sub> kSubs[] = {
    {"type", Sub::Type},
    {"label", Sub::Type},
    {"value", Sub::Value},
    {"formatted", Sub::Formatted},
    {"street", Sub::Street},
    {"city", Sub::City},
    {"po box", Sub::PoBox},
    {"region", Sub::Region},
    {"postal code", Sub::PostalCode},
    {"country", Sub::Country},
    {"extended address", Sub::Extended},
    {"name", Sub::Name},
    {"title", Sub::Title},
    {"department", Sub::Department},
};

Column ColumnOf(const std::string& name)
{
    Column column;
    column.strName = name;
    const std::string key = LowerAscii(TrimAscii(name, " \t\r\n"));
    if (key == "group membership" || key == "labels")
    {
        column.bCategories = true;
        return column;
    }
    for (const Alias& alias : kFields)
        if (key == alias.name)
        {
            column.field = alias.field;
            return column;
        }
    for (const FixedAlias& alias : kFixed)
        if (key == alias.name)
        {
            column.group = alias.group, column.nIndex = alias.nIndex, column.sub = alias.sub;
            column.fixedType = alias.type;
            return column;
        }
    // "<group> <number> - <part>": "E-mail 2 - Value", "Address 1 - Postal Code".
    const size_t dash = key.find(" - ");
    if (dash == std::string::npos)
        return column;
    const std::string left = TrimAscii(key.substr(0, dash));
    const std::string part = TrimAscii(key.substr(dash + 3));
    size_t digits = left.size();
    while (digits > 0 && left[digits - 1] >= '0' && left[digits - 1] <= '9')
        --digits;
    if (digits == left.size() || left.size() - digits > 4)
        return column;
    const std::string group = TrimAscii(left.substr(0, digits));
    for (const auto& [groupName, groupKind] : kGroups)
        if (group == groupName)
        {
            column.group = groupKind;
            column.nIndex = std::stoi(left.substr(digits));
            column.sub = Sub::Other;
            for (const auto& [subName, subKind] : kSubs)
                if (part == subName)
                    column.sub = subKind;
        }
    return column;
}

// One numbered group of a record: its type and its parts.
struct Pending
{
    Group group = Group::None;
    int nIndex = 0;
    std::string strType;
    std::string strValue;
    GoogleAddress address;
    std::string strStreet2, strExtended;
    std::string strName, strTitle, strDepartment;
    std::string strYear, strMonth, strDay;
    std::vector<std::pair<std::string, std::string>> arrOther; // (column, value) of parts no rule knows
};

// The values of a field that holds several: "a@x ::: b@y".
std::vector<std::string> Values(const std::string& text)
{
    std::vector<std::string> values;
    size_t start = 0;
    while (true)
    {
        const size_t sep = text.find(" ::: ", start);
        std::string value =
            TrimAscii(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (!value.empty())
            values.push_back(std::move(value));
        if (sep == std::string::npos)
            return values;
        start = sep + 5;
    }
}

void Apply(GoogleContact& c, Pending& p)
{
    const std::string& type = p.strType;
    switch (p.group)
    {
    case Group::Email:
        for (const std::string& v : Values(p.strValue))
            PlaceGoogleEmail(c, type, v);
        break;
    case Group::Phone:
        for (const std::string& v : Values(p.strValue))
            PlaceGooglePhone(c, type, v);
        break;
    case Group::Relation:
        for (const std::string& v : Values(p.strValue))
            PlaceGoogleRelation(c, type, v);
        break;
    case Group::Website:
        for (const std::string& v : Values(p.strValue))
            PlaceGoogleWebPage(c, type, v);
        break;
    case Group::Event:
        for (const std::string& v : Values(p.strValue))
            PlaceGoogleEvent(c, type, v);
        break;
    case Group::Chat:
        for (const std::string& v : Values(p.strValue))
            c.AddMoreDetail(type.empty() ? "Chat" : "Chat (" + type + ")", v);
        break;
    case Group::CustomField:
        if (p.nIndex >= 1 && p.nIndex <= 4 && c.strCustomField[p.nIndex - 1].empty())
            c.strCustomField[p.nIndex - 1] = p.strValue;
        else if (!p.strValue.empty())
            c.AddMoreDetail(type.empty() ? "Custom" : type, p.strValue);
        break;
    case Group::Organization:
        if (p.nIndex == 1 && c.strCompany.empty() && c.strJobTitle.empty() && c.strDepartment.empty())
            c.strCompany = p.strName, c.strJobTitle = p.strTitle, c.strDepartment = p.strDepartment;
        else
            for (const std::string* v : {&p.strName, &p.strTitle, &p.strDepartment})
                if (!v->empty())
                    c.AddMoreDetail("Organization", *v);
        break;
    case Group::Address:
    {
        GoogleAddress a = p.address;
        for (const std::string* line : {&p.strStreet2, &p.strExtended})
            if (!line->empty())
                a.strStreet += (a.strStreet.empty() ? "" : "\r\n") + *line;
        PlaceGoogleAddress(c, type, a);
        break;
    }
    case Group::Birth:
        PlaceGoogleEvent(c, "birthday", ComposeContactDate(p.strYear, p.strMonth, p.strDay));
        break;
    case Group::None:
        break;
    }
    for (const auto& [column, value] : p.arrOther)
        c.AddMoreDetail(column, value);
}

void Take(Pending& p, const Column& column, std::string value)
{
    switch (column.sub)
    {
    case Sub::Type:
        p.strType = std::move(value);
        break;
    case Sub::Value:
        p.strValue = std::move(value);
        break;
    case Sub::Formatted:
        p.address.strFormatted = std::move(value);
        break;
    case Sub::Street:
        p.address.strStreet = std::move(value);
        break;
    case Sub::Street2:
        p.strStreet2 = std::move(value);
        break;
    case Sub::City:
        p.address.strCity = std::move(value);
        break;
    case Sub::PoBox:
        p.address.strPoBox = std::move(value);
        break;
    case Sub::Region:
        p.address.strState = std::move(value);
        break;
    case Sub::PostalCode:
        p.address.strPostalCode = std::move(value);
        break;
    case Sub::Country:
        p.address.strCountry = std::move(value);
        break;
    case Sub::Extended:
        p.strExtended = std::move(value);
        break;
    case Sub::Name:
        p.strName = std::move(value);
        break;
    case Sub::Title:
        p.strTitle = std::move(value);
        break;
    case Sub::Department:
        p.strDepartment = std::move(value);
        break;
    case Sub::Year:
        p.strYear = std::move(value);
        break;
    case Sub::Month:
        p.strMonth = std::move(value);
        break;
    case Sub::Day:
        p.strDay = std::move(value);
        break;
    case Sub::Other:
        if (!value.empty())
            p.arrOther.emplace_back(column.strName, std::move(value));
        break;
    }
}

GoogleContact ContactOf(const std::vector<Column>& columns, const CsvRecord& record)
{
    GoogleContact c;
    std::vector<Pending> groups; // in the order of their first column
    std::map<std::pair<Group, int>, size_t> at;
    for (size_t i = 0; i < record.arrFields.size(); ++i)
    {
        std::string value = TrimAscii(record.arrFields[i], " \t\r\n");
        if (i >= columns.size())
        {
            if (!value.empty())
                c.AddMoreDetail("Field " + std::to_string(i + 1), value);
            continue;
        }
        const Column& column = columns[i];
        if (column.field)
        {
            std::string& field = column.field(c);
            if (field.empty())
                field = std::move(value);
            else if (!value.empty() && value != field)
                c.AddMoreDetail(column.strName, value);
        }
        else if (column.bCategories)
        {
            for (const std::string& v : Values(value))
                if (const std::string category = TrimAscii(v, " \t*"); !category.empty())
                    c.strCategories += (c.strCategories.empty() ? "" : ", ") + category;
        }
        else if (column.group != Group::None)
        {
            const auto key = std::make_pair(column.group, column.nIndex);
            auto found = at.find(key);
            if (found == at.end())
            {
                found = at.emplace(key, groups.size()).first;
                groups.push_back({});
                groups.back().group = column.group;
                groups.back().nIndex = column.nIndex;
                groups.back().strType = column.fixedType;
            }
            Take(groups[found->second], column, std::move(value));
        }
        else if (!value.empty())
            c.AddMoreDetail(column.strName, value);
    }
    for (Pending& p : groups)
        Apply(c, p);
    return c;
}

bool AllEmpty(const CsvRecord& record)
{
    for (const std::string& field : record.arrFields)
        if (!TrimAscii(field, " \t\r\n").empty())
            return false;
    return true;
}

} // namespace

GoogleCsvContents ReadGoogleContactsCsv(std::string_view text)
{
    std::vector<GoogleContact> contacts;
    GoogleCsvContents out =
        ReadGoogleContactsCsv(text, [&](GoogleContact&& contact) { contacts.push_back(std::move(contact)); });
    out.arrContacts = std::move(contacts);
    return out;
}

GoogleCsvContents ReadGoogleContactsCsv(std::string_view text,
                                        const std::function<void(GoogleContact&&)>& each)
{
    GoogleCsvContents out;
    std::vector<Column> columns;
    size_t records = 0;   // read so far, the header counted
    int64_t contacts = 0; // made so far
    std::vector<ContactReadIssue> bookIssues;
    // Each record becomes its contact as it is read: the file is never held as records as well. A stray
    // quote is named with the contact whose record it damaged.
    const CsvContents csv = ReadCsvRecords(
        text, ',',
        [&](CsvRecord&& record)
        {
            ++records;
            int64_t card = -1;
            if (records == 1)
                for (const std::string& name : record.arrFields)
                {
                    out.arrColumns.push_back(name);
                    columns.push_back(ColumnOf(name));
                }
            else if (!AllEmpty(record))
            {
                card = contacts++;
                each(ContactOf(columns, record));
            }
            for (size_t quote : record.arrStrayQuotes)
            {
                ContactReadIssue issue{kCsvStrayQuote, quote,
                                       "record " + std::to_string(records) +
                                           " (the header counted): the field that opens with a quote here "
                                           "does not close on its line; the quote was read as text and the "
                                           "record ends with its line",
                                       false};
                issue.nCard = card;
                if (card >= 0)
                    out.arrIssues.push_back(std::move(issue));
                else
                    AddContactReadIssue(bookIssues, std::move(issue));
            }
        });
    for (const CsvRepair& repair : csv.arrRepairs)
        if (repair.strCode == kCsvNotUtf8)
            bookIssues.push_back(CsvRepairIssue(repair));
    out.arrIssues.insert(out.arrIssues.end(), std::make_move_iterator(bookIssues.begin()),
                         std::make_move_iterator(bookIssues.end()));
    std::stable_sort(out.arrIssues.begin(), out.arrIssues.end(),
                     [](const ContactReadIssue& a, const ContactReadIssue& b)
                     { return a.nOffset < b.nOffset; });
    return out;
}

} // namespace velquin
