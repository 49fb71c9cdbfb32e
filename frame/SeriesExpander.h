// The occurrences of one recurring calendar item inside the days the planner shows, found by libical's
// recurrence iterator (RFC 5545 section 3.3.10: BYDAY with ordinals, BYSETPOS, WKST, UNTIL, COUNT...).
//
// The rule runs on the clock of the item's own zone, so a weekly meeting at 10:00 in New York stays at
// 10:00 there across daylight-saving changes; each occurrence is then placed on the machine's clock, as
// every time of the planner is. Floating times and all-day dates run on the machine's clock itself.
//
// Each expansion's work is bounded, whatever the rule says:
//  1. A rule without COUNT starts at the first shown day (icalrecur_iterator_set_start) and stops after
//     the last one, so a rule without end never loops and one that began decades ago costs no more than
//     a new one.
//  2. The occurrences of a rule with COUNT are counted from the series' start, so libical cannot start
//     such a rule in the middle. The first expansion walks it once from its start and keeps its last
//     occurrence as the end; from then on the rule runs as in 1. The walk takes at most kMaxSteps
//     occurrences: a count beyond that (a rule by the minute with a count of millions) is cut there,
//     its later occurrences are not shown, and Cut() says so.
//  3. One expansion makes at most kMaxSteps occurrences (a rule by the second over a shown month); the
//     rest of the shown days stay empty for that series, and Cut() says so.
//  4. When the iterator ends (a rule that ends before the shown days, or one that never matches such as
//     FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=31, which libical searches for centuries) the end is kept, so
//     the search is made once, not on every repaint.
#pragma once

#include "frame/CAppointment.h"
#include "records/CalendarItem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace date
{
class time_zone;
}

namespace velquin
{

class SeriesExpander
{
public:
    static constexpr int kMaxSteps = 100000;

    // Cheap: the rule is read on the first expansion, so that a folder of many series fills fast.
    explicit SeriesExpander(std::shared_ptr<const CalendarSeries> series);

    // The rule is one libical can expand. A series whose rule is not is shown once, at its start.
    bool Valid();
    // Occurrences were left out because a bound above was reached.
    bool Cut() const { return m_bCut; }

    // The spans (local minutes) of the occurrences that cover at least one day of firstDay..lastDay, in
    // start order; the starts the series takes out (EXDATE, changed occurrences) are left out.
    void Expand(int64_t firstDay, int64_t lastDay, std::vector<AppointmentSpan>& out);

private:
    enum class State
    {
        Unread,
        Valid,
        Invalid,
    };
    // Reads the rule, the zone and the exceptions, once.
    void Prepare();
    // Walks a COUNT rule from its start once and keeps its last occurrence (step 2).
    void ResolveCount();
    // The wall time of the series' clock at which a day of the machine's clock begins.
    int64_t WallOfLocalDay(int64_t day) const;
    // An instant as a wall time of the series' clock, and back.
    int64_t WallOfInstant(int64_t instant) const;
    int64_t InstantOfWall(int64_t wall) const;
    // The occurrence starting at a wall time of the series' clock, on the machine's clock.
    AppointmentSpan SpanOfWall(int64_t wall) const;
    bool IsException(int64_t startMinute) const;

    std::shared_ptr<const CalendarSeries> m_pSeries;
    const CalendarSeries& m_series;           // *m_pSeries
    const date::time_zone* m_pZone = nullptr; // null: UTC (m_bUtc) or the machine's clock
    bool m_bUtc = false;
    std::vector<int64_t> m_exceptions; // local minutes (all-day series: the first minute of the day)
    int64_t m_nLastWall;               // no occurrence starts later on the series' clock
    State m_state = State::Unread;
    bool m_bHasCount = false; // the rule counts, and the count is not resolved yet
    bool m_bCut = false;
};

} // namespace velquin
