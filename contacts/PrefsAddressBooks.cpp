// The address-book registrations of a preference file.
#include "contacts/PrefsAddressBooks.h"

#include <map>

namespace velquin
{
namespace
{

// Both registration keys share this prefix; the id is whatever lies between it and ".description"
// or ".filename".
constexpr std::string_view kServerPrefix = "ldap_2.servers.";

} // namespace

std::vector<AddressBookRegistryEntry> AddressBookRegistrations(const std::vector<UserPref>& prefs)
{
    // std::map orders the ids by byte order, which gives the sorted result; a repeated key
    // overwrites its map entry, so the last value in file order wins.
    std::map<std::string, std::string> descriptions, files;
    std::string id;
    for (const auto& pref : prefs)
    {
        if (RegistrationKeyId(pref.strKey, kServerPrefix, ".description", id))
            descriptions[id] = pref.strValue;
        else if (RegistrationKeyId(pref.strKey, kServerPrefix, ".filename", id))
            files[id] = pref.strValue;
    }
    std::vector<AddressBookRegistryEntry> entries;
    // Entries come only from ids that have a file; a description whose id has no filename is never
    // looked at, and a missing description gives an empty name.
    for (const auto& [key, file] : files)
    {
        const auto description = descriptions.find(key);
        entries.push_back({description == descriptions.end() ? std::string() : description->second, file});
    }
    return entries;
}

std::vector<std::pair<std::string, std::string>> AddressBookFileNames(const std::vector<UserPref>& prefs)
{
    std::vector<std::pair<std::string, std::string>> books;
    std::string id;
    // Nothing is merged or sorted here: a key registered twice appears twice, in the order of the
    // statements.
    for (const auto& pref : prefs)
        if (RegistrationKeyId(pref.strKey, kServerPrefix, ".filename", id))
            books.emplace_back(id, pref.strValue);
    return books;
}

std::vector<std::pair<std::string, std::string>> PrefsAddressBookNames(const std::vector<UserPref>& prefs)
{
    // The two standard books come first in every result; the registrations follow unchanged, so
    // their first element is the id, not a description.
    std::vector<std::pair<std::string, std::string>> books = {{"Personal Address Book", "abook.mab"},
                                                              {"Collected Addresses", "history.mab"}};
    const auto registered = AddressBookFileNames(prefs);
    books.insert(books.end(), registered.begin(), registered.end());
    return books;
}

} // namespace velquin
