// The planner's sorted appointments.
#include "frame/PlannerIndex.h"

#include "frame/PlannerDays.h"
#include "records/ShownDate.h"

#include <algorithm>

namespace velquin
{

void PlannerIndex::Clear()
{
    // m_built and m_answers hold appointments made from the previous items, so they are emptied
    // along with the lists.
    m_short.clear();
    m_long.clear();
    m_series.clear();
    m_built.clear();
    m_answers.clear();
    m_markedDays.clear();
    m_nUnplaced = 0;
}

void PlannerIndex::Build(const std::vector<std::unique_ptr<CalendarItem>>& items)
{
    // Every Build starts from empty, so building twice never doubles the entries.
    Clear();
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const auto& item : items)
    {
        if (!item)
            continue;
        // A record that IsShownDate rejects only raises the Unplaced count and enters no list.
        if (!IsShownDate(item->dtStart))
        {
            ++m_nUnplaced;
            continue;
        }
        if (item->pSeries)
        {
            // The series test comes before SpanOf, so a recurring item never reaches m_short or
            // m_long; its occurrences are made per query by its expander.
            m_series.push_back({item.get(), std::make_unique<SeriesExpander>(item->pSeries)});
            continue;
        }
        const AppointmentSpan span = SpanOf(*item);
        // slot is the entry's index among the placed single records, taken before the push; it
        // keys m_built and breaks ties between equal starts.
        entries.push_back({span.start, span.LastDay(), item.get(), entries.size()});
    }
    // Equal starts are ordered by slot, which keeps the folder's order; std::sort alone would not
    // keep it.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              { return a.start != b.start ? a.start < b.start : a.slot < b.slot; });
    // One empty slot per entry, filled by AppointmentOf on first use; its size does not change
    // until the next Clear or Build.
    m_built.resize(entries.size());
    m_markedDays.reserve(entries.size());
    // An entry whose last day is at most kShortSpanDays after its start day is short: starting day
    // 100, ending day 131 is short, ending day 132 is long. Both lists are filled in sorted order,
    // so each stays sorted.
    for (const Entry& entry : entries)
    {
        (entry.lastDay - DayOfMinute(entry.start) <= kShortSpanDays ? m_short : m_long).push_back(entry);
        // Sorted by start, so a day repeats only next to itself.
        const int64_t day = DayOfMinute(entry.start);
        if (m_markedDays.empty() || m_markedDays.back() != day)
            m_markedDays.push_back(day);
    }
}

size_t PlannerIndex::CutSeries() const
{
    return static_cast<size_t>(
        std::count_if(m_series.begin(), m_series.end(), [](const Series& s) { return s.expander->Cut(); }));
}

const CAppointment& PlannerIndex::AppointmentOf(const Entry& entry) const
{
    // A reference into the mutable m_built, so this const method can cache the appointment it
    // builds for every later query.
    std::unique_ptr<CAppointment>& built = m_built[entry.slot];
    if (!built)
        built = std::make_unique<CAppointment>(MakeAppointment(*entry.item));
    return *built;
}

std::shared_ptr<const PlannerIndex::OccurrenceSet> PlannerIndex::Occurrences(int64_t firstDay,
                                                                             int64_t lastDay) const
{
    // A linear scan over at most kKeptAnswers sets; a hit moves to the back, so the front always
    // holds the least recently used answer.
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it)
        if ((*it)->firstDay == firstDay && (*it)->lastDay == lastDay)
        {
            std::shared_ptr<const OccurrenceSet> answer = *it;
            m_answers.erase(it);
            m_answers.push_back(answer);
            return answer;
        }
    // On a miss every series is expanded over the days and the occurrences are stable-sorted by
    // start, so equal starts keep series order.
    auto answer = std::make_shared<OccurrenceSet>();
    answer->firstDay = firstDay;
    answer->lastDay = lastDay;
    std::vector<AppointmentSpan> spans;
    for (const Series& series : m_series)
    {
        spans.clear();
        series.expander->Expand(firstDay, lastDay, spans);
        for (const AppointmentSpan& span : spans)
        {
            answer->built.push_back(std::make_unique<CAppointment>(MakeAppointment(*series.item, span)));
            answer->sorted.push_back(answer->built.back().get());
        }
    }
    std::stable_sort(answer->sorted.begin(), answer->sorted.end(),
                     [](const CAppointment* a, const CAppointment* b) { return a->Start() < b->Start(); });
    // The oldest answer is dropped when the cache is full; a caller that kept it through keep
    // still holds its appointments by the shared_ptr.
    if (m_answers.size() == kKeptAnswers)
        m_answers.erase(m_answers.begin());
    m_answers.push_back(answer);
    return answer;
}

void PlannerIndex::Query(int64_t firstDay, int64_t lastDay, std::vector<const CAppointment*>& out,
                         std::shared_ptr<const OccurrenceSet>* keep) const
{
    out.clear();
    // A short appointment that reaches firstDay started at most kShortSpanDays before it.
    const int64_t from = (firstDay - kShortSpanDays) * kMinutesPerDay;
    auto it = std::lower_bound(m_short.begin(), m_short.end(), from,
                               [](const Entry& e, int64_t minute) { return e.start < minute; });
    // Entries starting at or after midnight following lastDay cannot cover the range.
    const int64_t until = (lastDay + 1) * kMinutesPerDay;
    // The window also holds short entries that ended before firstDay; the lastDay check skips
    // them.
    for (; it != m_short.end() && it->start < until; ++it)
        if (it->lastDay >= firstDay)
            out.push_back(&AppointmentOf(*it));
    const auto byStart = [](const CAppointment* a, const CAppointment* b) { return a->Start() < b->Start(); };
    const size_t shortCount = out.size();
    // Long entries have no bound on their span, so m_long is scanned from its beginning and stops
    // at the first start past the range.
    for (const Entry& e : m_long)
    {
        if (e.start >= until)
            break;
        if (e.lastDay >= firstDay)
            out.push_back(&AppointmentOf(e));
    }
    // Both runs are sorted by start, so one stable merge orders them, short entries first on equal
    // starts.
    std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(shortCount), out.end(),
                       byStart);
    if (m_series.empty())
        return;
    const size_t singleCount = out.size();
    // Occurrences are merged in after the single appointments; handing the set to keep lets the
    // caller's pointers outlive its eviction from m_answers.
    std::shared_ptr<const OccurrenceSet> occurrences = Occurrences(firstDay, lastDay);
    out.insert(out.end(), occurrences->sorted.begin(), occurrences->sorted.end());
    if (keep)
        *keep = std::move(occurrences);
    std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(singleCount), out.end(),
                       byStart);
}

std::vector<int64_t> PlannerIndex::MarkedDaysIn(int64_t firstDay, int64_t lastDay) const
{
    // Two binary searches on the sorted m_markedDays give the start days of single appointments in
    // the range.
    std::vector<int64_t> days(std::lower_bound(m_markedDays.begin(), m_markedDays.end(), firstDay),
                              std::upper_bound(m_markedDays.begin(), m_markedDays.end(), lastDay));
    if (m_series.empty())
        return days;
    for (const CAppointment* occurrence : Occurrences(firstDay, lastDay)->sorted)
    {
        const int64_t day = DayOfMinute(occurrence->Start());
        // An occurrence that covers the range but starts before it is left out, since only start
        // days are marked.
        if (day >= firstDay && day <= lastDay)
            days.push_back(day);
    }
    // Single and series days may repeat one another, so the merged list is sorted and duplicates
    // removed.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool PlannerIndex::IsMarked(int64_t day) const
{
    // The sorted single days answer most calls; only on a miss are the series expanded for that
    // one day, which takes a slot in the kept answers.
    if (std::binary_search(m_markedDays.begin(), m_markedDays.end(), day))
        return true;
    return !MarkedDaysIn(day, day).empty();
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
