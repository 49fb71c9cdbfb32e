// The address-book and calendar registrations of a profile's preference file, read from its tokenized
// statements: "ldap_2.servers.<id>.description" / ".filename" and "calendar.registry.<id>.name".
#pragma once

#include "profile/ProfileRecords.h"
#include "profile/UserPrefs.h"

#include <string>
#include <utility>
#include <vector>

namespace velquin
{

// Calendars by the id in their registration key, in file order. Every registration is kept, the one
// named "Home" too: it is the profile's default local calendar.
std::vector<CalendarRegistryEntry> CalendarRegistrations(const std::vector<UserPref>& prefs);

// Spicebird's form: the ids come from the "id=" parts of the string values, in file order after a
// leading "0", and are paired by position with the registered names; names without an id are left out.
std::vector<CalendarRegistryEntry> CalendarRegistrationsByIdValues(const std::vector<UserPref>& prefs);

// Address books that have a file, ordered by id (byte order); a book without a description gets an
// empty name, a description without a file gives no entry. A repeated key keeps its last value.
std::vector<AddressBookRegistryEntry> AddressBookRegistrations(const std::vector<UserPref>& prefs);

// (id, file name) of every address-book file registration, in file order.
std::vector<std::pair<std::string, std::string>> AddressBookFileNames(const std::vector<UserPref>& prefs);

// The (shown name, file name) pairs the MBX clients' address books are known by: the two standard Mork
// books ("Personal Address Book" abook.mab, "Collected Addresses" history.mab), then (id, file name) of
// every registration.
std::vector<std::pair<std::string, std::string>> PrefsAddressBookNames(const std::vector<UserPref>& prefs);

} // namespace velquin
