// The recurrence of an appointment or task as the savers describe it (type, pattern start and end,
// interval, count, weekdays), written into the item as the [MS-OXOCAL] RecurrencePattern structure
// together with everything else that says the item recurs.
//
// Invariants of what Write* produce:
//  1. The pattern blob, the recurring flag and the recurrence type are written together, or nothing is
//     written (a failure throws CRdoError before the item is touched).
//  2. Every date in the blob is local wall-clock time in minutes since 1601-01-01, as Outlook keeps
//     them; the time-zone properties beside it say which zone that local time is.
//  3. The end is one of three: after a count, by a date, or never; the blob's end date and count always
//     describe the same last occurrence.
//  4. The blob's start date is a day the series occurs on: a month-nth or year-nth series whose pattern
//     start is no occurrence starts on its first occurrence after it.
#pragma once

#include "platform/OleDate.h"
#include "store/MapiMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

class CRdoRecurrencePattern
{
public:
    // Outlook's recurrence types, the values the savers put.
    enum : int32_t
    {
        olRecursDaily = 0,
        olRecursWeekly = 1,
        olRecursMonthly = 2,
        olRecursMonthNth = 3,
        olRecursYearly = 5,
        olRecursYearNth = 6,
    };
    // Day bits of DayOfWeekMask, as [MS-OXOCAL] and Outlook number them.
    enum : int32_t
    {
        olSunday = 1,
        olMonday = 2,
        olTuesday = 4,
        olWednesday = 8,
        olThursday = 16,
        olFriday = 32,
        olSaturday = 64,
    };

    int32_t RecurrenceType = olRecursDaily;
    OleDate PatternStartDate;  // local; its date is the first day the series may occur
    OleDate PatternEndDate;    // local; the zero date or an invalid one means no end date
    int32_t Interval = 1;      // days, weeks, months or years between occurrences
    int32_t Occurrences = 0;   // > 0: the series ends after that many occurrences (wins over the end date)
    int32_t DayOfWeekMask = 0; // weekly and "nth": the days; 0 takes the weekday of the pattern start
    int32_t DayOfMonth = 0;    // monthly and yearly: 0 takes the day of the pattern start
    int32_t MonthOfYear = 0;   // yearly and year-nth: 0 takes the month of the pattern start
    // Month-nth and year-nth: which of the mask's days in the month, 1..4, or 5 for the last one; 0 takes
    // the place of the pattern start's day among its weekdays.
    int32_t Instance = 0;
    // Days (local) whose occurrence is taken out of the series; days that are no occurrence are left out
    // of what is written.
    std::vector<OleDate> DeletedInstanceDates;
    // Appointments: the first occurrence's start and end, which give the time of day and duration.
    OleDate StartTime;
    OleDate EndTime;

    // The RecurrencePattern structure ([MS-OXOCAL] 2.2.1.44.1). Throws CRdoError (BadArgument) when the
    // pattern start is missing or a field is out of range.
    Bytes BuildPattern() const;
    // The AppointmentRecurrencePattern structure (2.2.1.44.5): the pattern with the occurrence's time of
    // day; deleted occurrences carry no exception data.
    Bytes BuildAppointmentPattern() const;

    // Writes PidLidAppointmentRecur with the recurring flag, type, clip dates and time-zone properties.
    void WriteToAppointment(MapiMessage& item) const;
    // Writes PidLidTaskRecurrence and the task's recurring flag.
    void WriteToTask(MapiMessage& item) const;

    // The last day (local, at midnight) the series reaches: from the count, else the end date; an
    // invalid date when it never ends.
    OleDate LastOccurrenceDate() const;
    // Occurrences from the start up to and including the end date (0 when there is no end date).
    int32_t CountOccurrencesUntil(const OleDate& end) const;
};

} // namespace velquin
