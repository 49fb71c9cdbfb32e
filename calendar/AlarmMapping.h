// The one reading of an alarm (VALARM, RFC 5545 3.6.6) into a CalendarAlarmRecord, for both homes of an
// alarm: the VALARM of an iCalendar file and the alarm block a calendar database stores per row. Where
// the two read differently, AlarmMapping says which way; everything else is read one way:
//  1. ACTION is trimmed and upper-cased (its values are case-insensitive), DESCRIPTION unescaped.
//  2. Parameter values are compared in any case (RFC 5545 3.2): RELATED=end, VALUE=date-time.
//  3. A TRIGGER is a duration ("-PT15M", "pt1h", TriggerMinutes from the start or, with RELATED=END,
//     from the end) unless it says VALUE=DATE-TIME or its value holds no "P": then it is a fixed time.
#pragma once

#include "calendar/CalendarRecords.h"
#include "calendar/ICalendarParser.h"

#include <vector>

namespace velquin
{

class ICalZoneResolver;

struct AlarmMapping
{
    // RFC 5545 allows one TRIGGER, ACTION and DESCRIPTION per alarm. Of several, a database's stored
    // block has always counted the last and a file's VALARM the first; both are kept as they were.
    bool bLastCounts = false;
    // Resolves a trigger at a fixed time into minutes from pStart (its TZID read with these zones; no
    // start set gives no minutes). Without zones (a database's alarm row is read apart from its item)
    // such a trigger is passed over, so that a duration beside it counts, and with none the minutes
    // stay 0.
    ICalZoneResolver* pZones = nullptr;
    const CalendarTime* pStart = nullptr;

    // The way of a calendar database's alarm rows.
    static AlarmMapping StoredBlock() { return {true, nullptr, nullptr}; }
    // The way of an iCalendar file: the trigger at a fixed time counts from the event's start.
    static AlarmMapping FileAlarm(ICalZoneResolver& zones, const CalendarTime& start)
    {
        return {false, &zones, &start};
    }
};

// Fills Action, Description, Trigger, TriggerMinutes, bTriggerFound and bRelatedToEnd from the properties
// of one alarm, in their order; a property the alarm lacks leaves its fields as they were. Never throws;
// a trigger that does not read gives 0 minutes.
void MapAlarm(const std::vector<ICalProperty>& properties, const AlarmMapping& mapping,
              CalendarAlarmRecord& record);

} // namespace velquin
