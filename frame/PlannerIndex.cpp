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
    m_markedDays.clear();
    m_nUnplaced = 0;
}

void PlannerIndex::Build(const std::vector<std::unique_ptr<CalendarItem>>& items)
{
    Clear();
    m_short.reserve(items.size());
    for (const auto& item : items)
    {
        if (!item)
            continue;
        if (!IsShownDate(item->dtStart))
        {
            ++m_nUnplaced;
            continue;
        }
        CAppointment appointment = MakeAppointment(*item);
        const int64_t span = appointment.LastDay() - DayOfMinute(appointment.Start());
        (span <= kShortSpanDays ? m_short : m_long).push_back(std::move(appointment));
    }
    const auto byStart = [](const CAppointment& a, const CAppointment& b) { return a.Start() < b.Start(); };
    std::stable_sort(m_short.begin(), m_short.end(), byStart);
    std::stable_sort(m_long.begin(), m_long.end(), byStart);
    m_markedDays.reserve(Count());
    for (const auto* list : {&m_short, &m_long})
        for (const CAppointment& a : *list)
            m_markedDays.push_back(DayOfMinute(a.Start()));
    std::sort(m_markedDays.begin(), m_markedDays.end());
    m_markedDays.erase(std::unique(m_markedDays.begin(), m_markedDays.end()), m_markedDays.end());
}

void PlannerIndex::Query(int64_t firstDay, int64_t lastDay, std::vector<const CAppointment*>& out) const
{
    out.clear();
    // A short appointment that reaches firstDay started at most kShortSpanDays before it.
    const int64_t from = (firstDay - kShortSpanDays) * kMinutesPerDay;
    auto it = std::lower_bound(m_short.begin(), m_short.end(), from,
                               [](const CAppointment& a, int64_t minute) { return a.Start() < minute; });
    const int64_t until = (lastDay + 1) * kMinutesPerDay;
    for (; it != m_short.end() && it->Start() < until; ++it)
        if (it->LastDay() >= firstDay)
            out.push_back(&*it);
    const size_t shortCount = out.size();
    for (const CAppointment& a : m_long)
    {
        if (a.Start() >= until)
            break;
        if (a.LastDay() >= firstDay)
            out.push_back(&a);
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
