// How often long work tells the window how far it is: the first step at once, then at most once every
// 100 ms. A report waits on the window (a synchronous redraw), so one per item floods it on fast work;
// a report per percent of a run or per hundredth item stalls on slow work (a 1,000-event calendar whose
// events each wait on a download is shown every ten of them) and needs a count the work may not know.
// Ten reports a second is all the eye follows, whatever the work and its size. Every reader, scanner and
// saver that shows progress goes through this one rule.
#pragma once

#include <chrono>

namespace velquin
{

class ProgressThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();
    static constexpr std::chrono::milliseconds kInterval{100};

    // now: where the time is read (tests pass their own clock).
    explicit ProgressThrottle(Now now = &Clock::now) : m_now(now) {}

    // Whether a report is due now; when it is, it counts as made.
    bool Due();
    // The next step is due at once (a new run begins: its first item is shown).
    void Restart() { m_bReported = false; }

private:
    Now m_now;
    Clock::time_point m_tLast{};
    bool m_bReported = false;
};

} // namespace velquin
