// The calendar registrations of a profile's preference file, read from its tokenized statements
// ("calendar.registry.<id>.name"); its address-book registrations are contacts/PrefsAddressBooks.h.
#pragma once

#include "contacts/UserPrefs.h"
#include "profile/ProfileRecords.h"

#include <string>
#include <vector>

namespace velquin
{

// Calendars by the id in their registration key, in file order. Every registration is kept, the one
// named "Home" too: it is the profile's default local calendar.
std::vector<CalendarRegistryEntry> CalendarRegistrations(const std::vector<UserPref>& prefs);

// Spicebird's form: the ids come from the "id=" parts of the string values, in file order after a
// leading "0", and are paired by position with the registered names; names without an id are left out.
std::vector<CalendarRegistryEntry> CalendarRegistrationsByIdValues(const std::vector<UserPref>& prefs);

} // namespace velquin
