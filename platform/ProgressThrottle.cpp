// Answers whether a progress report is due: the first at once, then at most one each interval.
#include "platform/ProgressThrottle.h"

namespace velquin
{

bool ProgressThrottle::Due()
{
    const Clock::time_point now = m_now();
    if (m_bReported && now - m_tLast < kInterval)
        return false;
    m_bReported = true;
    m_tLast = now;
    return true;
}

} // namespace velquin
