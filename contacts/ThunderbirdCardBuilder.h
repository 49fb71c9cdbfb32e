// A card built from Thunderbird's own card properties, named as the client names them ("PrimaryEmail",
// "WorkAddress2", "BirthMonth"): the columns of a Mork book and the properties of an abook.sqlite card
// written before cards were stored as vCards. Both readers hand each (name, value) to one builder.
#pragma once

#include "contacts/ContactCard.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velquin
{

// The card properties the builder knows; every other name is Unknown and is not kept (bookkeeping such
// as LastModifiedDate, PopularityIndex, PreferMailFormat, the lower-case copies of the addresses).
enum class ThunderbirdColumn : uint8_t
{
    Unknown,
    DisplayName,
    FirstName,
    LastName,
    PhoneticFirstName,
    PhoneticLastName,
    NickName,
    PrimaryEmail,
    SecondEmail,
    WorkPhone,
    HomePhone,
    FaxNumber,
    PagerNumber,
    CellularNumber,
    HomeAddress,
    HomeAddress2,
    HomeCity,
    HomeState,
    HomeZipCode,
    HomeCountry,
    WorkAddress,
    WorkAddress2,
    WorkCity,
    WorkState,
    WorkZipCode,
    WorkCountry,
    JobTitle,
    Department,
    Company,
    WebPage1, // the work web page
    WebPage2, // the home web page
    BirthYear,
    BirthMonth,
    BirthDay,
    AnniversaryYear,
    AnniversaryMonth,
    AnniversaryDay,
    SpouseName,
    Custom1,
    Custom2,
    Custom3,
    Custom4,
    Notes,
    ChatName, // "_AimScreenName" and the other "_..." chat names
    Count
};

// The column of a property name (compared exactly, as the client writes it).
ThunderbirdColumn ThunderbirdColumnFor(std::string_view name);

class ThunderbirdCardBuilder
{
public:
    // Takes one property; a later value of the same column replaces the earlier one, as a later cell of
    // a Mork row does. chatLabel names a chat column's service ("ICQ") for the lines past the first.
    void Add(ThunderbirdColumn column, std::string_view value, std::string_view chatLabel = {});
    void Add(std::string_view name, std::string_view value);

    // The card of everything added (street and its second line joined, the date parts composed);
    // the builder is empty again afterwards.
    ContactCard Finish();

private:
    std::string m_values[size_t(ThunderbirdColumn::Count)];
    std::vector<std::pair<std::string, std::string>> m_chats; // service, name; in order
};

} // namespace velquin
