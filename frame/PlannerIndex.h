// The appointments of the loaded calendar folder, sorted by start, so that the planner finds those of
// the days it shows by a binary search: a folder of hundreds of thousands of items costs the drawing
// and the hit-testing only what lies on the screen. Filling keeps only a small entry per record; the
// appointment itself (texts, icons) is built the first time a query reaches it, because touching the
// memory of a whole folder's appointments was most of the time the view took to fill.
//
// A recurring item is one entry that a query expands (SeriesExpander) into the occurrences that fall
// on the days asked for; a changed occurrence is an item of its own, and its series leaves out the
// start it replaces.
//
// Invariants:
//  1. m_short holds the entries of appointments that cover at most kShortSpanDays days, sorted by
//     start, equal starts in the folder's order; m_long holds the longer ones, in the same order;
//     m_series the recurring items, in the folder's order.
//  2. A record without a start date has no place on the time axis: it is counted in Unplaced(), never
//     dropped silently.
//  3. A single appointment, once built, stays at its address until the next Build or Clear. The
//     occurrences of series belong to the answer for the days asked (an OccurrenceSet): the index keeps
//     its last few answers, and whoever keeps the pointers of an answer (a planner geometry) keeps the
//     answer too, so memory follows the days shown, not every day ever shown.
#pragma once

#include "frame/CAppointment.h"
#include "frame/SeriesExpander.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace velquin
{

class PlannerIndex
{
public:
    static constexpr int64_t kShortSpanDays = 31;

    // Builds one appointment per record with a start date; null entries are skipped.
    void Build(const std::vector<std::unique_ptr<CalendarItem>>& items);
    void Clear();

    // Records placed on the time axis (a series counts once).
    size_t Count() const { return m_short.size() + m_long.size() + m_series.size(); }
    size_t Unplaced() const { return m_nUnplaced; }
    // Series of which some occurrences could not be shown (SeriesExpander's bounds).
    size_t CutSeries() const;

    // The occurrences of the series on some days, owned together.
    struct OccurrenceSet
    {
        int64_t firstDay = 0, lastDay = 0;
        std::vector<std::unique_ptr<CAppointment>> built;
        std::vector<const CAppointment*> sorted; // by start
    };

    // The appointments that cover at least one day of firstDay..lastDay, in start order, the
    // occurrences of recurring items included. The occurrences stay valid while keep (when given) or
    // the index's own cache holds their set.
    void Query(int64_t firstDay, int64_t lastDay, std::vector<const CAppointment*>& out,
               std::shared_ptr<const OccurrenceSet>* keep = nullptr) const;
    // Sorted start days of the single appointments, each once.
    const std::vector<int64_t>& MarkedDays() const { return m_markedDays; }
    // The days of firstDay..lastDay on which an appointment or an occurrence starts, sorted, each once:
    // the days the month calendar marks.
    std::vector<int64_t> MarkedDaysIn(int64_t firstDay, int64_t lastDay) const;
    bool IsMarked(int64_t day) const;

private:
    struct Entry
    {
        int64_t start = 0;
        int64_t lastDay = 0;
        const CalendarItem* item = nullptr;
        size_t slot = 0; // the entry's place in m_built, also its place in the folder
    };
    struct Series
    {
        const CalendarItem* item = nullptr;
        std::unique_ptr<SeriesExpander> expander; // keeps what it learnt of the rule between queries
    };
    // The entry's appointment, built on first use. Queries run on the window's thread only.
    const CAppointment& AppointmentOf(const Entry& entry) const;
    // The occurrences of every series on the days asked for. The last answers are kept: the planner
    // asks for the same days on every repaint, and the month calendar for its own.
    std::shared_ptr<const OccurrenceSet> Occurrences(int64_t firstDay, int64_t lastDay) const;
    static constexpr size_t kKeptAnswers = 3;

    std::vector<Entry> m_short;
    std::vector<Entry> m_long;
    std::vector<Series> m_series;
    mutable std::vector<std::unique_ptr<CAppointment>> m_built;
    mutable std::vector<std::shared_ptr<const OccurrenceSet>> m_answers; // the newest last
    std::vector<int64_t> m_markedDays;
    size_t m_nUnplaced = 0;
};

// The date the planner opens on: the earliest start among the records that have one; today (now) when
// none has.
OleDate FirstPlannerDate(const std::vector<std::unique_ptr<CalendarItem>>& items, const OleDate& now);

} // namespace velquin
