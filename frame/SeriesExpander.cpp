// Occurrences of recurring calendar items.
#include "frame/SeriesExpander.h"

#include "frame/PlannerDays.h"

#define USE_OS_TZDB 1
#include <date/tz.h>
#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace velquin
{
namespace
{

constexpr int64_t kSecondsPerDay = 86400;
// Days from the planner's zero day (1899-12-30) to 1970-01-01.
constexpr int64_t kEpochDay = 25569;

// Seconds since 1970 of a libical time's fields, as if they were UTC, whatever zone it names.
int64_t WallOf(const icaltimetype& t)
{
    const date::sys_days day = date::year{t.year} / t.month / t.day;
    const int64_t seconds = t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second;
    return int64_t{day.time_since_epoch().count()} * kSecondsPerDay + seconds;
}

// A floating libical time of wall seconds: the date alone for an all-day series.
icaltimetype IcalOfWall(int64_t wall, bool dateOnly)
{
    const int64_t days = FloorDiv(wall, kSecondsPerDay);
    const int64_t rest = wall - days * kSecondsPerDay;
    const date::year_month_day ymd{date::sys_days{date::days{days}}};
    icaltimetype t = icaltime_null_time();
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    t.is_date = dateOnly ? 1 : 0;
    if (!dateOnly)
    {
        t.hour = int(rest / 3600);
        t.minute = int(rest % 3600 / 60);
        t.second = int(rest % 60);
    }
    return t;
}

// The planner's minute of a wall time of the machine's clock.
int64_t LocalMinuteOfWall(int64_t wall)
{
    return FloorDiv(wall, 60) + kEpochDay * kMinutesPerDay;
}

// The series' rule with the end an expander knows, on the series' clock (an UNTIL given in UTC, a
// resolved COUNT, an end the iterator met).
icalrecurrencetype RuleOf(const CalendarSeries& series, int64_t lastWall)
{
    icalrecurrencetype rule = icalrecurrencetype_from_string(series.strRule.c_str());
    rule.until = lastWall == INT64_MAX ? icaltime_null_time() : IcalOfWall(lastWall, series.bAllDay);
    return rule;
}

} // namespace

SeriesExpander::SeriesExpander(std::shared_ptr<const CalendarSeries> pSeries)
    : m_pSeries(std::move(pSeries)), m_series(*m_pSeries), m_nLastWall(INT64_MAX)
{
}

bool SeriesExpander::Valid()
{
    Prepare();
    return m_state == State::Valid;
}

void SeriesExpander::Prepare()
{
    if (m_state != State::Unread)
        return;
    m_state = State::Invalid;
    const CalendarSeries& series = m_series;
    if (series.strZone == "UTC")
        m_bUtc = true;
    else if (!series.strZone.empty())
    {
        try
        {
            m_pZone = date::locate_zone(series.strZone);
        }
        catch (const std::exception&)
        {
            // The loader found the zone in the same database; should it be gone, the machine's clock
            // is the nearest there is.
        }
    }
    for (const OleDate& date : series.arrExceptions)
        if (date.IsValid())
        {
            const int64_t minute = MinutesOf(date);
            m_exceptions.push_back(series.bAllDay ? DayOfMinute(minute) * kMinutesPerDay : minute);
        }
    std::sort(m_exceptions.begin(), m_exceptions.end());
    const icalrecurrencetype rule = icalrecurrencetype_from_string(series.strRule.c_str());
    if (rule.freq == ICAL_NO_RECURRENCE)
        return;
    // libical refuses some rules only when it builds an iterator (BYMONTH=2;BYMONTHDAY=30).
    icalrecur_iterator* probe = icalrecur_iterator_new(rule, IcalOfWall(series.nStartWall, series.bAllDay));
    if (!probe)
        return;
    icalrecur_iterator_free(probe);
    m_state = State::Valid;
    m_bHasCount = rule.count > 0;
    if (!icaltime_is_null_time(rule.until))
    {
        int64_t until = WallOf(rule.until);
        if (icaltime_is_utc(rule.until))
            until = WallOfInstant(until);
        else if (rule.until.is_date && !series.bAllDay)
            until += kSecondsPerDay - 1; // a date ends a timed series after the whole of that day
        m_nLastWall = until;
    }
}

int64_t SeriesExpander::WallOfInstant(int64_t instant) const
{
    if (m_bUtc)
        return instant;
    if (m_pZone)
    {
        const auto local = m_pZone->to_local(date::sys_seconds{std::chrono::seconds{instant}});
        return int64_t{local.time_since_epoch().count()};
    }
    const std::time_t t = std::time_t(instant);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return instant;
    return int64_t{timegm(&tm)};
}

int64_t SeriesExpander::InstantOfWall(int64_t wall) const
{
    if (m_bUtc || !m_pZone)
        return wall;
    // A wall time that a change skips takes the offset before the change, and one that a change repeats
    // its first reading (RFC 5545 section 3.3.5).
    const date::local_info info = m_pZone->get_info(date::local_seconds{std::chrono::seconds{wall}});
    return wall - int64_t{info.first.offset.count()};
}

int64_t SeriesExpander::WallOfLocalDay(int64_t day) const
{
    const int64_t wall = (day - kEpochDay) * kSecondsPerDay;
    if (!m_bUtc && !m_pZone)
        return wall;
    return WallOfInstant(int64_t{DateOfDay(day).ToTimeT()});
}

AppointmentSpan SeriesExpander::SpanOfWall(int64_t wall) const
{
    if (!m_bUtc && !m_pZone)
        return {LocalMinuteOfWall(wall), LocalMinuteOfWall(wall + m_series.nDuration)};
    const int64_t instant = InstantOfWall(wall);
    return {MinutesOf(OleDate::FromTimeT(std::time_t(instant))),
            MinutesOf(OleDate::FromTimeT(std::time_t(instant + m_series.nDuration)))};
}

bool SeriesExpander::IsException(int64_t startMinute) const
{
    const int64_t key = m_series.bAllDay ? DayOfMinute(startMinute) * kMinutesPerDay : startMinute;
    return std::binary_search(m_exceptions.begin(), m_exceptions.end(), key);
}

void SeriesExpander::ResolveCount()
{
    m_bHasCount = false;
    icalrecurrencetype rule = RuleOf(m_series, m_nLastWall);
    const int count = rule.count;
    // The walk counts by itself: libical leaves out a start that does not match the rule, which RFC 5545
    // (section 3.3.10, COUNT) counts as the first occurrence all the same.
    rule.count = 0;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, IcalOfWall(m_series.nStartWall, m_series.bAllDay));
    int64_t last = m_series.nStartWall;
    for (int left = count - 1, steps = 0; it && left > 0; ++steps)
    {
        if (steps == kMaxSteps)
        {
            m_bCut = true;
            break;
        }
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        const int64_t wall = WallOf(t);
        if (wall == m_series.nStartWall)
            continue;
        last = wall;
        --left;
    }
    if (it)
        icalrecur_iterator_free(it);
    m_nLastWall = std::min(m_nLastWall, last);
}

void SeriesExpander::Expand(int64_t firstDay, int64_t lastDay, std::vector<AppointmentSpan>& out)
{
    Prepare();
    if (m_state == State::Invalid)
    {
        // A rule that cannot be used: the item is shown once, at its start, as a single one would be.
        m_nLastWall = m_series.nStartWall;
    }
    else if (m_bHasCount)
        ResolveCount();
    // The shown days on the series' clock, from the start of an occurrence that would reach into them;
    // the exact test is made on the machine's clock.
    const int64_t start = m_series.nStartWall;
    const int64_t fromWall = WallOfLocalDay(firstDay) - std::max<int64_t>(0, m_series.nDuration);
    const int64_t toWall = WallOfLocalDay(lastDay + 1);
    if (start >= toWall || fromWall > m_nLastWall)
        return;
    const int64_t untilMinute = (lastDay + 1) * kMinutesPerDay;
    const auto take = [&](int64_t wall)
    {
        const AppointmentSpan span = SpanOfWall(wall);
        if (span.start < untilMinute && span.LastDay() >= firstDay && !IsException(span.start))
            out.push_back(span);
    };
    // The series' start is its first occurrence, whether or not it matches the rule.
    if (start >= fromWall)
        take(start);
    if (m_state == State::Invalid)
        return;

    icalrecurrencetype rule = RuleOf(m_series, m_nLastWall);
    rule.count = 0; // resolved into the end above
    icalrecur_iterator* it = icalrecur_iterator_new(rule, IcalOfWall(start, m_series.bAllDay));
    if (!it)
        return;
    int64_t lastSeen = start;
    if (fromWall > start)
    {
        // An all-day series starts from the date: a date-time start would skip that day's occurrence.
        const int64_t jump =
            m_series.bAllDay ? FloorDiv(fromWall, kSecondsPerDay) * kSecondsPerDay : fromWall;
        if (icalrecur_iterator_set_start(it, IcalOfWall(jump, m_series.bAllDay)))
            lastSeen = jump - 1;
    }
    for (int steps = 0;; ++steps)
    {
        if (steps == kMaxSteps)
        {
            m_bCut = true;
            break;
        }
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
        {
            m_nLastWall = std::min(m_nLastWall, lastSeen);
            break;
        }
        const int64_t wall = WallOf(t);
        if (wall > m_nLastWall || wall >= toWall)
            break;
        lastSeen = std::max(lastSeen, wall);
        if (wall != start && wall >= fromWall)
            take(wall);
    }
    icalrecur_iterator_free(it);
}

} // namespace velquin
