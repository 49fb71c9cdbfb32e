// The pause of a running job.
#include "state/JobPause.h"

namespace velquin
{

// A mutex-guarded flag with a condition variable: the window sets and clears it, and job threads
// block in WaitWhilePaused until Resume clears it.
void JobPause::Pause()
{
    std::lock_guard lock(m_mutex);
    m_bPaused = true;
}

void JobPause::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_bPaused = false;
    }
    m_resumed.notify_all();
}

bool JobPause::IsPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_bPaused;
}

void JobPause::WaitWhilePaused() const
{
    std::unique_lock lock(m_mutex);
    m_resumed.wait(lock, [this] { return !m_bPaused; });
}

} // namespace velquin
