// Thunderbird's card properties onto the card model.
#include "contacts/ThunderbirdCardBuilder.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace velquin
{
namespace
{

using C = ThunderbirdColumn;

// A function-local static, built once on first use; its keys view string literals, so they stay
// valid for the program's life. Every chat service name maps to the single ChatName column, and
// the service itself is recovered from the name by the caller.
const std::unordered_map<std::string_view, ThunderbirdColumn>& ColumnNames()
{
    static const std::unordered_map<std::string_view, ThunderbirdColumn> names = {
        {"DisplayName", C::DisplayName},
        {"FirstName", C::FirstName},
        {"LastName", C::LastName},
        {"PhoneticFirstName", C::PhoneticFirstName},
        {"PhoneticLastName", C::PhoneticLastName},
        {"NickName", C::NickName},
        {"PrimaryEmail", C::PrimaryEmail},
        {"SecondEmail", C::SecondEmail},
        {"WorkPhone", C::WorkPhone},
        {"HomePhone", C::HomePhone},
        {"FaxNumber", C::FaxNumber},
        {"PagerNumber", C::PagerNumber},
        {"CellularNumber", C::CellularNumber},
        {"HomeAddress", C::HomeAddress},
        {"HomeAddress2", C::HomeAddress2},
        {"HomeCity", C::HomeCity},
        {"HomeState", C::HomeState},
        {"HomeZipCode", C::HomeZipCode},
        {"HomeCountry", C::HomeCountry},
        {"WorkAddress", C::WorkAddress},
        {"WorkAddress2", C::WorkAddress2},
        {"WorkCity", C::WorkCity},
        {"WorkState", C::WorkState},
        {"WorkZipCode", C::WorkZipCode},
        {"WorkCountry", C::WorkCountry},
        {"JobTitle", C::JobTitle},
        {"Department", C::Department},
        {"Company", C::Company},
        {"WebPage1", C::WebPage1},
        {"WebPage2", C::WebPage2},
        {"BirthYear", C::BirthYear},
        {"BirthMonth", C::BirthMonth},
        {"BirthDay", C::BirthDay},
        {"AnniversaryYear", C::AnniversaryYear},
        {"AnniversaryMonth", C::AnniversaryMonth},
        {"AnniversaryDay", C::AnniversaryDay},
        {"SpouseName", C::SpouseName},
        {"Custom1", C::Custom1},
        {"Custom2", C::Custom2},
        {"Custom3", C::Custom3},
        {"Custom4", C::Custom4},
        {"Notes", C::Notes},
        {"_AimScreenName", C::ChatName},
        {"_GoogleTalk", C::ChatName},
        {"_ICQ", C::ChatName},
        {"_Yahoo", C::ChatName},
        {"_MSN", C::ChatName},
        {"_JabberId", C::ChatName},
        {"_Skype", C::ChatName},
        {"_QQ", C::ChatName},
        {"_IRC", C::ChatName},
    };
    return names;
}

// The columns copied as they are, with the card field each fills.
struct DirectColumn
{
    ThunderbirdColumn column;
    CardField field;
};
// The columns that map one to one onto a card field. The street lines, date parts and chat names
// are left out because Finish composes those itself.
constexpr DirectColumn kDirect[] = {
    {C::DisplayName, CardField::DisplayName},
    {C::FirstName, CardField::FirstName},
    {C::LastName, CardField::LastName},
    {C::PhoneticFirstName, CardField::PhoneticFirstName},
    {C::PhoneticLastName, CardField::PhoneticLastName},
    {C::NickName, CardField::NickName},
    {C::PrimaryEmail, CardField::Email1},
    {C::SecondEmail, CardField::Email2},
    {C::WorkPhone, CardField::WorkPhone},
    {C::HomePhone, CardField::HomePhone},
    {C::FaxNumber, CardField::Fax},
    {C::PagerNumber, CardField::Pager},
    {C::CellularNumber, CardField::MobilePhone},
    {C::HomeCity, CardField::HomeCity},
    {C::HomeState, CardField::HomeState},
    {C::HomeZipCode, CardField::HomePostalCode},
    {C::HomeCountry, CardField::HomeCountry},
    {C::WorkCity, CardField::WorkCity},
    {C::WorkState, CardField::WorkState},
    {C::WorkZipCode, CardField::WorkPostalCode},
    {C::WorkCountry, CardField::WorkCountry},
    {C::JobTitle, CardField::JobTitle},
    {C::Department, CardField::Department},
    {C::Company, CardField::Company},
    {C::WebPage1, CardField::WorkWebPage},
    {C::WebPage2, CardField::HomeWebPage},
    {C::SpouseName, CardField::Spouse},
    {C::Custom1, CardField::Custom1},
    {C::Custom2, CardField::Custom2},
    {C::Custom3, CardField::Custom3},
    {C::Custom4, CardField::Custom4},
    {C::Notes, CardField::Notes},
};

// Indexes the value array by the column's enum value. The array has Count slots, so every real
// column, Unknown included, has one; Count itself has none.
std::string& At(std::string (&values)[size_t(C::Count)], ThunderbirdColumn column)
{
    return values[size_t(column)];
}

// The street and its second line as one text of two lines, as Outlook keeps a street.
std::string JoinStreet(const std::string& street, const std::string& second)
{
    // A second line alone becomes the street. For example, "12 Main St" and "Apt 4" give "12 Main
    // St\r\nApt 4", and "" and "Apt 4" give "Apt 4".
    if (second.empty())
        return street;
    return street.empty() ? second : street + "\r\n" + second;
}

} // namespace

ThunderbirdColumn ThunderbirdColumnFor(std::string_view name)
{
    const auto& names = ColumnNames();
    const auto it = names.find(name);
    // Any name not in the table, for example LastModifiedDate or a name differing only in case,
    // gives Unknown, which Add drops.
    return it == names.end() ? C::Unknown : it->second;
}

void ThunderbirdCardBuilder::Add(ThunderbirdColumn column, std::string_view value, std::string_view chatLabel)
{
    // Count has no slot in m_values, so writing it would index past the array; Unknown is dropped
    // because it is no property the card keeps.
    if (column == C::Unknown || column == C::Count)
        return;
    // Chat names go to a list instead of a slot so that several services can be kept; an empty
    // chat value adds nothing.
    if (column == C::ChatName)
    {
        if (!value.empty())
            m_chats.emplace_back(std::string(chatLabel), std::string(value));
        return;
    }
    // A later value of the same column overwrites the earlier one here.
    At(m_values, column).assign(value);
}

void ThunderbirdCardBuilder::Add(std::string_view name, std::string_view value)
{
    const ThunderbirdColumn column = ThunderbirdColumnFor(name);
    // "_AimScreenName" is the chat name of the service "Aim"; "_Skype" of "Skype".
    std::string_view label = name.substr(name.empty() ? 0 : 1);
    if (label.size() > 10 && label.substr(label.size() - 10) == "ScreenName")
        label.remove_suffix(10);
    Add(column, value, label);
}

ContactCard ThunderbirdCardBuilder::Finish()
{
    ContactCard card;
    // Room for one field per non-empty value plus one line per chat. The street pairs and date
    // parts later fold into fewer fields, so this can only overestimate.
    card.Reserve(std::count_if(std::begin(m_values), std::end(m_values),
                               [](const std::string& v) { return !v.empty(); }) +
                 m_chats.size());
    // Values are moved out of the array. No later step reads these columns, since kDirect holds
    // none of the street or date columns, and the loop at the end clears every slot.
    for (const DirectColumn& d : kDirect)
        if (!At(m_values, d.column).empty())
            card.Set(d.field, std::move(At(m_values, d.column)));
    card.Set(CardField::HomeStreet, JoinStreet(At(m_values, C::HomeAddress), At(m_values, C::HomeAddress2)));
    card.Set(CardField::WorkStreet, JoinStreet(At(m_values, C::WorkAddress), At(m_values, C::WorkAddress2)));
    // An empty composed date is what the fallbacks below test for. They read the raw parts, which
    // is why those columns must stay unmoved.
    card.Set(CardField::Birthday, ComposeContactDate(At(m_values, C::BirthYear), At(m_values, C::BirthMonth),
                                                     At(m_values, C::BirthDay)));
    card.Set(CardField::Anniversary,
             ComposeContactDate(At(m_values, C::AnniversaryYear), At(m_values, C::AnniversaryMonth),
                                At(m_values, C::AnniversaryDay)));
    // A date the parts cannot make (a day without a month) is kept as it was written.
    if (card.Get(CardField::Birthday).empty() && !At(m_values, C::BirthDay).empty())
        card.AddMoreDetail("Birthday", At(m_values, C::BirthYear) + "-" + At(m_values, C::BirthMonth) + "-" +
                                           At(m_values, C::BirthDay));
    // The same fallback applies to the anniversary. It is taken only when a day is present: with
    // year "", month "" and day "14", the detail reads "--14". A year or month alone that cannot
    // be composed leaves no trace.
    if (card.Get(CardField::Anniversary).empty() && !At(m_values, C::AnniversaryDay).empty())
        card.AddMoreDetail("Anniversary", At(m_values, C::AnniversaryYear) + "-" +
                                              At(m_values, C::AnniversaryMonth) + "-" +
                                              At(m_values, C::AnniversaryDay));
    // On a fresh card nothing else fills IMAddress, so the first chat name becomes the IM address.
    // Each later one becomes a MoreDetails line under its service label, or under "Chat" when it
    // was added without a label.
    for (const auto& [service, name] : m_chats)
        if (!card.SetIfEmpty(CardField::IMAddress, name))
            card.AddMoreDetail(service.empty() ? "Chat" : service, name);
    // Every slot and the chat list are reset, so the next Add calls start a new card. Slots that
    // were moved from also get a definite empty value.
    for (std::string& value : m_values)
        value.clear();
    m_chats.clear();
    return card;
}

} // namespace velquin
