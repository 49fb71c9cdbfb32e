// The values stored in a calendar database's rows: times as microseconds with a zone name, and
// iCalendar fragments (RRULE, EXDATE, ATTENDEE/ORGANIZER, VALARM, ATTACH lines) turned into the fields
// of the row records. All functions are free of state; none throws on bad text.
#pragma once

#include "calendar/CalendarRecords.h"
#include "calendar/ICalendarParser.h"
#include "platform/OleDate.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velquin
{

class ICalZoneResolver;

// The time as the user's wall clock shows it, as a local OleDate: an instant in its zone converted to
// the machine's local time; a floating time or an all-day date kept as the wall time it names, so that
// a date never moves to the evening before. Not set: the zero date.
OleDate CalendarWallTime(const CalendarTime& time);

// The clock a stored time keeps and the time on it, in seconds since 1970-01-01 as if it were UTC: a
// time in a named zone reads on that zone's clock (zone = its name), one in UTC on UTC's ("UTC"), a
// floating time and an all-day date on the machine's (zone empty; a date is its midnight). A zone the
// time-zone database does not know reads on the machine's clock. Not set: 0.
int64_t ClockReading(const CalendarTime& time, std::string& zone);

// The wall-clock time in the item's own zone ("%Y-%m-%d %H:%M:%S"); "NULL" when not set. An unknown
// zone name falls back to the machine's zone.
std::string FormatStorageTime(const CalendarTime& time);

// The wall time as the recurrence records keep their exception dates: "%Y-%m-%d %H:%M:%S" of
// CalendarWallTime, local; empty when the local clock cannot show it.
std::string CalendarWallText(const CalendarTime& time);

// Joins folded lines (a line break, CR LF or LF, followed by a space or a tab, as libical stores them).
std::string UnfoldICalText(const std::string& text);

// The first content line of a stored fragment (folded or not) as a property; a line without a value
// gives the name alone.
ICalProperty ParseICalLine(const std::string& text);

// The value of KEY=value in a ";"-separated rule ("FREQ=YEARLY;BYMONTH=3"), the key in any case; empty
// when the rule has none.
std::string ICalRuleValue(std::string_view rule, std::string_view key);

// Fills Frequency, Count, Until, Interval, ByDay, ByMonthDay and WeekStart from an "RRULE:" line; a
// text without one fills nothing. An "EXDATE" line adds its dates to ExceptionDates instead, its TZID
// resolved without a file's VTIMEZONE definitions (a stored fragment carries none).
void ParseRecurrenceRule(const std::string& text, CalendarRecurrenceRecord& record);
// The same from a parsed RRULE or EXDATE property.
void ParseRecurrenceProperty(const ICalProperty& line, CalendarRecurrenceRecord& record);

// The values of one EXDATE property added to dates as the machine's wall texts: a UTC time, or a time
// in a zone that zones resolves, is moved into the machine's wall time; a floating time or a date stays
// as written. A value that is no date is passed over, and report hears why (as it hears an unknown zone).
void AddExceptionDates(const ICalProperty& exdate, ICalZoneResolver& zones, std::vector<std::string>& dates,
                       const std::function<void(const std::string&)>& report = {});

// Fills the name, status, type, role and address from an ATTENDEE or ORGANIZER line; the common name
// is the CN parameter alone, unquoted.
void ParseAttendeeText(const std::string& text, CalendarAttendeeRecord& record);
void ParseAttendeeProperty(const ICalProperty& line, CalendarAttendeeRecord& record);

// Fills Action, Description and TriggerMinutes (with bRelatedToEnd) from a stored VALARM block, read by
// MapAlarm the database's way: of several TRIGGER lines the last duration counts; a trigger given as an
// absolute time is passed over (the block is read apart from its item's start), 0 minutes without another.
void ParseAlarmText(const std::string& text, CalendarAlarmRecord& record);

// Fills Uri, FileName and bLocalFile from an ATTACH line; false when it holds no location.
bool ParseAttachmentText(const std::string& text, CalendarAttachmentRecord& record);
bool ParseAttachmentProperty(const ICalProperty& line, CalendarAttachmentRecord& record);

// An iCalendar duration ("-PT15M", "P1D") in minutes, or the time of day of a date-time in minutes
// (with its offset); 0 for any other text. Saturates instead of overflowing.
int32_t ParseIso8601(const std::string& text);

// Outlook's day bits (bit 0 Sunday .. bit 6 Saturday) of BYDAY entries ("MO", "WE"); entries with an
// ordinal ("2TU", "-1FR") count as their weekday.
int32_t DayOfWeekMask(const std::vector<std::string>& byDay);

// A "%Y-%m-%d %H:%M:%S" text (or its date alone) as a local OleDate; invalid when it does not read.
OleDate ParseWallTimeText(const std::string& text);

} // namespace velquin
