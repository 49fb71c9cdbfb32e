// iCalendar times through the time-zone database or the file's own VTIMEZONE definitions.
#include "calendar/ICalZoneResolver.h"

#include "calendar/CalendarValues.h"
#include "platform/AsciiText.h"

// Set before the date library's tz header, this makes it read the operating system's installed
// zone database rather than a downloaded one.
#define USE_OS_TZDB 1
#include <date/tz.h>

#include <algorithm>
#include <chrono>

namespace velquin
{
namespace
{

// Wall seconds are counted as if UTC, so every day has exactly this many and days convert by plain
// multiplication.
constexpr int64_t kDay = 86400;

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian, any year).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    return date::sys_days{date::year{int(y)} / m / d}.time_since_epoch().count();
}

int DaysInMonth(int year, int month)
{
    // The last day of the month from the library's year_month_day_last, so leap years are handled:
    // 2024 and 2 give 29, 2023 and 2 give 28.
    return unsigned(
        date::year_month_day_last{date::year{year}, date::month_day_last{date::month(month)}}.day());
}

// "+0530", "-0400", "+000001" as seconds east of UTC; false when it does not read.
bool ParseOffset(std::string_view text, int32_t& out)
{
    text = TrimAsciiView(text);
    // Only "+HHMM" or "+HHMMSS" lengths pass; the loop reads digit pairs from index 1, two pairs
    // for five characters and three for seven. "-0400" gives (4 * 3600) * -1 = -14400.
    if (text.size() != 5 && text.size() != 7)
        return false;
    if (text[0] != '+' && text[0] != '-')
        return false;
    int parts[3] = {0, 0, 0};
    for (size_t i = 1, p = 0; i + 1 < text.size(); i += 2, ++p)
    {
        if (!IsAsciiDigit(text[i]) || !IsAsciiDigit(text[i + 1]))
            return false;
        parts[p] = (text[i] - '0') * 10 + (text[i + 1] - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    out = (parts[0] * 3600 + parts[1] * 60 + parts[2]) * (text[0] == '-' ? -1 : 1);
    return true;
}

const date::time_zone* FindZone(const std::string& name)
{
    // Empty or over-long names are refused before the lookup; locate_zone throws for a name the
    // database lacks, which becomes null here.
    if (name.empty() || name.size() > 128)
        return nullptr;
    try
    {
        return date::locate_zone(name);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

// The onset of a yearly observance rule in a year, wall seconds; false when the rule gives none.
bool YearlyOnset(int year, int month, int ordinal, int weekday, int64_t timeOfDay, int64_t& out)
{
    // The year bound keeps the civil-day arithmetic within the int range the date library takes.
    if (month < 1 || month > 12 || year < -30000 || year > 30000)
        return false;
    const int last = DaysInMonth(year, month);
    int day = 0;
    if (ordinal > 0)
    {
        // Weekday of the 1st, Sunday 0: the day count modulo 7 can be negative before 1970, hence
        // the added 7. March 2024 starts on a Friday (5), so the second Sunday is 1 + (0 - 5 + 7)
        // % 7 + 7 = 10.
        const int first = int((DaysFromCivil(year, month, 1) % 7 + 7 + 4) % 7); // 1970-01-01 was a Thursday
        day = 1 + (weekday - first + 7) % 7 + (ordinal - 1) * 7;
    }
    else
    {
        const int lastDay = int((DaysFromCivil(year, month, last) % 7 + 7 + 4) % 7);
        // Counting back from the month's last day: October 31, 2024 is a Thursday (4), so ordinal
        // -1 on Sunday gives 31 - 4 + 0 = 27.
        day = last - (lastDay - weekday + 7) % 7 + (ordinal + 1) * 7;
    }
    // A fifth weekday that the month does not have falls outside and yields no onset that year.
    if (day < 1 || day > last)
        return false;
    out = DaysFromCivil(year, month, day) * kDay + timeOfDay;
    return true;
}

} // namespace

bool WallSeconds(int year, int month, int day, int hour, int minute, int second, int64_t& out)
{
    // A leap second (60) is accepted and counted as second 59, so the result never spills into the
    // next minute.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    out = DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + std::min(second, 59);
    return true;
}

// Exactly eight digits is a date; otherwise a 'T' (either case) and six more digits must follow,
// and only one further character, 'Z' or 'z', is allowed. Anything between nine and fourteen
// characters fails.
bool ParseICalDateTime(const std::string& text, int64_t& wallSeconds, bool& dateOnly, bool& utc)
{
    const std::string_view value = TrimAsciiView(text);
    auto digits = [&](size_t from, size_t count, int& out)
    {
        out = 0;
        for (size_t i = from; i < from + count; ++i)
        {
            if (i >= value.size() || !IsAsciiDigit(value[i]))
                return false;
            out = out * 10 + (value[i] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(0, 4, y) || !digits(4, 2, mo) || !digits(6, 2, d))
        return false;
    dateOnly = value.size() == 8;
    utc = false;
    if (!dateOnly)
    {
        if (value.size() < 15 || (value[8] != 'T' && value[8] != 't') || !digits(9, 2, h) ||
            !digits(11, 2, mi) || !digits(13, 2, s))
            return false;
        utc = value.size() == 16 && (value[15] == 'Z' || value[15] == 'z');
        if (value.size() > 15 && !utc)
            return false;
    }
    return WallSeconds(y, mo, d, h, mi, s, wallSeconds);
}

void ICalZoneResolver::AddDefinition(const ICalComponent& vtimezone)
{
    // A VTIMEZONE without a TZID is not stored. Each STANDARD or DAYLIGHT child becomes one
    // observance.
    ZoneDefinition definition;
    if (const ICalProperty* id = vtimezone.First("TZID"))
        definition.zone.TzId = std::string(TrimAsciiView(id->strValue));
    if (definition.zone.TzId.empty())
        return;
    if (const ICalProperty* location = vtimezone.First("X-LIC-LOCATION"))
        definition.zone.Location = std::string(TrimAsciiView(location->strValue));
    for (const ICalComponent& part : vtimezone.arrChildren)
    {
        if (part.strName != "STANDARD" && part.strName != "DAYLIGHT")
            continue;
        auto text = [&](const char* name)
        {
            const ICalProperty* p = part.First(name);
            return p ? std::string(TrimAsciiView(p->strValue)) : std::string();
        };
        // The text form keeps the last observance's values, as written.
        definition.zone.OffsetFrom = text("TZOFFSETFROM");
        definition.zone.OffsetTo = text("TZOFFSETTO");
        definition.zone.Name = text("TZNAME");
        definition.zone.Start = text("DTSTART");
        Observance o;
        bool dateOnly = false, utc = false;
        // An observance whose TZOFFSETTO or DTSTART does not read is dropped, though its texts
        // have already overwritten the zone's text fields above.
        if (!ParseOffset(definition.zone.OffsetTo, o.nOffsetTo) ||
            !ParseICalDateTime(definition.zone.Start, o.nStartLocal, dateOnly, utc))
            continue;
        if (!ParseOffset(definition.zone.OffsetFrom, o.nOffsetFrom))
            o.nOffsetFrom = o.nOffsetTo;
        if (const ICalProperty* rule = part.First("RRULE"))
        {
            const std::string byMonth = ICalRuleValue(rule->strValue, "BYMONTH");
            const std::string byDay = ICalRuleValue(rule->strValue, "BYDAY");
            const std::string until = ICalRuleValue(rule->strValue, "UNTIL");
            // A BYMONTH list such as "3,10", or text that is no number, leaves no yearly rule (0).
            o.nMonth = byMonth.size() <= 2 ? std::atoi(byMonth.c_str()) : 0;
            if (byDay.size() >= 2 && byDay.size() <= 4)
            {
                static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
                const std::string day = UpperAscii(byDay.substr(byDay.size() - 2));
                o.nWeekday = int(std::find(kDays, kDays + 7, day) - kDays);
                o.nOrdinal = byDay.size() > 2 ? std::atoi(byDay.substr(0, byDay.size() - 2).c_str()) : 0;
                if (o.nWeekday == 7 || o.nOrdinal < -5 || o.nOrdinal > 5 || o.nOrdinal == 0)
                    o.nMonth = 0;
            }
            else
                o.nMonth = 0;
            int64_t untilSeconds = 0;
            // A UTC UNTIL is moved to wall seconds with the offset in force before the change:
            // 20061029T060000Z with TZOFFSETFROM -0400 becomes 02:00 wall.
            if (ParseICalDateTime(until, untilSeconds, dateOnly, utc))
                o.nUntil = untilSeconds + (utc ? o.nOffsetFrom : 0);
        }
        for (const ICalProperty& p : part.arrProperties)
            if (p.strName == "RDATE")
                for (const std::string& value : SplitICalList(p.strValue))
                {
                    int64_t seconds = 0;
                    // At most 1000 RDATE onsets per observance; UTC ones are shifted to wall time
                    // the same way.
                    if (o.arrDates.size() < 1000 && ParseICalDateTime(value, seconds, dateOnly, utc))
                        o.arrDates.push_back(seconds + (utc ? o.nOffsetFrom : 0));
                }
        definition.arrObservances.push_back(std::move(o));
    }
    // Drops a cached database lookup for this TZID so that the next lookup sees the new
    // definition's X-LIC-LOCATION.
    m_olson.erase(definition.zone.TzId);
    m_definitions[definition.zone.TzId] = std::move(definition);
}

const ICalTimeZone* ICalZoneResolver::Definition(const std::string& tzid) const
{
    const auto it = m_definitions.find(tzid);
    return it == m_definitions.end() ? nullptr : &it->second.zone;
}

ICalZoneResolver::KnownZone ICalZoneResolver::OlsonZone(const std::string& tzid)
{
    // Results are cached per TZID, failures included, so each id is searched once.
    if (const auto known = m_olson.find(tzid); known != m_olson.end())
        return known->second;
    KnownZone zone;
    auto take = [&](const std::string& name)
    {
        zone.pZone = FindZone(name);
        if (zone.pZone)
            zone.strName = name;
    };
    take(tzid);
    // A vendor's prefix ("/mozilla.org/20050126_1/", "/softwarestudio.org/Olson_20011030_5/") before
    // the Olson name: the longest tail after a "/" that the database knows.
    for (size_t slash = tzid.find('/'); !zone.pZone && slash != std::string::npos;
         slash = tzid.find('/', slash + 1))
        take(tzid.substr(slash + 1));
    if (!zone.pZone)
        if (const auto defined = m_definitions.find(tzid); defined != m_definitions.end())
            take(defined->second.zone.Location);
    // Past 10000 cached ids, further ids are looked up again on every call.
    if (m_olson.size() < 10000)
        m_olson[tzid] = zone;
    return zone;
}

bool ICalZoneResolver::DefinedOffset(const ZoneDefinition& definition, int64_t wall, int32_t& offset) const
{
    // The observance whose latest onset at or before the wall time is the latest of all.
    bool found = false;
    int64_t best = INT64_MIN;
    const Observance* earliest = nullptr;
    // Candidate onsets of an observance are its DTSTART, its RDATEs and, for a yearly rule, its
    // onset in the wall time's year and the year before; each must lie within DTSTART and UNTIL.
    // With equal onsets the observance met first keeps the offset.
    for (const Observance& o : definition.arrObservances)
    {
        if (!earliest || o.nStartLocal < earliest->nStartLocal)
            earliest = &o;
        auto consider = [&](int64_t onset)
        {
            if (onset <= wall && onset >= o.nStartLocal && onset <= o.nUntil && onset > best)
            {
                best = onset;
                offset = o.nOffsetTo;
                found = true;
            }
        };
        consider(o.nStartLocal);
        for (int64_t onset : o.arrDates)
            consider(onset);
        if (o.nMonth != 0)
        {
            // The rule's time of day comes from DTSTART, normalised so a pre-1970 start still
            // gives a value from 0 to kDay - 1.
            const int64_t timeOfDay = ((o.nStartLocal % kDay) + kDay) % kDay;
            const date::year_month_day ymd{date::sys_days{date::days{(wall - timeOfDay) / kDay}}};
            // The year before is needed for wall times early in a year: January 15 falls after
            // last October's change and before this March's.
            for (int year = int(ymd.year()) - 1; year <= int(ymd.year()); ++year)
            {
                int64_t onset = 0;
                if (YearlyOnset(year, o.nMonth, o.nOrdinal, o.nWeekday, timeOfDay, onset))
                    consider(onset);
            }
        }
    }
    // Before every onset the zone keeps the offset its first observance changes from.
    if (!found && earliest)
    {
        offset = earliest->nOffsetFrom;
        found = true;
    }
    return found;
}

bool ICalZoneResolver::TimeOf(const ICalProperty& property, const std::string& value, CalendarTime& out,
                              std::string& problem)
{
    int64_t wall = 0;
    bool dateOnly = false, utc = false;
    if (!ParseICalDateTime(value, wall, dateOnly, utc))
    {
        problem =
            property.strName + " \"" + std::string(TrimAsciiView(value).substr(0, 40)) + "\" is no date";
        return false;
    }
    out = CalendarTime();
    out.bSet = true;
    // VALUE=DATE makes a date-time an all-day date too; its time of day then stays in nMicros.
    out.bDate = dateOnly || EqualsAsciiNoCase(property.Param("VALUE"), "DATE");
    const std::string tzid(TrimAsciiView(property.Param("TZID")));
    // A date ignores any TZID; without "Z" and TZID the time is floating.
    if (out.bDate || (!utc && tzid.empty()))
    {
        out.nMicros = wall * 1000000; // a floating time or a date: a wall time counted as if UTC
        return true;
    }
    if (utc)
    {
        out.nMicros = wall * 1000000;
        out.strZone = "UTC";
        return true;
    }
    // A database zone stores the UTC instant with the zone's name, so the wall time can be
    // recovered later.
    const KnownZone olson = OlsonZone(tzid);
    if (olson.pZone)
    {
        try
        {
            const date::local_seconds local{std::chrono::seconds{wall}};
            // A wall time that a change skips or repeats takes its earlier reading.
            const auto instant = olson.pZone->to_sys(local, date::choose::earliest);
            out.nMicros = int64_t(instant.time_since_epoch().count()) * 1000000;
            out.strZone = olson.strName;
            return true;
        }
        catch (const std::exception&)
        {
        }
    }
    int32_t offset = 0;
    if (const auto defined = m_definitions.find(tzid);
        defined != m_definitions.end() && DefinedOffset(defined->second, wall, offset))
    {
        // The file's own observances give the offset, and the instant is stored as UTC: 09:30 wall
        // at -0500 (-18000) becomes 14:30 UTC.
        out.nMicros = (wall - offset) * 1000000;
        out.strZone = "UTC";
        return true;
    }
    // Unresolvable: kept floating, its zone left empty by the reset above, and still reported as
    // success.
    out.nMicros = wall * 1000000;
    problem = "time zone \"" + tzid.substr(0, 60) + "\" is unknown: " + property.strName + " kept as written";
    return true;
}

} // namespace velquin
