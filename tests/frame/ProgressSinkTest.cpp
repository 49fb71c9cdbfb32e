// The progress sink of readers and savers: at most one report per whole percent of a run.
#include "records/ProgressSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin
{
namespace
{

// Every item of a short run is reported, a hundred of a long one, the run's last item always; steps past
// the end of a run (its total too small or not known) are each reported; a new run starts over.
TEST(ProgressSink, ReportsAtMostOncePerPercent)
{
    const struct
    {
        size_t total, steps, reports;
    } cases[] = {
        {1, 1, 1},     {3, 3, 3}, {100, 100, 100}, {101, 101, 100}, {1000, 1000, 100}, {250000, 250000, 100},
        {1000, 10, 1}, {0, 2, 2}, {2, 4, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.total) + " items, " + std::to_string(c.steps) + " steps");
        std::vector<std::string> reported;
        ProgressSink sink([&](const std::string& item) { reported.push_back(item); });
        sink.Begin(c.total);
        for (size_t i = 0; i < c.steps; ++i)
            sink.Step("item " + std::to_string(i));
        EXPECT_EQ(reported.size(), c.reports);
        EXPECT_EQ(sink.Reports(), c.reports);
        if (c.steps == c.total)
            EXPECT_EQ(reported.back(), "item " + std::to_string(c.steps - 1));
    }

    ProgressSink silent;
    silent.Begin(2);
    silent.Step("a");
    EXPECT_EQ(silent.Reports(), 1u) << "a sink without a report counts all the same";
    silent.Begin(1000);
    for (int i = 0; i < 10; ++i)
        silent.Step("b");
    EXPECT_EQ(silent.Reports(), 2u) << "a new run starts its percents over";
}

} // namespace
} // namespace velquin
