// The calendar database reader and the decoding of its stored values: real databases from the corpus,
// tables of iCalendar fragments, times under pinned zones, and databases in every state a mail client
// can leave them in, none of which may be changed by reading.
#include "profile/CalendarDatabase.h"
#include "calendar/CalendarConversion.h"
#include "calendar/CalendarValues.h"
#include "support/CalendarFixtures.h"
#include "support/Corpus.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

void MakeDatabase(const fs::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
}

std::string Wall(const OleDate& date)
{
    std::tm tm{};
    if (!date.GetLocal(tm))
        return "invalid";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min);
    return buffer;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : ",") + p;
    return out;
}

// Every file of a folder with its bytes: what a read must leave exactly as it was.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadText(entry.path());
    return files;
}

} // namespace

// One row per corpus file: a database written by the client's own tests, loaded by SQLite's shell form.
TEST(CalendarDatabase, CorpusDatabasesReadToTheirKnownFacts)
{
    const fs::path corpus = velquin::test::CorpusFolder();
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus";
    ScopedTimeZone zone("UTC");
    struct Case
    {
        const char* file;
        size_t events, todos;
    } cases[] = {{"comm-central/calendar/bug1790339.sql", 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TempDir dir;
        MakeDatabase(dir / "local.sqlite", ReadText(corpus / c.file));
        const CalendarData data = ReadCalendarDatabase(dir / "local.sqlite");
        ASSERT_TRUE(data.Ok()) << data.strError;
        ASSERT_EQ(data.arrEvents.size(), c.events);
        EXPECT_EQ(data.arrTodos.size(), c.todos);
        // Item 111 stores its fragments folded, item 222 unfolded: both read the same.
        for (const CalendarEventRecord& e : data.arrEvents)
        {
            SCOPED_TRACE(e.ItemId);
            EXPECT_EQ(e.Title, "test");
            EXPECT_EQ(FormatStorageTime(e.Start), "2022-09-13 13:30:00"); // Pacific/Auckland
            EXPECT_EQ(Wall(CalendarWallTime(e.Start)), "2022-09-13 01:30");
            ASSERT_EQ(e.Attendees.size(), 1u);
            EXPECT_EQ(e.Attendees[0].MailAddress, "test@example.com");
            EXPECT_EQ(e.Attendees[0].CommonName, "Test Person");
            EXPECT_EQ(e.Attendees[0].Role, "REQ-PARTICIPANT");
            EXPECT_EQ(e.Attendees[0].ParticipationStatus, "NEEDS-ACTION");
            ASSERT_TRUE(e.HasRecurrence);
            EXPECT_EQ(e.Recurrence.Frequency, "WEEKLY");
            EXPECT_EQ(e.Recurrence.Interval, "22");
            EXPECT_EQ(Join(e.Recurrence.ByDay), "MO,TU,WE,TH,FR,SA,SU");
            EXPECT_EQ(e.Recurrence.Until, "2022-09-13 01:30:00");
            EXPECT_TRUE(e.Recurrence.bUntilUtc);
            ASSERT_EQ(e.Alarms.size(), 1u);
            EXPECT_EQ(e.Alarms[0].Action, "DISPLAY");
            EXPECT_EQ(e.Alarms[0].TriggerMinutes, -5);
            EXPECT_EQ(e.Alarms[0].Description, "Make sure you don't miss this very very important event. "
                                               "It's essential that you don't forget.");
            ASSERT_EQ(e.Attachments.size(), 1u);
            EXPECT_EQ(e.Attachments[0].Uri,
                      "https://ftp.mozilla.org/pub/thunderbird/nightly/latest-comm-central/"
                      "thunderbird-106.0a1.en-US.linux-x86_64.tar.bz2");
            EXPECT_EQ(e.Attachments[0].FileName, "thunderbird-106.0a1.en-US.linux-x86_64.tar.bz2");
            EXPECT_FALSE(e.Attachments[0].bLocalFile);
        }
    }
}

TEST(CalendarValues, RecurrenceRules)
{
    struct Case
    {
        const char* text;
        const char* frequency;
        const char* interval;
        const char* count;
        const char* until;
        const char* byDay;
        const char* byMonthDay;
        const char* exdates;
    } cases[] = {
        {"RRULE:FREQ=WEEKLY;INTERVAL=12;BYDAY=MO,WE,FR;WKST=SU", "WEEKLY", "12", "", "", "MO,WE,FR", "", ""},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=15;COUNT=10", "MONTHLY", "", "10", "", "", "15", ""},
        {"RRULE:FREQ=DAILY;UNTIL=20240301", "DAILY", "", "", "2024-03-01 00:00:00", "", "", ""},
        {"RRULE:FREQ=YEARLY;UNTIL=20240301T101500Z\r\n", "YEARLY", "", "", "2024-03-01 10:15:00", "", "", ""},
        // Values are read by their keys, not by a fixed distance from a keyword found anywhere.
        {"RRULE:INTERVAL=2;FREQ=WEEKLY;BYDAY=1MO,-1FR", "WEEKLY", "2", "", "", "1MO,-1FR", "", ""},
        // An exception date is no rule.
        {"EXDATE:20240110T090000", "", "", "", "", "", "", "2024-01-10 09:00:00"},
        {"EXDATE;VALUE=DATE:20240110,20240117", "", "", "", "", "", "",
         "2024-01-10 00:00:00,2024-01-17 00:00:00"},
        {"EXDATE;TZID=America/New_York:20240110T090000", "", "", "", "", "", "", "2024-01-10 14:00:00"},
        {"EXDATE:20240110T090000Z", "", "", "", "", "", "", "2024-01-10 09:00:00"},
        // A vendor's prefix before the zone's name, as the file reader takes it; a date in a zone stays
        // that date; a value that is no date is passed over instead of read as digits here and there.
        {"EXDATE;TZID=/mozilla.org/20050126_1/America/New_York:20240110T090000", "", "", "", "", "", "",
         "2024-01-10 14:00:00"},
        {"EXDATE;TZID=America/New_York;VALUE=DATE:20240110", "", "", "", "", "", "", "2024-01-10 00:00:00"},
        {"EXDATE:2024-01-10,20240111", "", "", "", "", "", "", "2024-01-11 00:00:00"},
        {"garbage", "", "", "", "", "", "", ""},
    };
    ScopedTimeZone zone("UTC");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CalendarRecurrenceRecord r;
        ParseRecurrenceRule(c.text, r);
        EXPECT_EQ(r.Frequency, c.frequency);
        EXPECT_EQ(r.Interval, c.interval);
        EXPECT_EQ(r.Count, c.count);
        EXPECT_EQ(r.Until, c.until);
        EXPECT_EQ(Join(r.ByDay), c.byDay);
        EXPECT_EQ(r.ByMonthDay, c.byMonthDay);
        EXPECT_EQ(Join(r.ExceptionDates), c.exdates);
    }
    EXPECT_EQ(DayOfWeekMask({"MO", "WE", "FR"}), 2 | 8 | 32);
    EXPECT_EQ(DayOfWeekMask({"SU", "-1SA"}), 1 | 64);
}

TEST(CalendarValues, AttendeesAlarmsAndAttachments)
{
    struct AttendeeCase
    {
        const char* text;
        const char* name;
        const char* address;
        const char* role;
        const char* status;
        bool organizer;
    } attendees[] = {
        {"ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT:mailto:ann", "Ann", "ann",
         "REQ-PARTICIPANT", "ACCEPTED", false},
        // The name ends at the value's colon; the address follows it.
        {"ORGANIZER;CN=Bob:mailto:bob", "Bob", "bob", "", "", true},
        {"ATTENDEE;CN=\"Doe, Jane; Dr.\";ROLE=CHAIR:MAILTO:jane@example.org", "Doe, Jane; Dr.",
         "jane@example.org", "CHAIR", "", false},
        {"ATTENDEE;ROLE=OPT-PARTICIPANT;CN=\"a:b\":mailto:x@y", "a:b", "x@y", "OPT-PARTICIPANT", "", false},
    };
    for (const AttendeeCase& c : attendees)
    {
        SCOPED_TRACE(c.text);
        CalendarAttendeeRecord a;
        ParseAttendeeText(c.text, a);
        EXPECT_EQ(a.CommonName, c.name);
        EXPECT_EQ(a.MailAddress, c.address);
        EXPECT_EQ(a.Role, c.role);
        EXPECT_EQ(a.ParticipationStatus, c.status);
        EXPECT_EQ(a.bOrganizer, c.organizer);
    }

    struct AlarmCase
    {
        const char* text;
        int minutes;
        bool relatedToEnd;
        const char* action;
    } alarms[] = {
        {"BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Reminder\r\nEND:VALARM\r\n", -15,
         false, "DISPLAY"},
        {"BEGIN:VALARM\nTRIGGER;RELATED=END:-P1D\nACTION:AUDIO\nEND:VALARM", -1440, true, "AUDIO"},
        {"BEGIN:VALARM\nTRIGGER;VALUE=DATE-TIME:20240101T090000Z\nEND:VALARM", 0, false, ""},
        {"BEGIN:VALARM\nTRIGGER:PT10M\nEND:VALARM", 10, false, ""},
    };
    for (const AlarmCase& c : alarms)
    {
        SCOPED_TRACE(c.text);
        CalendarAlarmRecord a;
        ParseAlarmText(c.text, a);
        EXPECT_EQ(a.TriggerMinutes, c.minutes);
        EXPECT_EQ(a.bRelatedToEnd, c.relatedToEnd);
        EXPECT_EQ(a.Action, c.action);
    }

    struct DurationCase
    {
        const char* text;
        int minutes;
    } durations[] = {{"-PT15M", -15},
                     {"PT1H30M", 90},
                     {"P1D", 1440},
                     {"P1W", 10080},
                     {"PT90S", 1},
                     {"P", 0},
                     {"-P1DT2H", -1560},
                     {"20240115T103000Z", 630},
                     {"2024-01-15T10:30:00+05:30", 960},
                     {"P99999999999D", INT32_MAX},
                     {"soon", 0}};
    for (const DurationCase& c : durations)
        EXPECT_EQ(ParseIso8601(c.text), c.minutes) << c.text;

    struct AttachmentCase
    {
        const char* text;
        const char* uri;
        const char* name;
        bool local;
    } attachments[] = {
        {"ATTACH:https://example.org/a/report.pdf?x=1", "https://example.org/a/report.pdf?x=1", "report.pdf",
         false},
        {"ATTACH;FILENAME=Plan.pdf:https://example.org/dl/42", "https://example.org/dl/42", "Plan.pdf",
         false},
        {"ATTACH;FILENAME=\"a:b.pdf\";FMTTYPE=application/pdf:https://x.org/1", "https://x.org/1", "a:b.pdf",
         false},
        {"ATTACH:file:///home/ann/My%20Docs/Agenda.odt", "/home/ann/My Docs/Agenda.odt", "Agenda.odt", true},
        {"ATTACH:file://localhost/tmp/x.txt", "/tmp/x.txt", "x.txt", true},
        {"ATTACH:file://otherhost/tmp/x.txt", "file://otherhost/tmp/x.txt", "x.txt", false},
        // A plain path names a local file as much as a file: address does.
        {"ATTACH:/home/ann/x.pdf", "/home/ann/x.pdf", "x.pdf", true},
        {"ATTACH:C:\\Mail\\doc.pdf", "C:\\Mail\\doc.pdf", "doc.pdf", true},
        {"ATTACH;FILENAME=n.txt:../n.txt", "../n.txt", "n.txt", true},
    };
    for (const AttachmentCase& c : attachments)
    {
        SCOPED_TRACE(c.text);
        CalendarAttachmentRecord a;
        ASSERT_TRUE(ParseAttachmentText(c.text, a));
        EXPECT_EQ(a.Uri, c.uri);
        EXPECT_EQ(a.FileName, c.name);
        EXPECT_EQ(a.bLocalFile, c.local);
    }
    CalendarAttachmentRecord none;
    EXPECT_FALSE(ParseAttachmentText("ATTACH;ENCODING=BASE64;VALUE=BINARY:AAAA", none));
    EXPECT_FALSE(ParseAttachmentText("ATTACH:", none));
}

// A floating time and an all-day date show the wall time they name in every zone; an instant moves with
// the machine's zone; a date in a named zone keeps that zone's day.
TEST(CalendarValues, WallTimesUnderPinnedZones)
{
    const int64_t kMarch5At10Utc = 1709632800LL * 1000000;  // 2024-03-05 10:00:00 UTC
    const int64_t kMarch5Midnight = 1709596800LL * 1000000; // 2024-03-05 00:00:00 UTC
    const int64_t kBerlinMidnight = kMarch5Midnight - 3600LL * 1000000;
    struct Case
    {
        const char* machine;
        CalendarTime time;
        const char* wall;
    } cases[] = {
        {"UTC", {true, kMarch5At10Utc, "floating"}, "2024-03-05 10:00"},
        {"America/New_York", {true, kMarch5At10Utc, "floating"}, "2024-03-05 10:00"},
        {"Asia/Kolkata", {true, kMarch5At10Utc, "floating"}, "2024-03-05 10:00"},
        {"America/New_York", {true, kMarch5Midnight, "floating", true}, "2024-03-05 00:00"},
        {"America/New_York", {true, kMarch5Midnight, "", true}, "2024-03-05 00:00"},
        {"America/New_York", {true, kBerlinMidnight, "Europe/Berlin", true}, "2024-03-05 00:00"},
        {"UTC", {true, kMarch5At10Utc, "Europe/Berlin"}, "2024-03-05 10:00"},
        {"Europe/Berlin", {true, kMarch5At10Utc, "UTC"}, "2024-03-05 11:00"},
        {"America/New_York", {true, kMarch5At10Utc, "Europe/Berlin"}, "2024-03-05 05:00"},
        {"Asia/Kolkata", {true, kMarch5At10Utc, "America/New_York"}, "2024-03-05 15:30"},
        // Across the change to summer time in Berlin (31 March 2024, 01:00 UTC).
        {"Europe/Berlin", {true, 1711846800LL * 1000000, "Europe/Berlin"}, "2024-03-31 03:00"},
        {"Europe/Berlin", {true, 1711843200LL * 1000000, "Europe/Berlin"}, "2024-03-31 01:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.machine) + " " + c.time.strZone + " " + c.wall);
        ScopedTimeZone zone(c.machine);
        EXPECT_EQ(Wall(CalendarWallTime(c.time)), c.wall);
    }
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(FormatStorageTime({true, kMarch5At10Utc, "Europe/Berlin"}), "2024-03-05 11:00:00");
    EXPECT_EQ(FormatStorageTime({true, 999999, "UTC"}), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatStorageTime({}), "NULL");
    EXPECT_EQ(CalendarWallTime({}), OleDate());
}

// A series with an exception date and a changed occurrence: the exception row does not replace the rule,
// the override row does not replace the series, and both take their day out of it.
TEST(CalendarDatabase, SeriesKeepTheirRuleExceptionsAndOverrides)
{
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const int64_t start = 1704877200LL * 1000000; // 2024-01-10 09:00 UTC, 10:00 in Berlin
    const int64_t week = 7LL * 86400 * 1000000;
    std::ostringstream sql;
    sql << kCalendarSchema
        << "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
           "event_end_tz)"
           " VALUES ('c', 's1', 'Weekly', 16, "
        << start << ", " << start + 3600000000LL << ", 'Europe/Berlin', 'Europe/Berlin');"
        << "INSERT INTO cal_events (cal_id, id, title, event_start, event_end, event_start_tz, event_end_tz,"
           " recurrence_id, recurrence_id_tz) VALUES ('c', 's1', 'Weekly (moved)', "
        << start + week + 7200000000LL << ", " << start + week + 10800000000LL
        << ", 'Europe/Berlin', 'Europe/Berlin', " << start + week << ", 'Europe/Berlin');"
        << "INSERT INTO cal_events (cal_id, id, title) VALUES ('c', 's1', 'Duplicate row');"
        << "INSERT INTO cal_recurrence VALUES ('s1', 'c', 'RRULE:FREQ=WEEKLY;COUNT=5'),"
           " ('s1', 'c', 'EXDATE;TZID=Europe/Berlin:20240124T100000');"
        << "INSERT INTO cal_properties (item_id, key, value, recurrence_id) VALUES"
           " ('s1', 'LOCATION', 'Room 1', NULL), ('s1', 'LOCATION', 'Room 2', "
        << start + week << ");";
    MakeDatabase(dir / "local.sqlite", sql.str());
    const CalendarData data = ReadCalendarDatabase(dir / "local.sqlite");
    ASSERT_TRUE(data.Ok()) << data.strError;
    ASSERT_EQ(data.arrEvents.size(), 1u);
    const CalendarEventRecord& series = data.arrEvents[0];
    EXPECT_EQ(series.Title, "Weekly");
    EXPECT_EQ(series.Location, "Room 1");
    ASSERT_TRUE(series.HasRecurrence);
    EXPECT_EQ(series.Recurrence.Frequency, "WEEKLY");
    EXPECT_EQ(series.Recurrence.Count, "5");
    EXPECT_EQ(Join(series.Recurrence.ExceptionDates), "2024-01-24 10:00:00,2024-01-17 10:00:00");
    ASSERT_EQ(series.Overrides.size(), 1u);
    EXPECT_EQ(series.Overrides[0].Title, "Weekly (moved)");
    EXPECT_EQ(series.Overrides[0].Location, "Room 2");
    EXPECT_EQ(Wall(CalendarWallTime(series.Overrides[0].Start)), "2024-01-17 12:00");

    CalendarSaveRequest request;
    MakeAppointmentRequest(series, request, {});
    EXPECT_EQ(request.appointment.m_nFrequency, 2);
    // The series is built whole, as the store writes it: type, count, its first day and the first
    // occurrence's times.
    const RecurrencePattern& pattern = request.appointment.m_pattern;
    EXPECT_EQ(pattern.RecurrenceType, RecurrencePattern::olRecursWeekly);
    EXPECT_EQ(pattern.Interval, 1);
    EXPECT_EQ(pattern.Occurrences, 5);
    EXPECT_EQ(Wall(pattern.PatternStartDate), "2024-01-10 00:00");
    EXPECT_EQ(pattern.StartTime, request.appointment.m_dtStart);
    EXPECT_EQ(pattern.EndTime, request.appointment.m_dtEnd);
    ASSERT_EQ(pattern.DeletedInstanceDates.size(), 2u);
    EXPECT_EQ(Wall(pattern.DeletedInstanceDates[0]), "2024-01-24 00:00");
}

// However the client left the file, what is committed is read, and nothing in the profile changes;
// files that hold no calendar are named failures.
TEST(CalendarDatabase, ReadsWhateverStateTheClientLeftItInAndChangesNothing)
{
    TempDir dir;
    const std::string rows = "INSERT INTO cal_events (cal_id, id, title) VALUES ('c', 'e1', 'One');"
                             "INSERT INTO cal_todos (cal_id, id, title) VALUES ('c', 't1', 'Task');";
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&, sqlite3*&)> make; // may leave a connection open
        size_t events;
        const char* error; // part of the error, or empty
    } cases[] = {
        {"closed", [&](const fs::path& p, sqlite3*&) { MakeDatabase(p, kCalendarSchema + rows); }, 1, ""},
        {"write-ahead log not checkpointed",
         [&](const fs::path& p, sqlite3*& db)
         {
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             Exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
             Exec(db, kCalendarSchema + rows);
             Exec(db, "INSERT INTO cal_events (cal_id, id, title) VALUES ('c', 'e2', 'Two');");
         },
         2, ""},
        {"locked by a writer",
         [&](const fs::path& p, sqlite3*& db)
         {
             MakeDatabase(p, kCalendarSchema + rows);
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             Exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=1; BEGIN EXCLUSIVE;"
                      "INSERT INTO cal_events (cal_id, id, title) VALUES ('c', 'e9', 'Uncommitted');");
         },
         1, ""},
        {"older schema without attachments",
         [&](const fs::path& p, sqlite3*&)
         { MakeDatabase(p, std::string(kCalendarSchema) + "DROP TABLE cal_attachments;" + rows); },
         1, ""},
        {"truncated",
         [&](const fs::path& p, sqlite3*&)
         {
             MakeDatabase(p, kCalendarSchema + rows);
             fs::resize_file(p, 1500);
         },
         0, "could not be read"},
        {"not a database", [&](const fs::path& p, sqlite3*&) { std::ofstream(p) << "BEGIN:VCALENDAR\n"; }, 0,
         "could not be read"},
        {"no calendar tables", [&](const fs::path& p, sqlite3*&) { MakeDatabase(p, "CREATE TABLE x (y);"); },
         0, "is no calendar database"},
        {"missing", [&](const fs::path&, sqlite3*&) {}, 0, "is missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        const fs::path path = folder / "local.sqlite";
        sqlite3* open = nullptr;
        c.make(path, open);
        const auto before = Snapshot(folder);
        const CalendarData data = ReadCalendarDatabase(path);
        EXPECT_EQ(Snapshot(folder), before);
        EXPECT_EQ(data.arrEvents.size(), c.events);
        if (*c.error)
        {
            EXPECT_NE(data.strError.find(c.error), std::string::npos) << data.strError;
            EXPECT_NE(data.strError.find(path.string()), std::string::npos) << data.strError;
        }
        else
        {
            EXPECT_TRUE(data.Ok()) << data.strError;
            EXPECT_EQ(data.arrTodos.size(), 1u);
        }
        if (open)
        {
            sqlite3_exec(open, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(open);
        }
    }
}

// A write-ahead log that cannot be copied beside the database (here a file size limit between the two
// sizes, as a full disk under the work folder) fails the read by name: read without it, the rows only it
// holds would be lost without a word.
TEST(CalendarDatabase, ALogThatCannotBeCopiedFailsTheRead)
{
    TempDir dir;
    const fs::path path = dir / "local.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    Exec(db, std::string(kCalendarSchema) +
                 "INSERT INTO cal_events (cal_id, id, title) VALUES ('c', 'e1', 'Only in the log');");
    const uintmax_t main = fs::file_size(path), log = fs::file_size(path.string() + "-wal");
    ASSERT_LT(main + 4096, log);
    CalendarData data;
    {
        ScopedFileSizeLimit limit(main + 4096);
        data = ReadCalendarDatabase(path);
    }
    sqlite3_close(db);
    EXPECT_TRUE(data.arrEvents.empty());
    EXPECT_NE(
        data.strError.find(path.string() + " could not be read: its write-ahead log could not be copied"),
        std::string::npos)
        << data.strError;
}

// Items for the views and save requests for the writers from the same rows.
TEST(CalendarConversion, TasksKeepTheirDaysPrioritiesAndReminders)
{
    ScopedTimeZone zone("America/New_York");
    CalendarTodoRecord todo;
    todo.Title = "Pay rent";
    todo.Description = "IBAN <DE00>\nby Friday";
    todo.Start = {true, 1709632800LL * 1000000, "floating"}; // 2024-03-05 10:00 wall
    todo.Due = {true, 1709596800LL * 1000000, "floating", false};
    todo.CompletedTime = {true, 1709749800LL * 1000000, "floating"}; // 2024-03-06 18:30 wall
    todo.Status = "COMPLETED";
    todo.PercentComplete = "40";
    CalendarAlarmRecord alarm;
    alarm.TriggerMinutes = -15;
    todo.Alarms.push_back(alarm);
    struct Case
    {
        const char* priority;
        int code;
    } priorities[] = {{"1", 2}, {"4", 2}, {"5", 0}, {"6", 4}, {"9", 4}, {"0", 0}, {"NULL", 0}};
    for (const Case& c : priorities)
    {
        todo.Priority = c.priority;
        CalendarSaveRequest request;
        MakeTaskRequest(todo, request);
        EXPECT_EQ(request.task.m_nPriority, c.code) << c.priority;
    }
    CalendarSaveRequest request;
    MakeTaskRequest(todo, request);
    const TaskSaveDetails& t = request.task;
    EXPECT_EQ(Wall(t.m_dtStart), "2024-03-05 00:00");
    EXPECT_EQ(Wall(t.m_dtDue), "2024-03-05 00:00");
    EXPECT_EQ(Wall(t.m_dtCompleted), "2024-03-06 00:00");
    EXPECT_EQ(t.m_nReminder, 1);
    EXPECT_EQ(Wall(t.m_dtReminder), "2024-03-05 09:45");
    EXPECT_EQ(t.m_nStatus, 2);
    EXPECT_EQ(t.m_nPercentComplete, 40);
    EXPECT_EQ(request.request.m_nItemKind, 1);
    EXPECT_EQ(request.context.m_strBody, "IBAN <DE00>\nby Friday") << "the notes travel in the request";

    // An alarm after the start rings at the start.
    todo.Alarms[0].TriggerMinutes = 30;
    CalendarSaveRequest after;
    MakeTaskRequest(todo, after);
    EXPECT_EQ(Wall(after.task.m_dtReminder), "2024-03-05 10:00");

    const TasksItem item = MakeTasksItem(todo);
    EXPECT_EQ(item.strSubject, "Pay rent");
    EXPECT_EQ(Wall(item.dtStart), "2024-03-05 10:00");
}

// What the view repeats a series by: the rule as stored (the whole RRULE line) or put together from the
// older layout's columns, the clock of the start (its zone, UTC, or the machine's for floating times and
// dates), the length (elapsed between instants, on the wall for dates) and the starts taken out.
TEST(CalendarConversion, SeriesForTheView)
{
    ScopedTimeZone machine("America/New_York");
    struct Case
    {
        const char* name;
        std::string ruleText;
        CalendarTime start, end;
        std::string rule, zone;
        int64_t startWall, duration;
        bool allDay;
    };
    // 2024-03-09 09:00Z; the wall of 10:00 in Berlin on that day; 2024-03-09 as a date.
    const int64_t instant = 1709974800, berlinWall = 1709974800 + 3600, day = 1709942400;
    const Case cases[] = {
        {"zoned",
         "RRULE:FREQ=DAILY;COUNT=3\r\n",
         {true, instant * 1000000, "Europe/Berlin"},
         {true, (instant + 5400) * 1000000, "Europe/Berlin"},
         "FREQ=DAILY;COUNT=3",
         "Europe/Berlin",
         berlinWall,
         5400,
         false},
        {"utc",
         "RRULE:FREQ=WEEKLY",
         {true, instant * 1000000, "UTC"},
         {},
         "FREQ=WEEKLY",
         "UTC",
         instant,
         0,
         false},
        {"floating",
         "RRULE:FREQ=WEEKLY;\r\n BYDAY=MO",
         {true, instant * 1000000, "floating"},
         {true, (instant + 1800) * 1000000, "floating"},
         "FREQ=WEEKLY;BYDAY=MO",
         "",
         instant,
         1800,
         false},
        {"all-day",
         "RRULE:FREQ=YEARLY",
         {true, day * 1000000, "", true},
         {true, (day + 86400) * 1000000, "", true},
         "FREQ=YEARLY",
         "",
         day,
         86400,
         true},
        {"older layout",
         "",
         {true, instant * 1000000, "UTC"},
         {},
         "FREQ=WEEKLY;INTERVAL=2;UNTIL=20240329T100000Z;BYDAY=MO,FR",
         "UTC",
         instant,
         0,
         false},
    };
    for (const Case& c : cases)
    {
        CalendarEventRecord event;
        event.Start = c.start;
        event.End = c.end;
        event.HasRecurrence = true;
        event.Recurrence.RuleText = c.ruleText;
        if (c.ruleText.empty())
        {
            event.Recurrence.Frequency = "WEEKLY";
            event.Recurrence.Interval = "2";
            event.Recurrence.Until = "2024-03-29 10:00:00";
            event.Recurrence.bUntilUtc = true;
            event.Recurrence.ByDay = {"MO", "FR"};
        }
        event.Recurrence.ExceptionDates = {"2024-03-16 04:00:00", "not a date"};
        const CalendarItem item = MakeCalendarItem(event);
        ASSERT_NE(item.pSeries, nullptr) << c.name;
        const CalendarSeries& series = *item.pSeries;
        EXPECT_EQ(series.strRule, c.rule) << c.name;
        EXPECT_EQ(series.strZone, c.zone) << c.name;
        EXPECT_EQ(series.nStartWall, c.startWall) << c.name;
        EXPECT_EQ(series.nDuration, c.duration) << c.name;
        EXPECT_EQ(series.bAllDay, c.allDay) << c.name;
        ASSERT_EQ(series.arrExceptions.size(), 1u) << c.name;
        EXPECT_EQ(Wall(series.arrExceptions[0]), "2024-03-16 04:00") << c.name;
    }
    // A single event, and a series without a start, have none.
    CalendarEventRecord single;
    single.Start = {true, instant * 1000000, "UTC"};
    EXPECT_EQ(MakeCalendarItem(single).pSeries, nullptr);
    CalendarEventRecord noStart;
    noStart.HasRecurrence = true;
    noStart.Recurrence.RuleText = "RRULE:FREQ=DAILY";
    EXPECT_EQ(MakeCalendarItem(noStart).pSeries, nullptr);
}

// A to-do is done by its status, by 100 % complete or by a completion time, any one alone; the tasks
// view's item carries it.
TEST(CalendarConversion, CompletedToDos)
{
    struct Case
    {
        const char* status;
        const char* percent;
        bool completedTime;
        int done;
    };
    const Case cases[] = {
        {"COMPLETED", "", false, 1},    {"NEEDS-ACTION", "100", false, 1}, {"", "", true, 1},
        {"IN-PROCESS", "50", false, 0}, {"NEEDS-ACTION", "", false, 0},    {"", "NULL", false, 0},
    };
    for (const Case& c : cases)
    {
        CalendarTodoRecord todo;
        todo.Status = c.status;
        todo.PercentComplete = c.percent;
        todo.CompletedTime.bSet = c.completedTime;
        EXPECT_EQ(MakeTasksItem(todo).nCompleted, c.done) << c.status << "/" << c.percent;
    }
}

TEST(CalendarConversion, AppointmentsCarryReminderRecurrenceAndAttachments)
{
    ScopedTimeZone zone("Asia/Kolkata");
    TempDir links;
    CalendarEventRecord event;
    event.Title = "Standup";
    event.Description = "<b>not markup</b>";
    event.Categories = "Work,Daily";
    event.Start = {true, 1709632800LL * 1000000, "floating"};
    event.End = {true, 1709634600LL * 1000000, "floating"};
    event.HasRecurrence = true;
    event.Recurrence.Frequency = "DAILY";
    event.Recurrence.ByDay = {"MO", "TU", "WE", "TH", "FR"};
    event.Recurrence.Until = "2024-03-29 10:00:00";
    CalendarAlarmRecord alarm;
    alarm.TriggerMinutes = 10; // after the start
    event.Alarms.push_back(alarm);
    CalendarAttachmentRecord local;
    local.Uri = "/home/ann/Agenda.odt";
    local.FileName = "Agenda.odt";
    local.bLocalFile = true;
    CalendarAttachmentRecord web;
    web.Uri = "https://example.org/slides.pdf";
    web.FileName = "slides.pdf";
    event.Attachments = {local, web};

    CalendarSaveRequest request;
    MakeAppointmentRequest(event, request, links.Path());
    const AppointmentSaveDetails& a = request.appointment;
    EXPECT_EQ(request.request.m_nItemKind, 8);
    EXPECT_EQ(request.context.m_strBody, "<b>not markup</b>");
    EXPECT_EQ(request.context.m_strKeywords, "Work;Daily");
    EXPECT_EQ(Wall(a.m_dtStart), "2024-03-05 10:00");
    EXPECT_EQ(a.m_nReminder, 1);
    EXPECT_EQ(a.m_nReminderMinutes, 0);
    EXPECT_EQ(a.m_nFrequency, 2); // every weekday
    EXPECT_EQ(a.m_pattern.DayOfWeekMask, 2 | 4 | 8 | 16 | 32);
    EXPECT_EQ(Wall(a.m_pattern.PatternEndDate), "2024-03-29 10:00");
    // A local file is never read: it is left out, and the item says so.
    ASSERT_EQ(request.request.m_arrAttachments.size(), 1u);
    EXPECT_EQ(request.request.m_arrAttachments[0].strName, "slides.pdf.url");
    EXPECT_NE(
        ReadText(request.request.m_arrAttachments[0].strPath).find("URL=https://example.org/slides.pdf"),
        std::string::npos);
    EXPECT_EQ(
        RepairTexts(a.m_arrRepairNotes),
        (std::vector<std::string>{"attachment-local-file: the attachment \"Agenda.odt\" names the file "
                                  "/home/ann/Agenda.odt of this computer; files named by a calendar are "
                                  "never read, so it was left out"}));

    // A web attachment the load copied is attached from its copy; for a source that fetches its
    // attachments, one it could not copy is left out and the item says so.
    CalendarAttachmentRecord fetched = web;
    fetched.FileName = "notes.txt";
    fetched.LocalPath = "/run/velquin/0-notes.txt";
    CalendarEventRecord fetching = event;
    fetching.Attachments = {fetched, web};
    CalendarSaveRequest left;
    MakeAppointmentRequest(fetching, left, links.Path(), UncopiedAttachment::Left);
    ASSERT_EQ(left.request.m_arrAttachments.size(), 1u);
    EXPECT_EQ(left.request.m_arrAttachments[0].strName, "notes.txt");
    EXPECT_EQ(left.request.m_arrAttachments[0].strPath, "/run/velquin/0-notes.txt");
    EXPECT_EQ(
        RepairTexts(left.appointment.m_arrRepairNotes),
        (std::vector<std::string>{"attachment-not-downloaded: the attachment \"slides.pdf\" "
                                  "(https://example.org/slides.pdf) was not downloaded; it was left out"}));

    const CalendarItem item = MakeCalendarItem(event);
    EXPECT_EQ(item.nRecurring, 1);
    EXPECT_EQ(item.arrAttachmentNames, (std::vector<std::string>{"Agenda.odt", "slides.pdf"}));
    EXPECT_EQ(item.arrAttachmentPaths,
              (std::vector<std::string>{"/home/ann/Agenda.odt", "https://example.org/slides.pdf"}));
}

// Monthly and yearly rules on weekdays become Outlook's series on the nth weekday (index 5 the last);
// a rule no such series holds is no series at all (a near one would put occurrences where the source
// has none), and the request names the rule. Events and to-dos take the same fields.
TEST(CalendarConversion, RulesOnTheNthWeekdayOfTheMonth)
{
    ScopedTimeZone zone("Europe/Berlin");
    struct Case
    {
        const char* rule;
        int y, m, d; // the floating start, at 10:00
        int32_t frequency, mask, index, month;
        bool dropped = false; // no series holds the rule: the item is saved alone
    };
    const int32_t su = 1, mo = 2, tu = 4, we = 8, th = 16, fr = 32;
    const Case cases[] = {
        {"RRULE:FREQ=MONTHLY;BYDAY=2TU", 2024, 1, 9, 3, tu, 2, 0},
        {"RRULE:FREQ=MONTHLY;COUNT=5;BYDAY=-1FR", 2024, 1, 26, 3, fr, 5, 0},
        {"RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", 2024, 11, 28, 4, th, 4, 11},
        {"RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", 2024, 10, 27, 4, su, 5, 10},
        {"RRULE:FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2", 2024, 1, 9, 3, tu, 2, 0},
        {"RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", 2024, 1, 31, 3, mo | tu | we | th | fr, 5, 0},
        // The libical corpus's recur-errors.ics: the third of Tuesday, Wednesday or Thursday.
        {"RRULE:FREQ=MONTHLY;COUNT=6;INTERVAL=1;BYDAY=TU,WE,TH;BYSETPOS=3", 1997, 9, 4, 3, tu | we | th, 3,
         0},
        // A yearly rule without months counts in the year: its first Monday is January's.
        {"RRULE:FREQ=YEARLY;BYDAY=1MO", 2024, 1, 1, 4, mo, 1, 1},
        // Every Tuesday of every month is every Tuesday.
        {"RRULE:FREQ=MONTHLY;BYDAY=TU", 2024, 1, 2, 2, tu, 0, 0},
        {"RRULE:FREQ=MONTHLY;BYDAY=2tu;WKST=MO", 2024, 1, 9, 3, tu, 2, 0},
        // The libical corpus's second-to-last weekday: no series holds it, and the last Monday (the
        // nearest one) would be another rule.
        {"RRULE:FREQ=MONTHLY;COUNT=10;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", 1997, 9, 29, 0, 0, 0, 0,
         true},
        {"RRULE:FREQ=MONTHLY;BYDAY=-2FR", 2024, 1, 19, 0, 0, 0, 0, true},
        {"RRULE:FREQ=MONTHLY;BYDAY=1MO,3MO", 2024, 1, 1, 0, 0, 0, 0, true},
        {"RRULE:FREQ=MONTHLY;BYDAY=5TU", 2024, 4, 30, 0, 0, 0, 0, true},
        {"RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", 2024, 9, 13, 0, 0, 0, 0, true},
        {"RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU", 2024, 1, 2, 0, 0, 0, 0, true},
        {"RRULE:FREQ=YEARLY;INTERVAL=2;BYMONTH=3,9;BYDAY=1SU", 2024, 3, 3, 0, 0, 0, 0, true},
        {"RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=TH", 2024, 11, 7, 0, 0, 0, 0, true},
        {"RRULE:FREQ=MONTHLY;BYDAY=2XX", 2024, 1, 9, 0, 0, 0, 0, true},
        {"RRULE:FREQ=MONTHLY;BYDAY=0TU", 2024, 1, 9, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rule);
        std::tm tm{};
        tm.tm_year = c.y - 1900;
        tm.tm_mon = c.m - 1;
        tm.tm_mday = c.d;
        tm.tm_hour = 10;
        const CalendarTime start{true, int64_t(timegm(&tm)) * 1000000, "floating"};
        CalendarEventRecord event;
        event.Start = start;
        event.End = start;
        event.HasRecurrence = true;
        event.Recurrence.RuleText = c.rule;
        ParseRecurrenceRule(c.rule, event.Recurrence);
        CalendarTodoRecord todo;
        todo.Start = start;
        todo.HasRecurrence = true;
        todo.Recurrence = event.Recurrence;

        CalendarSaveRequest appointment, task;
        MakeAppointmentRequest(event, appointment, fs::path());
        MakeTaskRequest(todo, task);
        const AppointmentSaveDetails& a = appointment.appointment;
        const TaskSaveDetails& t = task.task;
        EXPECT_EQ(a.m_nFrequency, c.frequency);
        EXPECT_EQ(a.m_pattern.DayOfWeekMask, c.mask);
        EXPECT_EQ(a.m_pattern.Instance, c.index);
        EXPECT_EQ(a.m_pattern.MonthOfYear, c.month);
        const std::string repair = a.m_recurrenceRepair ? RepairText(*a.m_recurrenceRepair) : std::string();
        const std::string taskRepair =
            t.m_recurrenceRepair ? RepairText(*t.m_recurrenceRepair) : std::string();
        EXPECT_EQ(a.m_bRecurring, c.dropped ? 0 : 1);
        EXPECT_EQ(t.m_bRecurring, a.m_bRecurring);
        if (c.dropped)
        {
            EXPECT_EQ(a.m_recurrenceRepair->code, RepairCode::RecurrenceDropped);
            EXPECT_EQ(repair,
                      std::string("recurrence-dropped: the rule \"") + c.rule +
                          "\" was not kept (no Outlook series holds it); saved as a single appointment");
            EXPECT_EQ(taskRepair, std::string("recurrence-dropped: the rule \"") + c.rule +
                                      "\" was not kept (no Outlook series holds it); saved as a single task");
        }
        else
            EXPECT_EQ(repair + taskRepair, "");
        EXPECT_EQ(std::make_tuple(t.m_nFrequency, t.m_pattern.DayOfWeekMask, t.m_pattern.Instance,
                                  t.m_pattern.MonthOfYear),
                  std::make_tuple(a.m_nFrequency, a.m_pattern.DayOfWeekMask, a.m_pattern.Instance,
                                  a.m_pattern.MonthOfYear));
    }
}

} // namespace velquin::test
