// The calendar registrations of a preference file.
#include "profile/PrefsRegistrations.h"

namespace velquin
{
namespace
{

constexpr std::string_view kCalendarPrefix = "calendar.registry.";
constexpr std::string_view kCalendarName = ".name";

} // namespace

// Each preference whose key RegistrationKeyId accepts (prefix "calendar.registry.", ending
// ".name") yields its id, paired with the preference's value as the calendar's name.
std::vector<CalendarRegistryEntry> CalendarRegistrations(const std::vector<UserPref>& prefs)
{
    std::vector<CalendarRegistryEntry> entries;
    std::string id;
    for (const auto& pref : prefs)
        if (RegistrationKeyId(pref.strKey, kCalendarPrefix, kCalendarName, id))
            entries.push_back({id, pref.strValue});
    return entries;
}

std::vector<CalendarRegistryEntry> CalendarRegistrationsByIdValues(const std::vector<UserPref>& prefs)
{
    // The leading "0" gives the first registered name the id "0"; the second name takes the text
    // after the first "id=" found in a string value. Extra names are cut off by the resize.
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

} // namespace velquin
