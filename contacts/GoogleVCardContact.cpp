// vCard properties onto the Google contact.
#include "contacts/GoogleVCardContact.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <map>

namespace velquin
{
namespace
{

// The property's text with blanks, tabs and line ends trimmed from both ends; every single value
// placed below is read through this.
std::string Text(const VCardProperty& p)
{
    return TrimAscii(p.Text(), " \t\r\n");
}

const std::string& Part(const std::vector<std::string>& parts, size_t i)
{
    // A function-local static, so the returned reference stays valid when i is past the end: a
    // short ADR value such as "a;b" yields empty text for parts 2 to 6 instead of failing.
    static const std::string empty;
    return i < parts.size() ? parts[i] : empty;
}

// The labels of a card's groups ("item1" -> "_$!<Anniversary>!$_"), the group names folded to lower case.
using GroupLabels = std::map<std::string, std::string>;

// Group names are lowered here and in TypeOf, so a label grouped "Item1" still matches a property
// grouped "item1"; emplace keeps the first label when one group carries two X-ABLABEL lines.
GroupLabels LabelsOf(const VCard& vcard)
{
    GroupLabels labels;
    for (const VCardProperty& p : vcard.arrProperties)
        if (p.strName == "X-ABLABEL" && !p.strGroup.empty())
            labels.emplace(LowerAscii(p.strGroup), Text(p));
    return labels;
}

// The property's TYPE values and the label of its group, "," between them: "INTERNET,HOME",
// "_$!<Anniversary>!$_".
std::string TypeOf(const GroupLabels& labels, const VCardProperty& p)
{
    // All values of every TYPE parameter in order, then the group's label:
    // EMAIL;TYPE=INTERNET;TYPE=HOME in a group labelled "Work" gives "INTERNET,HOME,Work", and a
    // property with neither gives an empty type.
    std::string type;
    for (const VCardParameter& param : p.arrParams)
        if (param.strName == "TYPE")
            for (const std::string& v : param.arrValues)
                type += (type.empty() ? "" : ",") + v;
    if (!p.strGroup.empty())
        if (const auto label = labels.find(LowerAscii(p.strGroup)); label != labels.end())
            type += (type.empty() ? "" : ",") + label->second;
    return type;
}

GoogleAddress AddressOf(const VCardProperty& p)
{
    // ADR: post office box; extended address; street; locality; region; postal code; country.
    std::vector<std::string> parts = SplitVCardValue(p.strValue, ';');
    for (std::string& part : parts)
        part = TrimAscii(part, " \t\r\n");
    GoogleAddress a;
    a.strPoBox = Part(parts, 0);
    a.strStreet = Part(parts, 2);
    // The extended address goes after the street on a new line: street "1 Main St" with extended
    // "Apt 4" gives "1 Main St\r\nApt 4", and with no street just "Apt 4".
    if (!Part(parts, 1).empty())
        a.strStreet += (a.strStreet.empty() ? "" : "\r\n") + Part(parts, 1);
    a.strCity = Part(parts, 3);
    a.strState = Part(parts, 4);
    a.strPostalCode = Part(parts, 5);
    a.strCountry = Part(parts, 6);
    // Only the first value of a LABEL parameter is kept, with its escapes resolved, as the
    // formatted address.
    if (const VCardParameter* label = p.Param("LABEL"); label && !label->arrValues.empty())
        a.strFormatted = UnescapeVCardText(label->arrValues.front());
    return a;
}

void SetOrMore(GoogleContact& c, std::string& field, const std::string& value, const char* label)
{
    // An empty value never fills or adds anything; the first non-empty value fills the field, a
    // different later one goes to more details under label, and an equal repeat is dropped.
    if (value.empty())
        return;
    if (field.empty())
        field = value;
    else if (field != value)
        c.AddMoreDetail(label, value);
}

bool IsBookkeeping(const std::string& name)
{
    static const char* const kNames[] = {"VERSION", "PRODID", "UID",         "REV",        "X-ABLABEL",
                                         "X-ABUID", "KIND",   "SORT-STRING", "X-ABSHOWAS", "CLIENTPIDMAP"};
    // The comparison is exact and case-sensitive, so a name is bookkeeping only when it is written
    // as listed.
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

} // namespace

GoogleContact GoogleContactFromVCard(const VCard& vcard)
{
    GoogleContact c;
    // Labels are gathered in a pass of their own before the properties are placed, so a label line
    // that follows its property in the card still sets that property's type.
    const GroupLabels labels = LabelsOf(vcard);
    for (const VCardProperty& p : vcard.arrProperties)
    {
        const std::string& name = p.strName;
        // Properties are handled in card order, so for FN, TITLE and the other single fields the
        // first value wins; any property not named in this chain that is not bookkeeping and has
        // non-empty text goes to more details under its own name.
        if (name == "EMAIL")
            PlaceGoogleEmail(c, TypeOf(labels, p), Text(p));
        else if (name == "TEL")
        {
            std::string number = Text(p);
            // The size check keeps a bare "tel:" as written; "tel:+15550100" is placed as
            // "+15550100".
            if (number.size() > 4 && EqualsAsciiNoCase(std::string_view(number).substr(0, 4), "tel:"))
                number.erase(0, 4);
            PlaceGooglePhone(c, TypeOf(labels, p), number);
        }
        else if (name == "ADR")
            PlaceGoogleAddress(c, TypeOf(labels, p), AddressOf(p));
        else if (name == "URL")
            PlaceGoogleWebPage(c, TypeOf(labels, p), Text(p));
        else if (name == "X-ABRELATEDNAMES" || name == "RELATED")
            PlaceGoogleRelation(c, TypeOf(labels, p), Text(p));
        else if (name == "X-ABDATE")
            PlaceGoogleEvent(c, TypeOf(labels, p), Text(p));
        else if (name == "BDAY")
            PlaceGoogleEvent(c, "birthday", Text(p));
        else if (name == "ANNIVERSARY")
            PlaceGoogleEvent(c, "anniversary", Text(p));
        else if (name == "FN")
            SetOrMore(c, c.strFormattedName, Text(p), "Name");
        else if (name == "N" && c.strFamilyName.empty() && c.strGivenName.empty())
        {
            // N is read only while both family and given name are still empty; a later N is
            // skipped entirely and does not reach more details.
            std::vector<std::string> parts = SplitVCardValue(p.strValue, ';');
            for (std::string& part : parts)
                part = TrimAscii(part, " \t\r\n");
            c.strFamilyName = Part(parts, 0);
            c.strGivenName = Part(parts, 1);
            c.strMiddleName = Part(parts, 2);
            c.strNamePrefix = Part(parts, 3);
            c.strNameSuffix = Part(parts, 4);
        }
        else if (name == "ORG")
        {
            std::vector<std::string> parts = SplitVCardValue(p.strValue, ';');
            std::string department;
            // Parts after the first are joined with ";", and empty ones are skipped:
            // "Acme;;Sales;East" gives company "Acme" and department "Sales;East".
            for (size_t i = 1; i < parts.size(); ++i)
                if (!parts[i].empty())
                    department += (department.empty() ? "" : ";") + parts[i];
            // A second ORG, or one arriving after either field is set, goes whole to more details
            // as "Acme;Sales;East".
            if (c.strCompany.empty() && c.strDepartment.empty())
                c.strCompany = Part(parts, 0), c.strDepartment = department;
            else
                c.AddMoreDetail("Organization",
                                Part(parts, 0) + (department.empty() ? "" : ";" + department));
        }
        else if (name == "TITLE")
            SetOrMore(c, c.strJobTitle, Text(p), "Title");
        else if (name == "NICKNAME")
            SetOrMore(c, c.strNickname, Text(p), "Nickname");
        else if (name == "X-PHONETIC-FIRST-NAME")
            SetOrMore(c, c.strPhoneticGivenName, Text(p), "Phonetic first name");
        else if (name == "X-PHONETIC-MIDDLE-NAME")
            SetOrMore(c, c.strPhoneticMiddleName, Text(p), "Phonetic middle name");
        else if (name == "X-PHONETIC-LAST-NAME")
            SetOrMore(c, c.strPhoneticFamilyName, Text(p), "Phonetic last name");
        else if (name == "NOTE")
        {
            const std::string text = Text(p);
            // Each non-empty NOTE is appended on a new line, so several NOTE properties all
            // survive in order.
            if (!text.empty())
                c.strNotes += (c.strNotes.empty() ? "" : "\n") + text;
        }
        else if (name == "CATEGORIES")
        {
            // Categories are split on ",", trimmed, and joined with ", " onto those already
            // gathered from earlier CATEGORIES lines.
            for (std::string& category : SplitVCardValue(p.strValue, ','))
                if (const std::string trimmed = TrimAscii(category); !trimmed.empty())
                    c.strCategories += (c.strCategories.empty() ? "" : ", ") + trimmed;
        }
        else if (name == "PHOTO")
            c.arrPhotos.push_back(ContactPhotoFromVCard(p));
        else if (!IsBookkeeping(name) && !Text(p).empty())
            c.AddMoreDetail(name, Text(p));
    }
    return c;
}

std::vector<GoogleContact> ReadGoogleVCards(std::string_view text, std::vector<VCardIssue>* issues)
{
    std::vector<GoogleContact> contacts;
    CVCardParser parser(text);
    // One VCard is reused for every Next call, and each contact is built from it before the next
    // card is read.
    VCard card;
    while (parser.Next(card))
        contacts.push_back(GoogleContactFromVCard(card));
    // The issues are copied only after every card has been read, so they cover the whole text.
    if (issues)
        *issues = parser.Issues();
    return contacts;
}

} // namespace velquin
