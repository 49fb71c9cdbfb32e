// The calendars a profile's preference file registers (its address books: contacts/PrefsAddressBooks.h).
#pragma once

#include <string>

namespace velquin
{

// A calendar of the profile's calendar database, by the id its rows carry and the name the user gave it.
struct CalendarRegistryEntry
{
    std::string Id;
    std::string Name;
};

// The calendar id a calendar or task node keeps when it stands for every calendar of its database: a
// database whose calendars could not be listed when the profile was scanned, or the Mork layout, which
// shows the database as it is. No calendar of a profile is so named (their ids are UUIDs).
inline constexpr const char* kEveryCalendarId = "*";

} // namespace velquin
