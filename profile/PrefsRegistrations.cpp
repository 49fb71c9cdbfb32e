// Registrations are matched on whole keys (prefix and suffix), so an id may itself hold dots.
#include "profile/PrefsRegistrations.h"

#include <map>

namespace velquin
{
namespace
{

// The middle of key between prefix and suffix; false when the key does not have that shape.
bool KeyMiddle(const std::string& key, std::string_view prefix, std::string_view suffix, std::string& middle)
{
    if (key.size() <= prefix.size() + suffix.size() || key.compare(0, prefix.size(), prefix) != 0 ||
        key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    middle = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    return true;
}

constexpr std::string_view kCalendarPrefix = "calendar.registry.";
constexpr std::string_view kCalendarName = ".name";
constexpr std::string_view kServerPrefix = "ldap_2.servers.";

} // namespace

std::vector<CalendarRegistryEntry> CalendarRegistrations(const std::vector<UserPref>& prefs)
{
    std::vector<CalendarRegistryEntry> entries;
    std::string id;
    for (const auto& pref : prefs)
        if (KeyMiddle(pref.strKey, kCalendarPrefix, kCalendarName, id))
            entries.push_back({id, pref.strValue});
    return entries;
}

std::vector<CalendarRegistryEntry> CalendarRegistrationsByIdValues(const std::vector<UserPref>& prefs)
{
    std::vector<std::string> ids{"0"};
    for (const auto& pref : prefs)
    {
        const size_t at = pref.bString ? pref.strValue.find("id=") : std::string::npos;
        if (at != std::string::npos)
            ids.push_back(pref.strValue.substr(at + 3));
    }
    std::vector<CalendarRegistryEntry> entries = CalendarRegistrations(prefs);
    if (entries.size() > ids.size())
        entries.resize(ids.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].Id = ids[i];
    return entries;
}

std::vector<AddressBookRegistryEntry> AddressBookRegistrations(const std::vector<UserPref>& prefs)
{
    std::map<std::string, std::string> descriptions, files;
    std::string id;
    for (const auto& pref : prefs)
    {
        if (KeyMiddle(pref.strKey, kServerPrefix, ".description", id))
            descriptions[id] = pref.strValue;
        else if (KeyMiddle(pref.strKey, kServerPrefix, ".filename", id))
            files[id] = pref.strValue;
    }
    std::vector<AddressBookRegistryEntry> entries;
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
    for (const auto& pref : prefs)
        if (KeyMiddle(pref.strKey, kServerPrefix, ".filename", id))
            books.emplace_back(id, pref.strValue);
    return books;
}

std::vector<std::pair<std::string, std::string>> PrefsAddressBookNames(const std::vector<UserPref>& prefs)
{
    std::vector<std::pair<std::string, std::string>> books = {{"Personal Address Book", "abook.mab"},
                                                              {"Collected Addresses", "history.mab"}};
    const auto registered = AddressBookFileNames(prefs);
    books.insert(books.end(), registered.begin(), registered.end());
    return books;
}

} // namespace velquin
