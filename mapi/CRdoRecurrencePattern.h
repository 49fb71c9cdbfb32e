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

#include "mapi/MapiMessage.h"
#include "platform/OleDate.h"
#include "records/ItemSaveRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// The fields (RecurrenceType, PatternStartDate, Interval...) are those of RecurrencePattern, the record the
// calendar conversion builds; the wrapper adds the structures and their writing.
class CRdoRecurrencePattern : public RecurrencePattern
{
public:
    CRdoRecurrencePattern() = default;
    explicit CRdoRecurrencePattern(const RecurrencePattern& pattern) : RecurrencePattern(pattern) {}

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

// Writes pattern into an appointment (WriteToAppointment) or a task (WriteToTask) with everything that
// says the item recurs; false, with nothing written, when the pattern cannot be written.
bool TryWriteRecurrence(MapiMessage& item, const RecurrencePattern& pattern, bool isTask);

} // namespace velquin
