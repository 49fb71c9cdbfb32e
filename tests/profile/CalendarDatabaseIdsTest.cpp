// The calendar ids of a profile's calendar database are read while the mail client may hold it open.
#include "profile/CalendarDatabaseIds.h"
#include "support/Corpus.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

using namespace velquin;

namespace
{

sqlite3* Open(const std::filesystem::path& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    return db;
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
}

const char* kSchema = "CREATE TABLE cal_events (cal_id TEXT, id TEXT);"
                      "CREATE TABLE cal_todos (cal_id TEXT, id TEXT);"
                      "INSERT INTO cal_events VALUES ('a', '1'), ('a', '2'), ('b', '3');"
                      "INSERT INTO cal_todos VALUES ('b', '4');";

std::string Ids(const CalendarDatabaseIds& ids)
{
    std::string text;
    for (const auto& [id, count] : ids.mapEventCalendars)
        text += "e:" + id + "=" + std::to_string(count) + " ";
    for (const auto& [id, count] : ids.mapTodoCalendars)
        text += "t:" + id + "=" + std::to_string(count) + " ";
    return text;
}

} // namespace

TEST(CalendarDatabaseIds, ReadsWhateverStateTheClientLeftItIn)
{
    velquin::test::TempDir dir;

    // Closed database.
    const auto plain = dir / "plain.sqlite";
    sqlite3* db = Open(plain);
    Exec(db, kSchema);
    sqlite3_close(db);
    EXPECT_EQ(Ids(ReadCalendarDatabaseIds(plain)), "e:a=2 e:b=1 t:b=1 ");

    // Open in write-ahead-log mode with rows not yet written back into the main file.
    const auto wal = dir / "wal.sqlite";
    db = Open(wal);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    Exec(db, kSchema);
    Exec(db, "INSERT INTO cal_todos VALUES ('c', '5');");
    EXPECT_EQ(Ids(ReadCalendarDatabaseIds(wal)), "e:a=2 e:b=1 t:b=1 t:c=1 ");
    sqlite3_close(db);

    // Locked exclusively by its owner: the committed rows are still read.
    const auto locked = dir / "locked.sqlite";
    db = Open(locked);
    Exec(db, kSchema);
    Exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO cal_events VALUES ('z', '9');");
    EXPECT_EQ(Ids(ReadCalendarDatabaseIds(locked)), "e:a=2 e:b=1 t:b=1 ");
    Exec(db, "ROLLBACK;");
    sqlite3_close(db);

    // Not a database, no tables, missing file: nothing.
    std::ofstream(dir / "text.sqlite") << "SQLite format 3 but not really";
    db = Open(dir / "empty.sqlite");
    Exec(db, "CREATE TABLE other (x);");
    sqlite3_close(db);
    for (const char* name : {"text.sqlite", "empty.sqlite", "missing.sqlite"})
        EXPECT_TRUE(ReadCalendarDatabaseIds(dir / name).Empty()) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite"));
}

// Thunderbird's own calendar storage schema (a database from its test data): two events of one calendar.
TEST(CalendarDatabaseIds, ThunderbirdStorageSchema)
{
    const std::filesystem::path corpus = velquin::test::CorpusFolder();
    std::ifstream in(corpus / "comm-central" / "calendar" / "bug1790339.sql", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "corpus not present";
    std::stringstream sql;
    sql << in.rdbuf();

    velquin::test::TempDir dir;
    const auto path = dir / "calendar-data" / "local.sqlite";
    std::filesystem::create_directories(path.parent_path());
    sqlite3* db = Open(path);
    Exec(db, sql.str().c_str());
    sqlite3_close(db);
    EXPECT_EQ(Ids(ReadCalendarDatabaseIds(path)), "e:00000000-0000-0000-0000-000000000000=2 ");
}
