// The calendar database reader: a private copy (CalendarDatabaseCopy), then one pass per table, child rows
// attached to their owners through an index by item id (and recurrence id, which tells an override row from
// its series).
#include "profile/CalendarDatabase.h"

#include "calendar/CalendarValues.h"
#include "profile/CalendarDatabaseCopy.h"
#include "profile/ProfileRecords.h"

#include <sqlite3.h>

#include <map>
#include <optional>
#include <unordered_map>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// Thunderbird's item flags (calStorageCalendar): the one the reader needs.
constexpr int64_t kFlagAllDay = 8;

// One statement's current row, read by column name, or by position for the older layouts.
class Row
{
public:
    // The column map is built once from the prepared statement, before the first step, so one Row
    // serves every row the statement returns and name lookups go through the map.
    explicit Row(sqlite3_stmt* stmt) : m_stmt(stmt)
    {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            m_columns[sqlite3_column_name(stmt, i)] = i;
    }
    // True only when the result has a column of exactly that name; the map compares names
    // case-sensitively.
    bool Has(const char* name) const { return m_columns.count(name) != 0; }
    std::optional<std::string> Text(int column) const
    {
        // An out-of-range position or an SQL NULL gives no value, so callers can tell NULL from
        // empty text; the range check lets the older-layout readers ask for a position the table
        // lacks.
        if (column < 0 || column >= sqlite3_column_count(m_stmt) ||
            sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // The byte count is taken after sqlite3_column_text, as SQLite requires, so it measures
        // the UTF-8 text and keeps embedded zero bytes.
        return std::string(text ? text : "", size_t(sqlite3_column_bytes(m_stmt, column)));
    }
    // A column the result lacks reads as no value, the same as NULL.
    std::optional<std::string> Text(const char* name) const
    {
        const auto it = m_columns.find(name);
        return it == m_columns.end() ? std::nullopt : Text(it->second);
    }
    // ifNull stands for both NULL and a missing column: the entry fields pass "NULL", so a NULL
    // priority reads "NULL" while a stored "1" reads "1".
    std::string Str(const char* name, const char* ifNull = "") const { return Text(name).value_or(ifNull); }
    std::string Str(int column) const { return Text(column).value_or(""); }
    // The stored microsecond count is taken as is; bSet stays false for a missing or NULL column,
    // so an unset time differs from a time of zero. The zone text is empty when its column is NULL
    // or absent.
    CalendarTime Time(const char* name, const char* zoneName = nullptr) const
    {
        CalendarTime time;
        const auto it = m_columns.find(name);
        if (it == m_columns.end() || sqlite3_column_type(m_stmt, it->second) == SQLITE_NULL)
            return time;
        time.bSet = true;
        time.nMicros = sqlite3_column_int64(m_stmt, it->second);
        if (zoneName)
            time.strZone = Str(zoneName);
        return time;
    }
    // A missing column reads as 0, and SQLite turns NULL into 0 too, so absent flags count as no
    // flags.
    int64_t Int(const char* name) const
    {
        const auto it = m_columns.find(name);
        return it == m_columns.end() ? 0 : sqlite3_column_int64(m_stmt, it->second);
    }

private:
    // Not owned here: ForEachRow finalizes the statement after the Row's last use.
    sqlite3_stmt* m_stmt;
    std::map<std::string, int> m_columns;
};

// Fills one CalendarData from an open database. ReadAll must run first, then AttachOverrides, once
// every override row has been collected.
class Reader
{
public:
    // data is held by reference and must outlive the reader; once it holds an error, no later
    // table is read.
    Reader(sqlite3* db, const fs::path& path, const CalendarReadOptions& options, CalendarData& data)
        : m_db(db), m_path(path), m_options(options), m_data(data)
    {
    }

    // A failing query records the error and answers false, so the caller treats the table as
    // missing.
    bool HasTable(const char* table)
    {
        sqlite3_stmt* stmt = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1, &stmt,
                               nullptr) == SQLITE_OK)
        {
            // SQLITE_STATIC needs the name to stay valid through the step; every caller in this
            // file passes a string literal.
            sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
            const int rc = sqlite3_step(stmt);
            found = rc == SQLITE_ROW;
            // SQLITE_DONE means there is no such table, a normal answer; any other code is a read
            // failure.
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                Fail("its table list could not be read");
        }
        else
            Fail("its table list could not be read");
        // Finalizing a null statement after a failed prepare is a no-op in SQLite.
        sqlite3_finalize(stmt);
        return found;
    }

    // Every row of the table to handle; a missing table reads as empty.
    template <typename Handler>
    void ForEachRow(const char* table, Handler handle)
    {
        // After the first error no further table is read, so the message names that first failure.
        if (!m_data.Ok() || !HasTable(table))
            return;
        // The table name is spliced into the SQL; only the literal names from ReadAll, just found
        // in the schema by HasTable, reach here.
        const std::string sql = std::string("SELECT * FROM ") + table;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
        {
            // Each call of handle sees the same Row moved on to the next row, so a handler must
            // copy what it keeps.
            const Row row(stmt);
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                handle(row);
        }
        // A failed prepare or a step ending on anything but SQLITE_DONE is reported; rows handled
        // before the failure stay in data.
        if (rc != SQLITE_DONE)
            Fail(std::string("the table ") + table + " could not be read");
        sqlite3_finalize(stmt);
    }

    void ReadAll()
    {
        // With neither events nor to-dos the error set here makes every ForEachRow below return at
        // once; a file with only one of the two is read.
        if (!HasTable("cal_events") && !HasTable("cal_todos") && m_data.Ok())
            m_data.strError =
                "the file " + m_path.string() + " is no calendar database (it has no events or tasks)";
        // Events and to-dos are read first so the owner maps are full before any child table looks
        // up its owner; reading a child table earlier would drop its rows.
        ForEachRow("cal_events", [&](const Row& row) { OnEvent(row); });
        ForEachRow("cal_todos", [&](const Row& row) { OnTodo(row); });
        ForEachRow("cal_alarms", [&](const Row& row) { OnAlarm(row); });
        ForEachRow("cal_attendees", [&](const Row& row) { OnAttendee(row); });
        ForEachRow("cal_attachments", [&](const Row& row) { OnAttachment(row); });
        ForEachRow("cal_recurrence", [&](const Row& row) { OnRecurrence(row); });
        ForEachRow("cal_properties", [&](const Row& row) { OnProperty(row); });
    }

private:
    void Fail(const std::string& why)
    {
        // Only the first failure is kept, with sqlite3_errmsg giving the library's reason for the
        // latest call.
        if (m_data.Ok())
            m_data.strError = "the calendar database " + m_path.string() + " could not be read: " + why +
                              " (" + sqlite3_errmsg(m_db) + ")";
    }

    // The key of an owner: its id and, for a row that overrides one occurrence, the recurrence id.
    static std::string Key(const std::string& id, const std::optional<std::string>& recurrenceId)
    {
        // Item "a1" with recurrence id "900" gives the key "a1\n900", while its series is plain
        // "a1"; m_events is keyed by id alone, so a child row with a recurrence id never reaches
        // the series.
        return recurrenceId ? id + '\n' + *recurrenceId : id;
    }

    void FillEntry(const Row& row, CalendarEntryRecord& e)
    {
        e.CalendarId = row.Str("cal_id");
        e.ItemId = row.Str("id");
        e.CreatedTime = row.Time("time_created");
        e.LastModifiedTime = row.Time("last_modified");
        e.Title = row.Str("title");
        e.Priority = row.Str("priority", "NULL");
        e.Privacy = row.Str("privacy", "NULL");
        e.Status = row.Str("ical_status", "NULL");
        e.nFlags = row.Int("flags");
        // AttachOverrides later turns this time into an exception date of the series.
        e.RecurrenceId = row.Time("recurrence_id", "recurrence_id_tz");
    }

    void OnEvent(const Row& row)
    {
        CalendarEventRecord e;
        FillEntry(row, e);
        e.Start = row.Time("event_start", "event_start_tz");
        e.End = row.Time("event_end", "event_end_tz");
        e.StartZone = e.Start.strZone;
        e.EndZone = e.End.strZone;
        // flags 12 has the all-day bit set, while flags 4 does not.
        e.bAllDay = (e.nFlags & kFlagAllDay) != 0;
        // An all-day event's start and end are marked as dates without a time of day.
        e.Start.bDate = e.End.bDate = e.bAllDay;
        // Read raw, so any non-NULL value marks an override and NULL marks a series row.
        const std::optional<std::string> recurrenceId = row.Text("recurrence_id");
        if (recurrenceId)
        {
            // Overrides wait in their own list, since their series row may come later in the
            // table.
            m_overrides.push_back({Key(e.ItemId, recurrenceId), std::move(e)});
            return;
        }
        // One series per id: a second row without a recurrence id is a duplicate of the first.
        if (m_events.emplace(e.ItemId, m_data.arrEvents.size()).second)
            m_data.arrEvents.push_back(std::move(e));
    }

    // To-dos are not split into series and overrides: every row is kept in arrTodos.
    void OnTodo(const Row& row)
    {
        CalendarTodoRecord t;
        FillEntry(row, t);
        t.Start = row.Time("todo_entry", "todo_entry_tz");
        t.Due = row.Time("todo_due", "todo_due_tz");
        t.CompletedTime = row.Time("todo_completed", "todo_completed_tz");
        // Unlike the times, these zone texts read "NULL" when the column holds nothing.
        t.StartZone = row.Str("todo_entry_tz", "NULL");
        t.DueZone = row.Str("todo_due_tz", "NULL");
        // Left unchanged when NULL; a PERCENT-COMPLETE property may still set it in OnProperty.
        if (const auto percent = row.Text("todo_complete"))
            t.PercentComplete = *percent;
        // A to-do's date without a time is stored floating; its day is what counts.
        m_todos.emplace(Key(t.ItemId, row.Text("recurrence_id")), m_data.arrTodos.size());
        // The emplace above keeps the first index for a key, so child rows of a repeated key go
        // only to the first to-do, while the later one is still listed.
        m_data.arrTodos.push_back(std::move(t));
    }

    // The owners of a child row: the event (series or override) and the first to-do of that key.
    template <typename Fn>
    void ForOwners(const Row& row, const std::string& id, Fn fn)
    {
        // The child row's own recurrence id picks the owner: NULL reaches the series, a value
        // reaches the override of that key.
        const std::string key = Key(id, row.Text("recurrence_id"));
        if (auto it = m_events.find(key); it != m_events.end())
            fn(static_cast<CalendarEntryRecord&>(m_data.arrEvents[it->second]),
               &m_data.arrEvents[it->second]);
        // A linear scan of the overrides; the first one with a matching key takes the row.
        for (auto& [overrideKey, record] : m_overrides)
            if (overrideKey == key)
            {
                fn(static_cast<CalendarEntryRecord&>(record), &record);
                break;
            }
        // A row may reach both an event and a to-do sharing the key; a to-do gets a null event
        // pointer, so handlers can tell the two apart.
        if (auto it = m_todos.find(key); it != m_todos.end())
            fn(static_cast<CalendarEntryRecord&>(m_data.arrTodos[it->second]), nullptr);
    }

    // The alarm is copied into every owner found; an alarm without an owner is dropped.
    void OnAlarm(const Row& row)
    {
        CalendarAlarmRecord alarm;
        alarm.CalendarId = row.Str("cal_id");
        alarm.ItemId = row.Str("item_id");
        alarm.AlarmText = row.Str("icalString");
        ParseAlarmText(alarm.AlarmText, alarm);
        ForOwners(row, alarm.ItemId,
                  [&](CalendarEntryRecord& owner, CalendarEventRecord*) { owner.Alarms.push_back(alarm); });
    }

    // The older layout is read by position, so any change in its column order would shift every
    // field.
    void OnAttendee(const Row& row)
    {
        CalendarAttendeeRecord attendee;
        // Set by position for both layouts; the newer layout overwrites it by name below.
        attendee.ItemId = row.Str(0);
        if (m_options.bOlderLayout)
        {
            attendee.MailAddress = row.Str(1);
            attendee.CommonName = row.Str(2);
            attendee.Role = row.Str(4);
            attendee.ParticipationStatus = row.Str(5);
            attendee.CalendarId = row.Str(11);
        }
        else
        {
            attendee.ItemId = row.Str("item_id");
            attendee.CalendarId = row.Str("cal_id");
            attendee.AttendeeText = row.Str("icalString");
            ParseAttendeeText(attendee.AttendeeText, attendee);
        }
        ForOwners(row, attendee.ItemId,
                  [&](CalendarEntryRecord&, CalendarEventRecord* event)
                  {
                      // Attendees are kept only on events, series or override; a to-do's attendee
                      // rows are dropped.
                      if (event)
                          event->Attendees.push_back(attendee);
                  });
    }

    void OnAttachment(const Row& row)
    {
        CalendarAttachmentRecord attachment;
        std::string text;
        if (m_options.bOlderLayout)
        {
            attachment.ItemId = row.Str(0);
            attachment.CalendarId = row.Str(4);
            // The bare older value is given a property name so it parses like the newer text.
            text = "ATTACH:" + row.Str(1);
        }
        else
        {
            attachment.ItemId = row.Str("item_id");
            attachment.CalendarId = row.Str("cal_id");
            text = row.Str("icalString");
        }
        // A row whose text does not parse yields no attachment.
        if (!ParseAttachmentText(text, attachment))
            return;
        ForOwners(row, attachment.ItemId,
                  [&](CalendarEntryRecord& owner, CalendarEventRecord* event)
                  {
                      // An event skips an attachment whose Uri it already lists; a to-do takes
                      // every row, duplicates included.
                      if (event)
                          for (const auto& known : owner.Attachments)
                              if (known.Uri == attachment.Uri)
                                  return;
                      owner.Attachments.push_back(attachment);
                  });
    }

    void OnRecurrence(const Row& row)
    {
        std::string itemId, calendarId;
        CalendarRecurrenceRecord parsed;
        if (m_options.bOlderLayout)
        {
            itemId = row.Str(0);
            calendarId = row.Str(17);
            parsed.Frequency = row.Str(1);
            parsed.Until = row.Str(5);
            parsed.Count = row.Str(6);
            parsed.Interval = row.Str(7);
            parsed.ByMonthDay = row.Str(12);
            // A count of "-1" is cleared, so it reads as no count.
            if (parsed.Count == "-1")
                parsed.Count.clear();
        }
        else
        {
            itemId = row.Str("item_id");
            calendarId = row.Str("cal_id");
            parsed.RuleText = row.Str("icalString");
            ParseRecurrenceRule(parsed.RuleText, parsed);
        }
        // A row parsed without a frequency carries only exception dates and leaves the rule as it
        // was.
        const bool isRule = !parsed.Frequency.empty();
        ForOwners(row, itemId,
                  [&](CalendarEntryRecord& owner, CalendarEventRecord*)
                  {
                      CalendarRecurrenceRecord& r = owner.Recurrence;
                      r.CalendarId = calendarId;
                      r.ItemId = itemId;
                      // Exception dates add to the series; only a rule row sets the rule.
                      r.ExceptionDates.insert(r.ExceptionDates.end(), parsed.ExceptionDates.begin(),
                                              parsed.ExceptionDates.end());
                      // A later rule row replaces an earlier rule, while exception dates from
                      // every row accumulate.
                      if (!isRule)
                          return;
                      owner.HasRecurrence = true;
                      r.RuleText = parsed.RuleText;
                      r.Frequency = parsed.Frequency;
                      r.Interval = parsed.Interval;
                      r.Count = parsed.Count;
                      r.Until = parsed.Until;
                      r.bUntilUtc = parsed.bUntilUtc;
                      r.ByDay = parsed.ByDay;
                      r.ByMonthDay = parsed.ByMonthDay;
                      r.ByMonth = parsed.ByMonth;
                      r.BySetPos = parsed.BySetPos;
                      r.WeekStart = parsed.WeekStart;
                      // A rule with neither count nor end gets a fixed far end, so after a rule
                      // row the record always holds one of the two.
                      if (r.Count.empty() && r.Until.empty())
                          r.Until = "2099-12-31 23:59:59";
                  });
    }

    void OnProperty(const Row& row)
    {
        const std::string key = row.Str("key");
        const std::string value = row.Str("value");
        ForOwners(row, row.Str("item_id"),
                  [&](CalendarEntryRecord& owner, CalendarEventRecord* event)
                  {
                      // For events, LOCATION and DESCRIPTION only fill an empty field, so the
                      // first row wins; to-dos take each row, so the last wins. The cast holds
                      // because only to-do owners get a null event pointer.
                      if (key == "TRANSP")
                          owner.Transparency = value;
                      else if (key == "LOCATION" && (!event || owner.Location.empty()))
                          owner.Location = value;
                      else if (key == "DESCRIPTION" && (!event || owner.Description.empty()))
                          owner.Description = value;
                      else if (key == "CATEGORIES")
                          owner.Categories = value;
                      else if (key == "PERCENT-COMPLETE" && !event)
                          static_cast<CalendarTodoRecord&>(owner).PercentComplete = value;
                  });
    }

    sqlite3* m_db;
    fs::path m_path;
    CalendarReadOptions m_options;
    // arrEvents grows only by push_back, so the indexes held in m_events stay valid.
    CalendarData& m_data;
    std::unordered_map<std::string, size_t> m_events; // series by id
    std::unordered_map<std::string, size_t> m_todos;  // first to-do by key
    // Override events keyed by id and recurrence id, held apart until AttachOverrides moves them
    // out.
    std::vector<std::pair<std::string, CalendarEventRecord>> m_overrides;

public:
    // Each override goes to its series, and its original start leaves the series' occurrences.
    void AttachOverrides()
    {
        // Each record is moved out, so this list holds emptied records afterward and must not be
        // read again.
        for (auto& [key, record] : m_overrides)
        {
            const auto it = m_events.find(record.ItemId);
            // An override without a series keeps its own fields and children as a separate event.
            if (it == m_events.end())
            {
                // No series to belong to: it stands as an event of its own.
                m_data.arrEvents.push_back(std::move(record));
                continue;
            }
            CalendarEventRecord& series = m_data.arrEvents[it->second];
            // The recurrence id is the start of the occurrence being replaced; it takes the
            // series' date form, so an all-day series gets a date-only exception.
            CalendarTime original = record.RecurrenceId;
            original.bDate = series.bAllDay;
            // The replaced start becomes an exception, so the series no longer yields that
            // occurrence beside its override.
            series.Recurrence.ExceptionDates.push_back(CalendarWallText(original));
            series.Overrides.push_back(std::move(record));
        }
    }
};

} // namespace

// When the copy cannot be opened, only strError is set, from the copy's own reason.
CalendarData ReadCalendarDatabase(const fs::path& path, const CalendarReadOptions& options)
{
    CalendarData data;
    // db comes from copy and is used only while copy is in scope.
    CCalendarDatabaseCopy copy;
    std::string why;
    sqlite3* db = copy.Open(path, why);
    if (!db)
    {
        data.strError = "the calendar database " + path.string() + " " + why;
        return data;
    }
    Reader reader(db, path, options, data);
    reader.ReadAll();
    reader.AttachOverrides();
    // data is returned even after a read error, with the rows read before it and the first failure
    // in strError.
    return data;
}

} // namespace velquin
