// The calendar ids of a profile's calendar database, counted by one query per table on a private copy:
// the mail client may hold the file open, locked or with rows still in its write-ahead log.
#include "profile/CalendarDatabaseIds.h"

#include "profile/CalendarDatabaseCopy.h"

#include <sqlite3.h>

#include <string_view>

namespace velquin
{
namespace
{

// The owners counted by one query into ids. Any failure but a missing table sets error.
void CountIds(sqlite3* db, const char* sql, std::map<std::string, size_t>& ids, std::string& error)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const bool noTable =
        rc == SQLITE_ERROR && std::string_view(sqlite3_errmsg(db)).starts_with("no such table");
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
    {
        // An event without a calendar id belongs to the calendar of the empty id, as the views see it.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        ids[text ? text : ""] += size_t(sqlite3_column_int64(stmt, 1));
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK && !noTable && error.empty())
        error = std::string(sqlite3_errstr(rc)) + " (" + sqlite3_errmsg(db) + ")";
    sqlite3_finalize(stmt);
}

} // namespace

CalendarDatabaseIds ReadCalendarDatabaseIds(const std::filesystem::path& path)
{
    CalendarDatabaseIds ids;
    CCalendarDatabaseCopy copy;
    std::string why;
    sqlite3* db = copy.Open(path, why);
    if (!db)
    {
        ids.strError = why;
        return ids;
    }
    std::string error;
    // A series and its changed occurrences share their id: the series counts once.
    CountIds(db, "SELECT cal_id, COUNT(DISTINCT COALESCE(id, '')) FROM cal_events GROUP BY cal_id",
             ids.mapEventCalendars, error);
    CountIds(db, "SELECT cal_id, COUNT(*) FROM cal_todos GROUP BY cal_id", ids.mapTodoCalendars, error);
    if (!error.empty())
        ids.strError = "could not be read: " + error;
    return ids;
}

} // namespace velquin
