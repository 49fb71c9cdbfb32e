// The calendar records every calendar reader fills: the rows of a profile's calendar database (events
// and to-dos with the alarms, attendees, attachments and recurrence rules that belong to them, and the
// whole read as one CalendarData) and the events of an iCalendar file, which are the same records with
// the few values only a file carries. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// A stored time: microseconds since 1970-01-01 00:00 UTC and the zone column beside it. A time in a
// named zone (or "UTC") is an instant; a "floating" time, and every all-day date, is a wall-clock time
// whose microseconds count as if it were UTC.
struct CalendarTime
{
    bool bSet = false; // false: the column was NULL
    int64_t nMicros = 0;
    std::string strZone;
    bool bDate = false; // an all-day date: only its day counts
};

struct CalendarAlarmRecord
{
    std::string CalendarId;
    std::string ItemId;
    std::string AlarmText; // the stored VALARM block
    std::string Action;
    std::string Description;
    int32_t TriggerMinutes = 0; // relative to the start, negative before it; 0 without a plain TRIGGER
    bool bTriggerFound = false; // a relative TRIGGER line was read
    bool bRelatedToEnd = false; // the trigger counts from the end (an event's end, a to-do's due time)
    std::string Trigger;        // the TRIGGER value as written: a duration ("-PT30M") or a date-time
};

// One alarm as the readers give it: action, trigger and description.
using ICalAlarm = CalendarAlarmRecord;

struct CalendarAttendeeRecord
{
    std::string CalendarId;
    std::string ItemId;
    std::string AttendeeText; // the stored ATTENDEE or ORGANIZER line
    std::string CommonName;
    std::string ParticipationStatus;
    std::string UserType;
    std::string Role;
    std::string MailAddress;
    bool bOrganizer = false;
};

struct CalendarAttachmentRecord
{
    std::string CalendarId;
    std::string ItemId;
    std::string Uri;         // the attachment's location: a URL or, for file: URLs, the decoded local path
    std::string FileName;    // the name to show: the FILENAME parameter or the location's last part
    bool bLocalFile = false; // Uri is a local file path
    std::string FormatType;  // the FMTTYPE parameter ("application/pdf"); empty when not given
    // The local copy of a web attachment made by a calendar load; empty when none was made (no
    // download tried, or the download failed).
    std::string LocalPath;
    std::string DownloadError; // why a download tried gave no copy
};

// One attachment of an iCalendar event: file name, format type and address.
using ICalAttachment = CalendarAttachmentRecord;

struct CalendarRecurrenceRecord
{
    std::string CalendarId;
    std::string ItemId;
    std::string RuleText; // the stored RRULE line
    std::string Frequency;
    std::string Interval;
    std::string Count;
    std::string Until;      // "%Y-%m-%d %H:%M:%S" as written in the rule
    bool bUntilUtc = false; // the rule's UNTIL ended in "Z"
    std::string ByMonthDay;
    std::string ByMonth;  // months of a yearly rule, comma-separated as written
    std::string BySetPos; // which of the matching days in each period, comma-separated as written
    std::string WeekStart;
    std::vector<std::string> ByDay;
    // The wall-clock starts of occurrences taken out of the series (EXDATE rows and the original starts
    // of override rows), as "%Y-%m-%d %H:%M:%S".
    std::vector<std::string> ExceptionDates;
};

// What the event and to-do records share.
struct CalendarEntryRecord
{
    std::string CalendarId;
    std::string ItemId;
    std::string Title;
    // The database's columns 5 and 6 (Column5, Column6 of the layout's description).
    std::string Priority; // PRIORITY: a number, or "NULL" when the row has none
    std::string Privacy;  // CLASS: "PUBLIC", "PRIVATE", "CONFIDENTIAL" or "NULL"
    std::string Status;
    int64_t nFlags = 0;
    std::string Location;
    std::string Description;
    std::string Transparency;
    std::string Categories;
    CalendarTime CreatedTime;      // CREATED (Column2Time)
    CalendarTime LastModifiedTime; // LAST-MODIFIED (Column3Time)
    CalendarTime Start;
    CalendarTime RecurrenceId; // set on a row that overrides one occurrence of a series
    bool HasRecurrence = false;
    std::vector<CalendarAlarmRecord> Alarms;
    CalendarRecurrenceRecord Recurrence;
    std::vector<CalendarAttachmentRecord> Attachments;
};

struct CalendarEventRecord : CalendarEntryRecord
{
    CalendarTime End;
    std::string StartZone;
    std::string EndZone;
    bool bAllDay = false;
    std::vector<CalendarAttendeeRecord> Attendees;
    // Rows that change one occurrence of this series (same id, with a recurrence id), in row order.
    std::vector<CalendarEventRecord> Overrides;
};

struct CalendarTodoRecord : CalendarEntryRecord
{
    CalendarTime Due;
    CalendarTime CompletedTime; // COMPLETED (Column11Time)
    std::string PercentComplete;
    std::string StartZone; // the start's zone (Column13)
    std::string DueZone;   // the due date's zone (Column14)
};

// A VTIMEZONE as an iCalendar file defines it: its id, the Olson name of X-LIC-LOCATION, and the
// offsets, name and onset of its last observance (STANDARD or DAYLIGHT), each as written.
struct ICalTimeZone
{
    std::string TzId;
    std::string Location;
    std::string OffsetFrom;
    std::string OffsetTo;
    std::string Name;
    std::string Start;
};

// One VEVENT of an iCalendar file. The event record's fields hold what a database row holds: Title
// (SUMMARY), ItemId (UID), Description, Location, Status, Transparency, Categories, Priority (PRIORITY),
// Privacy (CLASS), CreatedTime (CREATED), LastModifiedTime (LAST-MODIFIED), Start and End with their zones
// (an instant in a named zone or UTC, a floating time, or an all-day date with bAllDay), RecurrenceId,
// HasRecurrence with Recurrence (the first RRULE, EXDATEs and the starts of the series' changed
// occurrences), Attendees (vecAttendees), Alarms (vecAlarms, in file order) and Attachments
// (vecAttachments).
struct ICalEvent : CalendarEventRecord
{
    ICalTimeZone tz;       // the start's TZID, with its definition when the file gives one
    std::string Organizer; // the organizer's address, without "mailto:"
    std::string Sequence;
    CalendarTime Stamp;          // DTSTAMP
    bool bHasAlarm = false;      // the event holds at least one VALARM
    std::string ReminderTrigger; // the first alarm's trigger as written
    std::string Duration;        // DURATION as written, when the event gives one instead of DTEND
    // What of the event as written the record does not hold ("recurrence-dropped: ..."), one repair
    // each, named with the event when it is saved.
    std::vector<std::string> arrRepairs;
    // The repairs of each of Overrides (the changed occurrences a file gives as events of their own), in
    // the same order.
    std::vector<std::vector<std::string>> arrOverrideRepairs;
};

// One read of a calendar database. strError names the file and says why it could not be read; the rows
// read before a failure stay.
struct CalendarData
{
    std::vector<CalendarEventRecord> arrEvents;
    std::vector<CalendarTodoRecord> arrTodos;
    std::string strError;
    bool Ok() const { return strError.empty(); }
};

} // namespace velquin
