// The planner's sorted appointments.
#include "frame/PlannerIndex.h"

#include "frame/PlannerDays.h"

#include <algorithm>

namespace velquin
{

void PlannerIndex::Clear()
{
    m_short.clear();
    m_long.clear();
    m_built.clear();
    m_markedDays.clear();
    m_nUnplaced = 0;
}

void PlannerIndex::Build(const std::vector<std::unique_ptr<CalendarItem>>& items)
{
    Clear();
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const auto& item : items)
    {
        if (!item)
            continue;
        if (!IsShownDate(item->dtStart))
        {
            ++m_nUnplaced;
            continue;
        }
        const AppointmentSpan span = SpanOf(*item);
        entries.push_back({span.start, span.LastDay(), item.get(), entries.size()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              { return a.start != b.start ? a.start < b.start : a.slot < b.slot; });
    m_built.resize(entries.size());
    m_markedDays.reserve(entries.size());
    for (const Entry& entry : entries)
    {
        (entry.lastDay - DayOfMinute(entry.start) <= kShortSpanDays ? m_short : m_long).push_back(entry);
        // Sorted by start, so a day repeats only next to itself.
        const int64_t day = DayOfMinute(entry.start);
        if (m_markedDays.empty() || m_markedDays.back() != day)
            m_markedDays.push_back(day);
    }
}

const CAppointment& PlannerIndex::AppointmentOf(const Entry& entry) const
{
    std::unique_ptr<CAppointment>& built = m_built[entry.slot];
    if (!built)
        built = std::make_unique<CAppointment>(MakeAppointment(*entry.item));
    return *built;
}

void PlannerIndex::Query(int64_t firstDay, int64_t lastDay, std::vector<const CAppointment*>& out) const
{
    out.clear();
    // A short appointment that reaches firstDay started at most kShortSpanDays before it.
    const int64_t from = (firstDay - kShortSpanDays) * kMinutesPerDay;
    auto it = std::lower_bound(m_short.begin(), m_short.end(), from,
                               [](const Entry& e, int64_t minute) { return e.start < minute; });
    const int64_t until = (lastDay + 1) * kMinutesPerDay;
    for (; it != m_short.end() && it->start < until; ++it)
        if (it->lastDay >= firstDay)
            out.push_back(&AppointmentOf(*it));
    const size_t shortCount = out.size();
    for (const Entry& e : m_long)
    {
        if (e.start >= until)
            break;
        if (e.lastDay >= firstDay)
            out.push_back(&AppointmentOf(e));
    }
    std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(shortCount), out.end(),
                       [](const CAppointment* a, const CAppointment* b) { return a->Start() < b->Start(); });
}

bool PlannerIndex::IsMarked(int64_t day) const
{
    return std::binary_search(m_markedDays.begin(), m_markedDays.end(), day);
}

OleDate FirstPlannerDate(const std::vector<std::unique_ptr<CalendarItem>>& items, const OleDate& now)
{
    const CalendarItem* earliest = nullptr;
    for (const auto& item : items)
        if (item && IsShownDate(item->dtStart) && (!earliest || item->dtStart < earliest->dtStart))
            earliest = item.get();
    return earliest ? earliest->dtStart : now;
}

} // namespace velquin
