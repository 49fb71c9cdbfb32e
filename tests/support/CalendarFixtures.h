// A Thunderbird calendar database made for the tests, as the client writes it (schema 23): two
// registered calendars, "Home" and "Work", whose events and to-dos cover all-day and floating times, a
// series across a change to summer time, a weekly series with an exception date and a changed
// occurrence, relative and absolute alarms, quoted names, file and web attachments, and to-dos with
// priorities, percent done and completion.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velquin::test
{

// What the fixture holds, for the tests' counts.
inline constexpr int kFixtureHomeEvents = 6; // five series or single events and one changed occurrence
inline constexpr int kFixtureWorkEvents = 1;
inline constexpr int kFixtureHomeTodos = 1;
inline constexpr int kFixtureWorkTodos = 3;

inline const char* kCalendarSchema = R"(
CREATE TABLE cal_calendar_schema_version (version INTEGER);
INSERT INTO cal_calendar_schema_version VALUES (23);
CREATE TABLE cal_events (cal_id TEXT, id TEXT, time_created INTEGER, last_modified INTEGER, title TEXT,
  priority INTEGER, privacy TEXT, ical_status TEXT, flags INTEGER, event_start INTEGER, event_end INTEGER,
  event_stamp INTEGER, event_start_tz TEXT, event_end_tz TEXT, recurrence_id INTEGER, recurrence_id_tz TEXT,
  alarm_last_ack INTEGER, offline_journal INTEGER);
CREATE TABLE cal_todos (cal_id TEXT, id TEXT, time_created INTEGER, last_modified INTEGER, title TEXT,
  priority INTEGER, privacy TEXT, ical_status TEXT, flags INTEGER, todo_entry INTEGER, todo_due INTEGER,
  todo_completed INTEGER, todo_complete INTEGER, todo_entry_tz TEXT, todo_due_tz TEXT,
  todo_completed_tz TEXT, recurrence_id INTEGER, recurrence_id_tz TEXT, alarm_last_ack INTEGER,
  todo_stamp INTEGER, offline_journal INTEGER);
CREATE TABLE cal_alarms (cal_id TEXT, item_id TEXT, recurrence_id INTEGER, recurrence_id_tz TEXT, icalString TEXT);
CREATE TABLE cal_attendees (item_id TEXT, recurrence_id INTEGER, recurrence_id_tz TEXT, cal_id TEXT, icalString TEXT);
CREATE TABLE cal_recurrence (item_id TEXT, cal_id TEXT, icalString TEXT);
CREATE TABLE cal_properties (item_id TEXT, key TEXT, value BLOB, recurrence_id INTEGER, recurrence_id_tz TEXT, cal_id TEXT);
CREATE TABLE cal_attachments (item_id TEXT, cal_id TEXT, recurrence_id INTEGER, recurrence_id_tz TEXT, icalString TEXT);
)";

// The rows; ATTACHMENT is the local file the "Floating coffee" event attaches.
inline std::string CalendarFixtureRows(const std::filesystem::path& attachment)
{
    const std::string s = "000000"; // seconds to microseconds
    return
        // Home (h1): all-day, floating with organizer and attachments, daily across summer time,
        // weekly with an exception and a changed occurrence, and one attaching a device.
        "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
        "event_end_tz) VALUES"
        " ('h1', 'allday', 'Allday trip', 8, 1719792000" +
        s + ", 1719878400" + s +
        ", 'floating', 'floating'),"
        " ('h1', 'coffee', 'Floating coffee', 0, 1709632800" +
        s + ", 1709636400" + s +
        ", 'floating', 'floating'),"
        " ('h1', 'daily', 'Daily across DST', 16, 1711699200" +
        s + ", 1711702800" + s +
        ", 'Europe/Berlin', 'Europe/Berlin'),"
        " ('h1', 'sync', 'Team sync', 16, 1704704400" +
        s + ", 1704708000" + s +
        ", 'Europe/Berlin', 'Europe/Berlin'),"
        " ('h1', 'device', 'Device attachment', 0, 1709719200" +
        s + ", 1709722800" + s +
        ", 'UTC', 'UTC');"
        "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
        "event_end_tz,"
        " recurrence_id, recurrence_id_tz) VALUES"
        " ('h1', 'sync', 'Team sync (moved)', 0, 1705064400" +
        s + ", 1705068000" + s +
        ", 'Europe/Berlin', 'Europe/Berlin',"
        " 1705050000" +
        s +
        ", 'Europe/Berlin');"
        "INSERT INTO cal_properties (item_id, key, value, cal_id) VALUES"
        " ('coffee', 'DESCRIPTION', 'Beans & <milk>', 'h1'), ('coffee', 'LOCATION', 'Café Zoë', 'h1'),"
        " ('coffee', 'CATEGORIES', 'Food,Friends', 'h1');"
        "INSERT INTO cal_attendees (item_id, cal_id, icalString) VALUES"
        " ('coffee', 'h1', 'ORGANIZER;CN=\"Doe, Jane\":mailto:jane@example.org'),"
        " ('coffee', 'h1', 'ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED:mailto:bob@example.org');"
        "INSERT INTO cal_alarms (cal_id, item_id, icalString) VALUES"
        " ('h1', 'coffee', 'BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n'),"
        " ('h1', 'daily', "
        "'BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20240329T070000Z\r\nEND:VALARM\r\n');"
        "INSERT INTO cal_attachments (item_id, cal_id, icalString) VALUES"
        " ('coffee', 'h1', 'ATTACH;FILENAME=agenda.txt:file://" +
        attachment.string() +
        "'),"
        " ('coffee', 'h1', 'ATTACH:https://example.org/slides.pdf'),"
        " ('device', 'h1', 'ATTACH:file:///dev/zero');"
        "INSERT INTO cal_recurrence (item_id, cal_id, icalString) VALUES"
        " ('daily', 'h1', 'RRULE:FREQ=DAILY;COUNT=5'),"
        " ('sync', 'h1', 'RRULE:FREQ=WEEKLY;UNTIL=20240131T090000Z;BYDAY=MO,WE,FR'),"
        " ('sync', 'h1', 'EXDATE;TZID=Europe/Berlin:20240110T100000');"
        // Work (w2): one event and three to-dos.
        "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
        "event_end_tz) VALUES"
        " ('w2', 'review', 'Review', 0, 1712059200" +
        s + ", 1712062800" + s +
        ", 'Europe/Berlin', 'Europe/Berlin');"
        "INSERT INTO cal_todos (cal_id, id, title, priority, ical_status, todo_entry, todo_due, "
        "todo_completed,"
        " todo_complete, todo_entry_tz, todo_due_tz, todo_completed_tz) VALUES"
        " ('w2', 't1', 'Urgent', 1, 'IN-PROCESS', 1709888400" +
        s + ", 1710090000" + s +
        ", NULL, 50, 'floating', 'floating', NULL),"
        " ('w2', 't2', 'Normal', 5, 'NEEDS-ACTION', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " ('w2', 't3', 'Someday', 9, 'COMPLETED', NULL, NULL, 1709749800" +
        s +
        ", 100, NULL, NULL, 'floating'),"
        " ('h1', 't4', 'Home chore', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
        "INSERT INTO cal_alarms (cal_id, item_id, icalString) VALUES"
        " ('w2', 't1', 'BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n');"
        "INSERT INTO cal_properties (item_id, key, value, cal_id) VALUES ('t1', 'DESCRIPTION', 'Call the "
        "bank', 'w2');";
}

// Writes the database into the profile's "calendar-data" folder, the attached file beside it, and the
// calendar registrations into the profile's preference file (appended).
inline void AddCalendarFixture(const std::filesystem::path& profile)
{
    namespace fs = std::filesystem;
    fs::create_directories(profile / "calendar-data");
    const fs::path attachment = profile / "attachments" / "agenda.txt";
    fs::create_directories(attachment.parent_path());
    std::ofstream(attachment, std::ios::binary) << "1. Coffee\n2. More coffee\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((profile / "calendar-data" / "local.sqlite").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const std::string sql = kCalendarSchema + CalendarFixtureRows(attachment);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    std::ofstream(profile / "prefs.js", std::ios::app)
        << "user_pref(\"calendar.registry.h1.name\", \"Home\");\n"
           "user_pref(\"calendar.registry.h1.uri\", \"moz-storage-calendar://\");\n"
           "user_pref(\"calendar.registry.w2.name\", \"Work\");\n"
           "user_pref(\"calendar.registry.w2.uri\", \"moz-storage-calendar://\");\n";
}

} // namespace velquin::test
