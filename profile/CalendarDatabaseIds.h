// Which calendars of a profile's calendar database hold events and which hold to-dos: all the folder
// tree needs to decide the calendar and task nodes it shows, without reading the items themselves.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace velquin
{

struct CalendarDatabaseIds
{
    std::set<std::string> setEventCalendars; // calendar ids that own at least one event
    std::set<std::string> setTodoCalendars;  // calendar ids that own at least one to-do
    std::string strError;                    // why the database could not be read; empty when it was
    bool Empty() const { return setEventCalendars.empty() && setTodoCalendars.empty(); }
};

// Reads the database read-only. A missing table gives an empty set for it alone. A file that cannot be
// opened, is no database or is damaged (its schema, a page of a table) gives strError, with the ids read
// before the failure.
CalendarDatabaseIds ReadCalendarDatabaseIds(const std::filesystem::path& path);

} // namespace velquin
