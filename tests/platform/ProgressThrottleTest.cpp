// The one progress throttle of scans, loads and saves: neither a flood of reports on fast work nor a
// stall on slow work, whatever the count of items.
#include "platform/ProgressThrottle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin
{
namespace
{

using Clock = ProgressThrottle::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

Clock::time_point g_now;
Clock::time_point FakeNow()
{
    return g_now;
}

// Steps a fresh throttle count times, spacing apart; returns the times (from the first step) of the
// reports it let through.
std::vector<Clock::duration> ReportTimes(size_t count, Clock::duration spacing)
{
    g_now = Clock::time_point{} + std::chrono::hours(1);
    const Clock::time_point start = g_now;
    ProgressThrottle throttle(&FakeNow);
    std::vector<Clock::duration> times;
    for (size_t i = 0; i < count; ++i, g_now += spacing)
        if (throttle.Due())
            times.push_back(g_now - start);
    return times;
}

// Fast work is shown ten times a second, however many its items; slow work at every step; the first
// step at once; and no gap between two reports is longer than the interval and one step.
TEST(ProgressThrottle, NeitherFloodsNorStalls)
{
    const struct
    {
        const char* what;
        size_t count;
        Clock::duration spacing;
        size_t fewest, most;
    } cases[] = {
        {"250,000 items in a second", 250000, microseconds(4), 10, 10},
        {"a million items in a minute", 1000000, microseconds(60), 600, 600},
        {"1,000 items of 250 ms each", 1000, milliseconds(250), 1000, 1000},
        {"100 items of 100 ms each", 100, milliseconds(100), 100, 100},
        {"30 items of 40 ms each", 30, milliseconds(40), 10, 10},
        {"one item", 1, milliseconds(1), 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Clock::duration> times = ReportTimes(c.count, c.spacing);
        EXPECT_GE(times.size(), c.fewest) << "progress stalls";
        EXPECT_LE(times.size(), c.most) << "progress floods the window";
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(times.front(), Clock::duration::zero()) << "the first step is shown at once";
        for (size_t i = 1; i < times.size(); ++i)
        {
            EXPECT_GE(times[i] - times[i - 1], ProgressThrottle::kInterval);
            EXPECT_LT(times[i] - times[i - 1], ProgressThrottle::kInterval + c.spacing);
        }
    }
}

TEST(ProgressThrottle, RestartShowsTheNextStepAtOnce)
{
    g_now = Clock::time_point{} + std::chrono::hours(1);
    ProgressThrottle throttle(&FakeNow);
    EXPECT_TRUE(throttle.Due());
    g_now += milliseconds(1);
    EXPECT_FALSE(throttle.Due());
    throttle.Restart();
    EXPECT_TRUE(throttle.Due());
    EXPECT_FALSE(throttle.Due());
}

} // namespace
} // namespace velquin
