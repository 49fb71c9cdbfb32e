// Which calendars of a profile's calendar database hold events and which hold to-dos, and how many: all
// the folder tree needs to decide the calendar and task nodes it shows, without reading the items
// themselves.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace velquin
{

struct CalendarDatabaseIds
{
    std::map<std::string, size_t> mapEventCalendars; // calendar id -> how many events it owns (> 0)
    std::map<std::string, size_t> mapTodoCalendars;  // calendar id -> how many to-dos it owns (> 0)
    std::string strError; // why the database could not be read, as the words after its path ("is
                          // missing", "could not be read: ..."); empty when it was
    bool Empty() const { return mapEventCalendars.empty() && mapTodoCalendars.empty(); }
};

// Reads a private copy of the database (CalendarDatabaseCopy), so nothing is written beside it. A
// missing table gives no ids for it alone. A file that is missing, cannot be copied, is no database or
// is damaged (its schema, a page of a table) gives strError, with the ids read before the failure.
CalendarDatabaseIds ReadCalendarDatabaseIds(const std::filesystem::path& path);

} // namespace velquin
