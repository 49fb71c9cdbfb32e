// The address books a Mozilla-family preference file registers, read from its tokenized statements
// ("ldap_2.servers.<id>.description" / ".filename"): how a profile, and the MBX clients that keep such
// books, name the books found beside it.
#pragma once

#include "contacts/UserPrefs.h"

#include <string>
#include <utility>
#include <vector>

namespace velquin
{

// An address book of the profile: the name the user sees and its file inside the profile folder.
struct AddressBookRegistryEntry
{
    std::string Name;
    std::string FileName;
};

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
