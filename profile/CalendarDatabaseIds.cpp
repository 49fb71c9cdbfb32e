// The profile's calendar database may be open in the mail client while we read it. It is opened
// read-only, so that rows still in its write-ahead log are seen; only when the client's lock keeps us
// out is it read as immutable (the file as it stands, no locks taken).
#include "profile/CalendarDatabaseIds.h"

#include <sqlite3.h>

#include <string_view>

namespace velquin
{
namespace
{

// The ids of one query into ids; false when the database was busy (locked by its owner). Any other
// failure but a missing table sets error.
bool CollectIds(sqlite3* db, const char* sql, std::set<std::string>& ids, std::string& error)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const bool noTable =
        rc == SQLITE_ERROR && std::string_view(sqlite3_errmsg(db)).starts_with("no such table");
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (text)
            ids.insert(text);
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK && !noTable && error.empty())
        error = std::string(sqlite3_errstr(rc)) + " (" + sqlite3_errmsg(db) + ")";
    sqlite3_finalize(stmt);
    return rc != SQLITE_BUSY && rc != SQLITE_LOCKED;
}

// A file: URI that SQLite reads as this path, with the characters that have a meaning in a URI escaped.
std::string FileUri(const std::filesystem::path& path)
{
    std::string uri = "file:";
    for (const unsigned char c : path.string())
    {
        if (c == '%' || c == '?' || c == '#' || c < 0x20)
        {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
        else
            uri += static_cast<char>(c);
    }
    return uri;
}

// False when the database could not be read because its owner holds a lock.
bool ReadIds(const std::string& uri, CalendarDatabaseIds& ids)
{
    sqlite3* db = nullptr;
    bool read = true;
    const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK)
        read =
            CollectIds(db, "SELECT DISTINCT cal_id FROM cal_events", ids.setEventCalendars, ids.strError) &&
            CollectIds(db, "SELECT DISTINCT cal_id FROM cal_todos", ids.setTodoCalendars, ids.strError);
    else
        ids.strError = std::string("it cannot be opened: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return read;
}

} // namespace

CalendarDatabaseIds ReadCalendarDatabaseIds(const std::filesystem::path& path)
{
    CalendarDatabaseIds ids;
    if (!ReadIds(FileUri(path) + "?mode=ro", ids))
    {
        ids = {};
        ReadIds(FileUri(path) + "?mode=ro&immutable=1", ids);
    }
    return ids;
}

} // namespace velquin
