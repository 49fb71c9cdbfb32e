// Holds a running job at its next step while the user is asked whether to stop it, so that the question is
// answered about the job as it stands: nothing more is written meanwhile, and the job cannot end and report
// itself done behind the question.
#pragma once

#include <condition_variable>
#include <mutex>

namespace velquin
{

class JobPause
{
public:
    // From the window: the job's steps wait from now on, until Resume.
    void Pause();
    void Resume();
    bool IsPaused() const;
    // From the job, between its steps: returns at once unless the window paused the job, else when it
    // resumes it.
    void WaitWhilePaused() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_resumed;
    bool m_bPaused = false;
};

} // namespace velquin
