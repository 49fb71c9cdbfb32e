// A private copy of a profile's calendar database, which is what every reader of the database opens.
//
// SQLite writes beside a database it only reads: a read-only connection to a database in write-ahead-log
// mode creates its "-wal" and "-shm" files (and rewrites an existing "-shm"), and a hot rollback journal
// is rolled back in place. None of that may happen to the user's profile, whatever its permissions, so
// the database and its log or journal are copied into a folder of the run's private folder and the copy
// is opened read-write: SQLite's recovery then works on the copy, and the rows still in the log are read.
#pragma once

#include <filesystem>
#include <string>

struct sqlite3;

namespace velquin
{

class CCalendarDatabaseCopy
{
public:
    CCalendarDatabaseCopy() = default;
    CCalendarDatabaseCopy(const CCalendarDatabaseCopy&) = delete;
    CCalendarDatabaseCopy& operator=(const CCalendarDatabaseCopy&) = delete;
    // Closes the copy and removes it with its folder.
    ~CCalendarDatabaseCopy();

    // Copies source (with its "-wal" and "-journal" files when they lie beside it as files of their own;
    // a link is not followed) and opens the copy. Null when there is no copy to read, with why saying so
    // as the words after the database's path: "is missing", "could not be read: it could not be copied:
    // Permission denied", "could not be read: its write-ahead log could not be copied: ...". Call once.
    sqlite3* Open(const std::filesystem::path& source, std::string& why);

private:
    std::filesystem::path m_folder;
    sqlite3* m_db = nullptr;
};

} // namespace velquin
