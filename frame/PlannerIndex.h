// The appointments of the loaded calendar folder, sorted by start, so that the planner finds those of
// the days it shows by a binary search: a folder of hundreds of thousands of items costs the drawing
// and the hit-testing only what lies on the screen. Filling keeps only a small entry per record; the
// appointment itself (texts, icons) is built the first time a query reaches it, because touching the
// memory of a whole folder's appointments was most of the time the view took to fill.
//
// Invariants:
//  1. m_short holds the entries of appointments that cover at most kShortSpanDays days, sorted by
//     start, equal starts in the folder's order; m_long holds the longer ones, in the same order.
//  2. A record without a start date has no place on the time axis: it is counted in Unplaced(), never
//     dropped silently.
//  3. An entry's appointment, once built, stays at its address until the next Build or Clear, so the
//     pointers a query hands out stay valid across queries.
#pragma once

#include "frame/CAppointment.h"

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

    size_t Count() const { return m_short.size() + m_long.size(); }
    size_t Unplaced() const { return m_nUnplaced; }

    // The appointments that cover at least one day of firstDay..lastDay, in start order.
    void Query(int64_t firstDay, int64_t lastDay, std::vector<const CAppointment*>& out) const;
    // Sorted start days of the appointments, each once: the days the month calendar marks.
    const std::vector<int64_t>& MarkedDays() const { return m_markedDays; }
    bool IsMarked(int64_t day) const;

private:
    struct Entry
    {
        int64_t start = 0;
        int64_t lastDay = 0;
        const CalendarItem* item = nullptr;
        size_t slot = 0; // the entry's place in m_built, also its place in the folder
    };
    // The entry's appointment, built on first use. Queries run on the window's thread only.
    const CAppointment& AppointmentOf(const Entry& entry) const;

    std::vector<Entry> m_short;
    std::vector<Entry> m_long;
    mutable std::vector<std::unique_ptr<CAppointment>> m_built;
    std::vector<int64_t> m_markedDays;
    size_t m_nUnplaced = 0;
};

// The date the planner opens on: the earliest start among the records that have one; today (now) when
// none has.
OleDate FirstPlannerDate(const std::vector<std::unique_ptr<CalendarItem>>& items, const OleDate& now);

} // namespace velquin
