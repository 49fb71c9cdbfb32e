#include "records/ProgressSink.h"

namespace velquin
{

void ProgressSink::Step(const std::string& item)
{
    ++m_nDone;
    // A step past the run's end (a total that was not known, or too small) is a percent of its own.
    const bool report = m_nDone > m_nTotal || (m_nDone - 1) * 100 / m_nTotal != m_nDone * 100 / m_nTotal;
    if (!report)
        return;
    ++m_nReports;
    if (m_report)
        m_report(item);
}

} // namespace velquin
