// The contacts view's cards of an address book.
#include "contacts/ContactRows.h"

#include "platform/AsciiText.h"
#include "platform/DateTimeStyle.h"
#include "res/StringTable.h"

#include <ctime>
#include <utility>

namespace velquin
{
namespace
{

struct RowLabel
{
    CardField field;
    int label; // string id
};

// The order of a card's lines. Both address-book formats share it, so a contact looks the same whichever
// file it came from.
constexpr RowLabel kRowLabels[] = {
    {CardField::DisplayName, 322},
    {CardField::FirstName, 323},
    {CardField::MiddleName, 324},
    {CardField::LastName, 325},
    {CardField::Suffix, 327},
    {CardField::Prefix, 377},
    {CardField::NickName, 355},
    {CardField::MobilePhone, 343},
    {CardField::HomePhone, 360},
    {CardField::HomePhone2, 360},
    {CardField::WorkPhone, 341},
    {CardField::WorkPhone2, 341},
    {CardField::OtherPhone, 376},
    {CardField::Pager, 352},
    {CardField::HomeFax, 351},
    {CardField::WorkFax, 342},
    {CardField::Fax, 379},
    {CardField::HomeStreet, 365},
    {CardField::HomeCity, 344},
    {CardField::HomePoBox, 367},
    {CardField::HomePostalCode, 346},
    {CardField::HomeState, 345},
    {CardField::HomeCountry, 347},
    {CardField::WorkStreet, 366},
    {CardField::WorkCity, 332},
    {CardField::WorkPostalCode, 334},
    {CardField::WorkPoBox, 370},
    {CardField::WorkState, 333},
    {CardField::WorkCountry, 335},
    {CardField::OtherStreet, 368},
    {CardField::OtherCity, 372},
    {CardField::OtherPostalCode, 374},
    {CardField::OtherPoBox, 369},
    {CardField::OtherState, 373},
    {CardField::OtherCountry, 375},
    {CardField::Company, 329},
    {CardField::JobTitle, 330},
    {CardField::Role, 330},
    {CardField::Department, 338},
    {CardField::Birthday, 353},
    {CardField::Email1, 357},
    {CardField::Email2, 358},
    {CardField::Email3, 359},
    {CardField::Custom1, 361},
    {CardField::Custom2, 362},
    {CardField::Custom3, 363},
    {CardField::Custom4, 364},
    {CardField::Anniversary, 354},
    {CardField::WebPage, 337},
    {CardField::WorkWebPage, 337},
    {CardField::HomeWebPage, 337},
    {CardField::IMAddress, 386},
};

const std::pair<CardField, const char*> kPlainLabels[] = {
    {CardField::Manager, "Manager"},
    {CardField::ReferredBy, "Referred by"},
    {CardField::Children, "Child"},
};

constexpr int kMemberLabel = 328; // "Email Address :"
// "email1 :" to "email3 :": the addresses a card shows are numbered as they are shown, whichever of the
// three fields a reader put them in (Google's files put an address of no type in the third).
constexpr int kEmailLabels[] = {357, 358, 359};

bool IsEmailField(CardField field)
{
    return field == CardField::Email1 || field == CardField::Email2 || field == CardField::Email3;
}

// A birthday or an anniversary as the save reads it (ParseContactDate), in the user's form of a date; one
// without a year as its day and month alone; text that is no date as it was written, as the save keeps it.
std::string ShownContactDate(const std::string& text)
{
    const OleDate date = ParseContactDate(text);
    std::tm local{};
    if (!date.IsValid() || !date.GetLocal(local))
        return text;
    const DateTimeStyle& style = DateTimeStyle::User();
    if (TrimAsciiView(text).starts_with("--"))
        return style.DayOfYear(local.tm_mon + 1, local.tm_mday);
    return style.Date(date);
}

// A value on one line: a street of two lines shows them joined.
std::string OneLine(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            continue;
        out += (value[i] == '\n' || value[i] == '\r') ? std::string(", ") : std::string(1, value[i]);
    }
    return out;
}

void AddLine(ContactsDetailsData& row, const std::string& line)
{
    row.m_strDetails += line + "\r\n";
    AddContactLine(&row, line);
}

} // namespace

void AddContactLine(ContactsDetailsData* card, const std::string& line)
{
    for (std::string* slot : {&card->m_strLine1, &card->m_strLine2, &card->m_strLine3, &card->m_strLine4,
                              &card->m_strLine5, &card->m_strLine6, &card->m_strLine7})
        if (slot->empty())
        {
            *slot = line;
            return;
        }
}

const std::string& MemberAddress(const ContactCard& card)
{
    for (CardField f : {CardField::Email1, CardField::Email2, CardField::Email3})
        if (!card.Get(f).empty())
            return card.Get(f);
    return card.Get(CardField::Email1);
}

std::vector<ContactsDetailsData> BuildContactRows(const std::vector<ContactCard>& cards,
                                                  const std::vector<ContactList>& lists)
{
    std::vector<ContactsDetailsData> rows;
    rows.reserve(cards.size() + lists.size());
    for (const ContactCard& card : cards)
    {
        ContactsDetailsData& row = rows.emplace_back();
        row.m_strName = card.Title();
        size_t emails = 0;
        for (const RowLabel& r : kRowLabels)
        {
            const std::string& value = card.Get(r.field);
            if (value.empty())
                continue;
            const int label = IsEmailField(r.field) ? kEmailLabels[emails++] : r.label;
            const bool date = r.field == CardField::Birthday || r.field == CardField::Anniversary;
            AddLine(row, std::string(GetResourceString(label)) + " " +
                             (date ? ShownContactDate(value) : OneLine(value)));
        }
        // Fields the view has no label of its own for.
        for (const auto& [field, label] : kPlainLabels)
            if (const std::string& value = card.Get(field); !value.empty())
                AddLine(row, std::string(label) + ": " + OneLine(value));
        const std::string& more = card.Get(CardField::MoreDetails);
        for (size_t start = 0; start < more.size();)
        {
            const size_t end = std::min(more.find('\n', start), more.size());
            AddLine(row, more.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const ContactList& list : lists)
    {
        ContactsDetailsData& row = rows.emplace_back();
        row.m_bIsGroup = 1;
        row.m_strName = list.strName;
        for (uint32_t member : list.arrMembers)
            if (member < cards.size() && !MemberAddress(cards[member]).empty())
                AddLine(row,
                        std::string(GetResourceString(kMemberLabel)) + " " + MemberAddress(cards[member]));
    }
    return rows;
}

} // namespace velquin
