// The private copy of a calendar database.
#include "profile/CalendarDatabaseCopy.h"

#include "platform/TempFolders.h"

#include <sqlite3.h>

#include <cstdlib>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// Copies one file; the copy is the owner's to write whatever the source's permissions, since SQLite's
// recovery of the copy writes into it.
bool CopyFile(const fs::path& from, const fs::path& to, std::string& why)
{
    std::error_code ec;
    if (!fs::copy_file(from, to, ec))
    {
        why = ec.message();
        return false;
    }
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    if (ec)
    {
        why = ec.message();
        return false;
    }
    return true;
}

} // namespace

CCalendarDatabaseCopy::~CCalendarDatabaseCopy()
{
    sqlite3_close(m_db);
    std::error_code ec;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ec);
}

sqlite3* CCalendarDatabaseCopy::Open(const fs::path& source, std::string& why)
{
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    if (ec || !fs::exists(status))
    {
        why = "is missing";
        return nullptr;
    }
    if (!fs::is_regular_file(status))
    {
        why = "is not a file";
        return nullptr;
    }
    const fs::path run = TempFolders::Instance().RunFolder();
    std::string pattern = (run / "calendar-XXXXXX").string();
    if (run.empty() || !::mkdtemp(pattern.data()))
    {
        why = "could not be read: no private work folder could be made for its copy";
        return nullptr;
    }
    m_folder = pattern;
    const fs::path copy = m_folder / "local.sqlite";
    std::string error;
    if (!CopyFile(source, copy, error))
    {
        why = "could not be read: it could not be copied: " + error;
        return nullptr;
    }
    // The write-ahead log holds rows not yet in the main file; a rollback journal left by a writer that
    // holds the file locked puts back what that writer changed. Both belong with the copy: read without
    // them, the copy would lack committed rows or hold uncommitted ones without a word. The "-shm" index
    // is not copied: SQLite rebuilds it from the log.
    const std::pair<const char*, const char*> sides[] = {{"-wal", "write-ahead log"},
                                                         {"-journal", "rollback journal"}};
    for (const auto& [suffix, what] : sides)
    {
        const fs::path side = source.string() + suffix;
        if (fs::is_regular_file(fs::symlink_status(side, ec)) &&
            !CopyFile(side, copy.string() + suffix, error))
        {
            why = std::string("could not be read: its ") + what + " could not be copied: " + error;
            return nullptr;
        }
    }
    if (sqlite3_open_v2(copy.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        why = std::string("could not be opened: ") + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return m_db;
}

} // namespace velquin
