// The card model's storage and the date texts of address books.
#include "contacts/ContactCard.h"

#include "format/MimeCharset.h"
#include "platform/AsciiText.h"
#include "platform/TextConv.h"

#include <algorithm>

namespace velquin
{
namespace
{

// Get returns a reference, so a field the card lacks needs a string that outlives every call; this
// one is shared by all cards.
const std::string kEmpty;

// The number of the digits in text[at, at + count); -1 when any of them is no digit.
int Digits(std::string_view text, size_t at, size_t count)
{
    // Checks the range before any byte is read, so a count past the end gives -1 instead of
    // reading out of bounds.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // Builds the value left to right: for "07", 0 and then 0*10+7 give 7.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

// Names come straight from the enum; Count, and any value outside the enum, fall through to "?".
const char* CardFieldName(CardField field)
{
    switch (field)
    {
    case CardField::DisplayName:
        return "DisplayName";
    case CardField::FirstName:
        return "FirstName";
    case CardField::LastName:
        return "LastName";
    case CardField::MiddleName:
        return "MiddleName";
    case CardField::Prefix:
        return "Prefix";
    case CardField::Suffix:
        return "Suffix";
    case CardField::NickName:
        return "NickName";
    case CardField::PhoneticFirstName:
        return "PhoneticFirstName";
    case CardField::PhoneticLastName:
        return "PhoneticLastName";
    case CardField::Spouse:
        return "Spouse";
    case CardField::Company:
        return "Company";
    case CardField::Department:
        return "Department";
    case CardField::JobTitle:
        return "JobTitle";
    case CardField::Role:
        return "Role";
    case CardField::Email1:
        return "Email1";
    case CardField::Email2:
        return "Email2";
    case CardField::Email3:
        return "Email3";
    case CardField::WorkPhone:
        return "WorkPhone";
    case CardField::WorkPhone2:
        return "WorkPhone2";
    case CardField::HomePhone:
        return "HomePhone";
    case CardField::HomePhone2:
        return "HomePhone2";
    case CardField::MobilePhone:
        return "MobilePhone";
    case CardField::Pager:
        return "Pager";
    case CardField::MainPhone:
        return "MainPhone";
    case CardField::OtherPhone:
        return "OtherPhone";
    case CardField::WorkFax:
        return "WorkFax";
    case CardField::HomeFax:
        return "HomeFax";
    case CardField::Fax:
        return "Fax";
    case CardField::WorkStreet:
        return "WorkStreet";
    case CardField::WorkCity:
        return "WorkCity";
    case CardField::WorkState:
        return "WorkState";
    case CardField::WorkPostalCode:
        return "WorkPostalCode";
    case CardField::WorkCountry:
        return "WorkCountry";
    case CardField::WorkPoBox:
        return "WorkPoBox";
    case CardField::HomeStreet:
        return "HomeStreet";
    case CardField::HomeCity:
        return "HomeCity";
    case CardField::HomeState:
        return "HomeState";
    case CardField::HomePostalCode:
        return "HomePostalCode";
    case CardField::HomeCountry:
        return "HomeCountry";
    case CardField::HomePoBox:
        return "HomePoBox";
    case CardField::OtherStreet:
        return "OtherStreet";
    case CardField::OtherCity:
        return "OtherCity";
    case CardField::OtherState:
        return "OtherState";
    case CardField::OtherPostalCode:
        return "OtherPostalCode";
    case CardField::OtherCountry:
        return "OtherCountry";
    case CardField::OtherPoBox:
        return "OtherPoBox";
    case CardField::WebPage:
        return "WebPage";
    case CardField::WorkWebPage:
        return "WorkWebPage";
    case CardField::HomeWebPage:
        return "HomeWebPage";
    case CardField::Birthday:
        return "Birthday";
    case CardField::Anniversary:
        return "Anniversary";
    case CardField::Notes:
        return "Notes";
    case CardField::Custom1:
        return "Custom1";
    case CardField::Custom2:
        return "Custom2";
    case CardField::Custom3:
        return "Custom3";
    case CardField::Custom4:
        return "Custom4";
    case CardField::IMAddress:
        return "IMAddress";
    case CardField::Manager:
        return "Manager";
    case CardField::ReferredBy:
        return "ReferredBy";
    case CardField::Children:
        return "Children";
    case CardField::TimeZone:
        return "TimeZone";
    case CardField::MoreDetails:
        return "MoreDetails";
    case CardField::Count:
        break;
    }
    return "?";
}

// A linear scan over the stored fields only, which stays short because absent fields are never
// stored; a missing field returns the shared empty string.
const std::string& ContactCard::Get(CardField field) const
{
    for (const auto& f : m_fields)
        if (f.first == field)
            return f.second;
    return kEmpty;
}

// An empty text erases the field, so Fields() never holds an empty value; replacing a text keeps
// the field where it was, which keeps first-set order.
void ContactCard::Set(CardField field, std::string text)
{
    auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto& f) { return f.first == field; });
    if (text.empty())
    {
        if (it != m_fields.end())
            m_fields.erase(it);
        return;
    }
    if (it != m_fields.end())
        it->second = std::move(text);
    else
        m_fields.emplace_back(field, std::move(text));
}

// Setting an empty text on an empty field changes nothing but still returns true.
bool ContactCard::SetIfEmpty(CardField field, std::string text)
{
    if (!Get(field).empty())
        return false;
    Set(field, std::move(text));
    return true;
}

// Empty values are skipped, but an empty label still gives a ": value" line.
void ContactCard::AddMoreDetail(const std::string& label, const std::string& value)
{
    if (value.empty())
        return;
    // Appended in place: a card with many values without a field of their own (an address book entry of
    // 200,000 addresses) would otherwise copy the whole text once per value.
    auto it = std::find_if(m_fields.begin(), m_fields.end(),
                           [](const auto& f) { return f.first == CardField::MoreDetails; });
    // MoreDetails is created empty at the end the first time and found again on later calls; the
    // reference is taken only after the insert, because inserting may move the vector.
    if (it == m_fields.end())
        it = m_fields.insert(m_fields.end(), {CardField::MoreDetails, std::string()});
    std::string& more = it->second;
    if (!more.empty())
        more += '\n';
    more.append(label).append(": ").append(value);
}

// Each text is shrunk as well as the vector, since a card's strings can carry spare capacity after
// appends such as MoreDetails.
void ContactCard::ShrinkToFit()
{
    m_fields.shrink_to_fit();
    for (auto& field : m_fields)
        field.second.shrink_to_fit();
}

// Empty bytes are ignored and never count as a second photo; a later non-empty photo leaves the
// first in place and records its byte count in a PhotoLeftOut note.
void ContactCard::SetPicture(std::string bytes)
{
    if (bytes.empty())
        return;
    if (m_strPicture.empty())
        m_strPicture = std::move(bytes);
    else
        AddLeftOut({RepairCode::PhotoLeftOut, "the card holds a second photo (" +
                                                  std::to_string(bytes.size()) +
                                                  " bytes); a contact has one picture, the first was kept"});
}

// A note whose detail is empty is dropped, matching the rule that a note without detail is none.
void ContactCard::AddLeftOut(ItemRepair note)
{
    if (!note.strDetail.empty())
        m_arrLeftOut.push_back(std::move(note));
}

// Returns a copy. With FirstName "Ann" and LastName "Lee" it gives "Ann Lee"; with only LastName
// "Lee" it gives "Lee", because the space is added only when a first name is already there.
std::string ContactCard::Title() const
{
    if (!Get(CardField::DisplayName).empty())
        return Get(CardField::DisplayName);
    std::string name = Get(CardField::FirstName);
    if (!Get(CardField::LastName).empty())
        name += (name.empty() ? "" : " ") + Get(CardField::LastName);
    if (!name.empty())
        return name;
    if (!Get(CardField::Company).empty())
        return Get(CardField::Company);
    for (CardField f : {CardField::Email1, CardField::Email2, CardField::Email3})
        if (!Get(f).empty())
            return Get(f);
    return std::string();
}

std::string ContactReadIssue::Text() const
{
    return RepairText(Repair());
}

void AddContactReadIssue(std::vector<ContactReadIssue>& issues, ContactReadIssue issue)
{
    // Card issues skip the search and are always appended; any other issue looks for an earlier
    // one of no card, the same list, code and loss.
    const auto same = issue.nCard >= 0
                          ? issues.end()
                          : std::find_if(issues.begin(), issues.end(),
                                         [&](const ContactReadIssue& known)
                                         {
                                             return known.nCard < 0 && known.nList == issue.nList &&
                                                    known.code == issue.code && known.bLoss == issue.bLoss;
                                         });
    if (same == issues.end())
    {
        issues.push_back(std::move(issue));
        return;
    }
    // The issue is turned into an ItemRepair so CountRepairAgain can count it; nCount and the
    // places are copied back, while the first issue's detail and offset stay.
    ItemRepair counted = same->Repair();
    CountRepairAgain(counted, issue.Repair());
    same->nCount = counted.nCount;
    same->arrMorePlaces = std::move(counted.arrMorePlaces);
    // nItems is summed so that merged book issues still say how many cards were lost in all.
    same->nItems += issue.nItems;
}

// Only the last issue is compared, which keeps merging constant-time; an issue of a card there, or
// any other list or code, starts a new record.
void AddListIssue(std::vector<ContactReadIssue>& issues, ContactReadIssue issue)
{
    if (issues.empty() || issues.back().nList != issue.nList || issues.back().code != issue.code ||
        issues.back().nCard >= 0)
    {
        issues.push_back(std::move(issue));
        return;
    }
    ContactReadIssue& same = issues.back();
    ItemRepair counted = same.Repair();
    CountRepairAgain(counted, issue.Repair());
    same.nCount = counted.nCount;
    same.arrMorePlaces = std::move(counted.arrMorePlaces);
}

// Any time part is cut first: "1980-12-31T10:00" becomes "1980-12-31", giving 1980, 12 and 31.
OleDate ParseContactDate(std::string_view text)
{
    text = TrimAsciiView(text);
    if (const size_t t = text.find_first_of("Tt"); t != std::string_view::npos)
        text = text.substr(0, t);
    int year = -1, month = -1, day = -1;
    // The four accepted forms are told apart by length: 10 "1980-12-31", 8 "19801231", 7
    // "--12-31", 6 "--1231"; any other length leaves year at -1.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    else if (text.size() == 8 && !text.starts_with("--"))
        year = Digits(text, 0, 4), month = Digits(text, 4, 2), day = Digits(text, 6, 2);
    else if (text.size() == 7 && text.starts_with("--") && text[4] == '-')
        year = kYearUnknown, month = Digits(text, 2, 2), day = Digits(text, 5, 2);
    else if (text.size() == 6 && text.starts_with("--"))
        year = kYearUnknown, month = Digits(text, 2, 2), day = Digits(text, 4, 2);
    // Year -1 also covers a digit check that failed, and year 0 is refused; the day is only
    // checked against 1 to 31 here.
    if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return OleDate::Invalid();
    const OleDate date = OleDate::FromLocal(year, month, day);
    // FromLocal normalises the 31st of a 30-day month into the next month; such a date is no date.
    std::tm local{};
    // A date such as "2023-02-30" passes the range check but comes back as 2 March, so the day or
    // month no longer matches and the date is refused.
    if (!date.IsValid() || !date.GetLocal(local) || local.tm_mday != day || local.tm_mon + 1 != month)
        return OleDate::Invalid();
    return date;
}

// Each part must be 1 to 4 digits after trimming, or it counts as missing (-1).
std::string ComposeContactDate(std::string_view year, std::string_view month, std::string_view day)
{
    const auto number = [](std::string_view text) -> int
    {
        text = TrimAsciiView(text);
        if (text.empty() || text.size() > 4)
            return -1;
        return Digits(text, 0, text.size());
    };
    const int d = number(day), m = number(month), y = number(year);
    // The day is only checked against 1 to 31, so ("", "2", "31") gives "--02-31", which
    // ParseContactDate later refuses.
    if (d < 1 || d > 31 || m < 1 || m > 12)
        return std::string();
    char text[32];
    // A missing year or year 0 gives the form without a year: ("1980", "7", "4") gives
    // "1980-07-04", and ("", "12", "31") gives "--12-31".
    if (y > 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    else
        std::snprintf(text, sizeof text, "--%02d-%02d", m, d);
    return text;
}

// Valid UTF-8 is copied unchanged and leaves *repaired as it was; only other bytes set it, and
// repaired may be null.
std::string ContactTextToUtf8(std::string_view bytes, bool* repaired)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    if (repaired)
        *repaired = true;
    return DecodeToUtf8(bytes, "windows-1252");
}

} // namespace velquin
