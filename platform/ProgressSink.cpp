// Counts the items of a run and passes a report on when the throttle allows it or the item is the last.
#include "platform/ProgressSink.h"

namespace velquin
{

void ProgressSink::Step(const std::string& item)
{
    ++m_nDone;
    // The throttle is asked first, so that the last item's report counts as its latest.
    const bool due = m_throttle.Due();
    if (!due && m_nDone != m_nTotal)
        return;
    ++m_nReports;
    if (m_report)
        m_report(item);
}

} // namespace velquin
