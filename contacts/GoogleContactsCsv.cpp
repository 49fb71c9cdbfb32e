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

using FieldOf = std::string& (*)(GoogleContact&);
using PartOf = std::string& (*)(Pending&);

#define VELQUIN_FIELD(member)                                                                                \
    [](GoogleContact& c) -> std::string& { return c.member; }
#define VELQUIN_PART(member)                                                                                 \
    [](Pending& p) -> std::string& { return p.member; }

// How the field of a column is read.
enum class Read : uint8_t
{
    Unknown,    // no rule knows the column: its field goes to more details with the column's name
    Field,      // into one field of the contact, unless that holds another value already
    Categories, // the groups the contact is in, several values
    Part,       // one part of a typed value (a phone and its type, an address line), gathered by group
};

// One row of the column table: a header name and how its field is read. A part of a group is kept with
// the other parts of the same group and number until the record ends; a part without a place (part
// null) goes to more details with its column name.
struct ColumnRule
{
    const char* name = ""; // lower case
    Read read = Read::Unknown;
    FieldOf field = nullptr; // Read::Field
    Group group = Group::None;
    int nIndex = 0; // the group's number; Thunderbird's fixed groups count from 1000
    PartOf part = nullptr;
    const char* type = ""; // the type of Thunderbird's fixed groups ("work" for "Work Phone")
};

// Every column known by its whole name: Google's names, old and new, and those of the address-book CSV of
// the Thunderbird family (the fixed groups: "Work Phone", "Home City"...).
const ColumnRule kColumns[] = {
    {"group membership", Read::Categories},
    {"labels", Read::Categories},
    {"name", Read::Field, VELQUIN_FIELD(strFormattedName)},
    {"display name", Read::Field, VELQUIN_FIELD(strFormattedName)},
    {"given name", Read::Field, VELQUIN_FIELD(strGivenName)},
    {"first name", Read::Field, VELQUIN_FIELD(strGivenName)},
    {"additional name", Read::Field, VELQUIN_FIELD(strMiddleName)},
    {"middle name", Read::Field, VELQUIN_FIELD(strMiddleName)},
    {"family name", Read::Field, VELQUIN_FIELD(strFamilyName)},
    {"last name", Read::Field, VELQUIN_FIELD(strFamilyName)},
    {"given name yomi", Read::Field, VELQUIN_FIELD(strPhoneticGivenName)},
    {"phonetic first name", Read::Field, VELQUIN_FIELD(strPhoneticGivenName)},
    {"additional name yomi", Read::Field, VELQUIN_FIELD(strPhoneticMiddleName)},
    {"phonetic middle name", Read::Field, VELQUIN_FIELD(strPhoneticMiddleName)},
    {"family name yomi", Read::Field, VELQUIN_FIELD(strPhoneticFamilyName)},
    {"phonetic last name", Read::Field, VELQUIN_FIELD(strPhoneticFamilyName)},
    {"name prefix", Read::Field, VELQUIN_FIELD(strNamePrefix)},
    {"name suffix", Read::Field, VELQUIN_FIELD(strNameSuffix)},
    {"nickname", Read::Field, VELQUIN_FIELD(strNickname)},
    {"birthday", Read::Field, VELQUIN_FIELD(strBirthday)},
    {"organization name", Read::Field, VELQUIN_FIELD(strCompany)},
    {"organization", Read::Field, VELQUIN_FIELD(strCompany)},
    {"organization title", Read::Field, VELQUIN_FIELD(strJobTitle)},
    {"job title", Read::Field, VELQUIN_FIELD(strJobTitle)},
    {"organization department", Read::Field, VELQUIN_FIELD(strDepartment)},
    {"department", Read::Field, VELQUIN_FIELD(strDepartment)},
    {"notes", Read::Field, VELQUIN_FIELD(strNotes)},
    {"photo", Read::Field, VELQUIN_FIELD(strPhoto)},
    {"primary email", Read::Field, VELQUIN_FIELD(strEmail1)},
    {"secondary email", Read::Field, VELQUIN_FIELD(strEmail2)},
    {"custom 1", Read::Field, VELQUIN_FIELD(strCustomField[0])},
    {"custom 2", Read::Field, VELQUIN_FIELD(strCustomField[1])},
    {"custom 3", Read::Field, VELQUIN_FIELD(strCustomField[2])},
    {"custom 4", Read::Field, VELQUIN_FIELD(strCustomField[3])},
    {"work phone", Read::Part, nullptr, Group::Phone, 1000, VELQUIN_PART(strValue), "work"},
    {"home phone", Read::Part, nullptr, Group::Phone, 1001, VELQUIN_PART(strValue), "home"},
    {"fax number", Read::Part, nullptr, Group::Phone, 1002, VELQUIN_PART(strValue), "fax"},
    {"pager number", Read::Part, nullptr, Group::Phone, 1003, VELQUIN_PART(strValue), "pager"},
    {"mobile number", Read::Part, nullptr, Group::Phone, 1004, VELQUIN_PART(strValue), "mobile"},
    {"home address", Read::Part, nullptr, Group::Address, 1000, VELQUIN_PART(address.strStreet), "home"},
    {"home address 2", Read::Part, nullptr, Group::Address, 1000, VELQUIN_PART(strStreet2), "home"},
    {"home city", Read::Part, nullptr, Group::Address, 1000, VELQUIN_PART(address.strCity), "home"},
    {"home state", Read::Part, nullptr, Group::Address, 1000, VELQUIN_PART(address.strState), "home"},
    {"home zipcode", Read::Part, nullptr, Group::Address, 1000, VELQUIN_PART(address.strPostalCode), "home"},
    {"home country", Read::Part, nullptr, Group::Address, 1000, VELQUIN_PART(address.strCountry), "home"},
    {"work address", Read::Part, nullptr, Group::Address, 1001, VELQUIN_PART(address.strStreet), "work"},
    {"work address 2", Read::Part, nullptr, Group::Address, 1001, VELQUIN_PART(strStreet2), "work"},
    {"work city", Read::Part, nullptr, Group::Address, 1001, VELQUIN_PART(address.strCity), "work"},
    {"work state", Read::Part, nullptr, Group::Address, 1001, VELQUIN_PART(address.strState), "work"},
    {"work zipcode", Read::Part, nullptr, Group::Address, 1001, VELQUIN_PART(address.strPostalCode), "work"},
    {"work country", Read::Part, nullptr, Group::Address, 1001, VELQUIN_PART(address.strCountry), "work"},
    {"web page 1", Read::Part, nullptr, Group::Website, 1000, VELQUIN_PART(strValue), "work"},
    {"web page 2", Read::Part, nullptr, Group::Website, 1001, VELQUIN_PART(strValue), "home"},
    {"birth year", Read::Part, nullptr, Group::Birth, 1000, VELQUIN_PART(strYear), "birthday"},
    {"birth month", Read::Part, nullptr, Group::Birth, 1000, VELQUIN_PART(strMonth), "birthday"},
    {"birth day", Read::Part, nullptr, Group::Birth, 1000, VELQUIN_PART(strDay), "birthday"},
    {"screen name", Read::Part, nullptr, Group::Chat, 1000, VELQUIN_PART(strValue), ""},
};

// The numbered groups, "<group> <number> - <part>": "E-mail 2 - Value", "Address 1 - Postal Code".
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

// The parts of a numbered group and where each is kept.
const std::pair<const char*, PartOf> kParts[] = {
    {"type", VELQUIN_PART(strType)},
    {"label", VELQUIN_PART(strType)},
    {"value", VELQUIN_PART(strValue)},
    {"formatted", VELQUIN_PART(address.strFormatted)},
    {"street", VELQUIN_PART(address.strStreet)},
    {"city", VELQUIN_PART(address.strCity)},
    {"po box", VELQUIN_PART(address.strPoBox)},
    {"region", VELQUIN_PART(address.strState)},
    {"postal code", VELQUIN_PART(address.strPostalCode)},
    {"country", VELQUIN_PART(address.strCountry)},
    {"extended address", VELQUIN_PART(strExtended)},
    {"name", VELQUIN_PART(strName)},
    {"title", VELQUIN_PART(strTitle)},
    {"department", VELQUIN_PART(strDepartment)},
};

#undef VELQUIN_PART
#undef VELQUIN_FIELD

// What one column of the header is: its name as written (for more details) and its rule.
struct Column
{
    std::string strName;
    ColumnRule rule;
};

Column ColumnOf(const std::string& name)
{
    Column column{name, {}};
    const std::string key = LowerAscii(TrimAscii(name, " \t\r\n"));
    for (const ColumnRule& rule : kColumns)
        if (key == rule.name)
        {
            column.rule = rule;
            return column;
        }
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
            column.rule.read = Read::Part;
            column.rule.group = groupKind;
            column.rule.nIndex = std::stoi(left.substr(digits));
            for (const auto& [partName, partOf] : kParts)
                if (part == partName)
                    column.rule.part = partOf;
        }
    return column;
}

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
    // The groups of one typed value, each of its values placed by its type.
    using Place = void (*)(GoogleContact&, std::string_view, const std::string&);
    static const std::pair<Group, Place> kPlaces[] = {
        {Group::Email, PlaceGoogleEmail},       {Group::Phone, PlaceGooglePhone},
        {Group::Relation, PlaceGoogleRelation}, {Group::Website, PlaceGoogleWebPage},
        {Group::Event, PlaceGoogleEvent},
    };
    switch (p.group)
    {
    case Group::Email:
    case Group::Phone:
    case Group::Relation:
    case Group::Website:
    case Group::Event:
        for (const auto& [group, place] : kPlaces)
            if (group == p.group)
                for (const std::string& v : Values(p.strValue))
                    place(c, type, v);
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

// Stores the field of one column (ApplyGoogleCsvColumn): into the contact's field, its categories, or the
// part of its group in groups (found through at, by group and number, a group made at its first column).
void ApplyGoogleCsvColumn(GoogleContact& c, std::vector<Pending>& groups,
                          std::map<std::pair<Group, int>, size_t>& at, const Column& column,
                          std::string value)
{
    const ColumnRule& rule = column.rule;
    switch (rule.read)
    {
    case Read::Field:
    {
        std::string& field = rule.field(c);
        if (field.empty())
            field = std::move(value);
        else if (!value.empty() && value != field)
            c.AddMoreDetail(column.strName, value);
        break;
    }
    case Read::Categories:
        for (const std::string& v : Values(value))
            if (const std::string category = TrimAscii(v, " \t*"); !category.empty())
                c.strCategories += (c.strCategories.empty() ? "" : ", ") + category;
        break;
    case Read::Part:
    {
        const auto key = std::make_pair(rule.group, rule.nIndex);
        auto found = at.find(key);
        if (found == at.end())
        {
            found = at.emplace(key, groups.size()).first;
            groups.push_back({});
            groups.back().group = rule.group;
            groups.back().nIndex = rule.nIndex;
            groups.back().strType = rule.type;
        }
        Pending& p = groups[found->second];
        if (rule.part)
            rule.part(p) = std::move(value);
        else if (!value.empty())
            p.arrOther.emplace_back(column.strName, std::move(value));
        break;
    }
    case Read::Unknown:
        if (!value.empty())
            c.AddMoreDetail(column.strName, value);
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
        if (i < columns.size())
            ApplyGoogleCsvColumn(c, groups, at, columns[i], std::move(value));
        else if (!value.empty())
            c.AddMoreDetail("Field " + std::to_string(i + 1), value);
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
                ContactReadIssue issue{RepairCode::StrayQuote, quote,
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
    for (const ItemRepair& repair : csv.arrRepairs)
        if (repair.code == RepairCode::NotUtf8)
            bookIssues.push_back(CsvRepairIssue(repair));
    out.arrIssues.insert(out.arrIssues.end(), std::make_move_iterator(bookIssues.begin()),
                         std::make_move_iterator(bookIssues.end()));
    std::stable_sort(out.arrIssues.begin(), out.arrIssues.end(),
                     [](const ContactReadIssue& a, const ContactReadIssue& b)
                     { return a.nOffset < b.nOffset; });
    return out;
}

} // namespace velquin
