// The progress sink of readers and savers: the one throttle's rule, and the run's last item always.
#include "platform/ProgressSink.h"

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

Clock::time_point g_now = Clock::time_point{} + std::chrono::hours(1);
Clock::time_point FakeNow()
{
    return g_now;
}

// A run's first item is shown at once and its last always; between them one item per 100 ms, so a fast
// run of many items does not flood the window and a slow one (each item waiting on a download) shows
// every item; steps past the end of a run (its total too small or not known) go by the throttle alone;
// a new run starts over.
TEST(ProgressSink, ReportsAtMostTenTimesASecondAndTheRunsEnd)
{
    const struct
    {
        size_t total, steps;
        Clock::duration spacing;
        size_t reports;
    } cases[] = {
        {1, 1, microseconds(1), 1},
        {3, 3, microseconds(1), 2},
        {250000, 250000, microseconds(4), 11},
        {1000, 1000, milliseconds(250), 1000},
        {1000, 10, milliseconds(30), 3},
        {0, 1000, microseconds(400), 4},
        {2, 4, milliseconds(100), 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.total) + " items, " + std::to_string(c.steps) + " steps");
        std::vector<std::string> reported;
        ProgressSink sink([&](const std::string& item) { reported.push_back(item); }, &FakeNow);
        sink.Begin(c.total);
        for (size_t i = 0; i < c.steps; ++i, g_now += c.spacing)
            sink.Step("item " + std::to_string(i));
        EXPECT_EQ(reported.size(), c.reports);
        EXPECT_EQ(sink.Reports(), c.reports);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), "item 0");
        if (c.steps == c.total)
            EXPECT_EQ(reported.back(), "item " + std::to_string(c.steps - 1));
    }

    ProgressSink silent(ProgressSink::Report(), &FakeNow);
    silent.Begin(1000);
    silent.Step("a");
    EXPECT_EQ(silent.Reports(), 1u) << "a sink without a report counts all the same";
    silent.Begin(1000);
    for (int i = 0; i < 10; ++i)
        silent.Step("b");
    EXPECT_EQ(silent.Reports(), 2u) << "a new run's first item is shown at once";
}

} // namespace
} // namespace velquin
