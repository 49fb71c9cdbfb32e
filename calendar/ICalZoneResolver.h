// The times of one iCalendar file as instants or wall times: DATE values as all-day dates, UTC values
// ("Z") as instants, TZID values through the system's time-zone database (vendor-prefixed ids such as
// "/mozilla.org/20050126_1/America/New_York" by their Olson tail, else the X-LIC-LOCATION of the file's
// VTIMEZONE, else that VTIMEZONE's own observances), and values without either as floating wall times.
#pragma once

#include "calendar/CalendarRecords.h"
#include "calendar/ICalendarParser.h"

#include <map>
#include <string>

namespace date
{
class time_zone;
}

namespace velquin
{

class ICalZoneResolver
{
public:
    // Takes the definition of a VTIMEZONE component; a later one of the same TZID replaces it.
    void AddDefinition(const ICalComponent& vtimezone);

    // The time of a date or date-time property (DTSTART, DTEND, RECURRENCE-ID, an EXDATE value...).
    // value is one value of the property (a list property has several). False, with the reason in
    // problem, when the value is no date; a TZID that cannot be resolved gives a floating time and a
    // problem text, and true.
    bool TimeOf(const ICalProperty& property, const std::string& value, CalendarTime& out,
                std::string& problem);

    // The definition the file gave for the TZID, or null.
    const ICalTimeZone* Definition(const std::string& tzid) const;

private:
    struct Observance
    {
        int64_t nStartLocal = 0; // the onset as a wall time, seconds as if UTC
        int32_t nOffsetTo = 0;   // seconds east of UTC from the onset on
        int32_t nOffsetFrom = 0;
        int nMonth = 0;   // a yearly rule's BYMONTH; 0 without a rule
        int nOrdinal = 0; // a yearly rule's BYDAY ordinal (-1 the last); 0 on the onset's day of the month
        int nWeekday = 0; // 0 Sunday .. 6 Saturday
        int64_t nUntil = INT64_MAX;
        std::vector<int64_t> arrDates; // RDATE onsets, wall seconds
    };
    struct ZoneDefinition
    {
        ICalTimeZone zone;
        std::vector<Observance> arrObservances;
    };
    // The database zone a TZID stands for, found once per TZID: its Olson name as the file gave it (a
    // link keeps its own name) and the zone; empty and null when none is known.
    struct KnownZone
    {
        std::string strName;
        const date::time_zone* pZone = nullptr;
    };
    KnownZone OlsonZone(const std::string& tzid);
    // Seconds east of UTC at a wall time of a defined zone; false without a usable observance.
    bool DefinedOffset(const ZoneDefinition& definition, int64_t wallSeconds, int32_t& offset) const;

    std::map<std::string, ZoneDefinition> m_definitions;
    std::map<std::string, KnownZone> m_olson; // TZID to its database zone, as resolved
};

// Wall seconds (as if UTC) of a calendar date and time; false when the fields form no date.
bool WallSeconds(int year, int month, int day, int hour, int minute, int second, int64_t& out);

// "20240105" or "20240105T093000" with an optional "Z": the fields and whether it is a date alone.
// False when the text is neither form or the fields form no date or time.
bool ParseICalDateTime(const std::string& value, int64_t& wallSeconds, bool& dateOnly, bool& utc);

} // namespace velquin
