// The save's worker pipeline: results reach the writer in the order the mails were sent, whatever the
// number of workers and however long each takes; the bytes in flight stay within the budget (one bigger
// item going alone); a stop ends the deliveries after the item in hand; a work's failure reaches its
// item's delivery; each thread frees what it made.
#include "output/SavePipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velquin
{
namespace
{

// Work that takes a while that varies with the item, so that later items often finish first.
void Busy(size_t n)
{
    std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 500));
}

TEST(SavePipeline, DeliversInOrderWithinTheBudget)
{
    struct Case
    {
        unsigned workers;
        size_t budget;
        std::vector<size_t> sizes; // in-flight bytes of each item
    };
    std::vector<size_t> even(200, 10);
    std::vector<size_t> mixed;
    for (size_t i = 0; i < 200; ++i)
        mixed.push_back(i % 37 == 0 ? 1000 : 1 + i % 9); // every 37th bigger than the whole budget
    for (const Case& c :
         {Case{0, 100, even}, Case{1, 100, even}, Case{4, 100, even}, Case{8, 35, mixed}, Case{4, 1, mixed}})
    {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, budget " + std::to_string(c.budget));
        SavePipeline pipeline(c.workers, nullptr, c.budget);
        EXPECT_EQ(pipeline.WorkerCount(), c.workers);
        // Only an item past the whole budget goes alone, and only beside workers.
        EXPECT_FALSE(pipeline.GoesAlone(c.budget));
        EXPECT_EQ(pipeline.GoesAlone(c.budget + 1), c.workers > 0);
        std::vector<size_t> worked(c.sizes.size(), 0), delivered;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            pipeline.Submit(
                c.sizes[i],
                [&worked, i]
                {
                    Busy(i);
                    worked[i] = i + 1;
                },
                [&, i](std::exception_ptr error)
                {
                    EXPECT_FALSE(error);
                    EXPECT_EQ(worked[i], i + 1) << "delivered before its work was done";
                    delivered.push_back(i);
                });
        pipeline.Finish();
        ASSERT_EQ(delivered.size(), c.sizes.size());
        for (size_t i = 0; i < delivered.size(); ++i)
            EXPECT_EQ(delivered[i], i);
        size_t largest = 0;
        for (size_t size : c.sizes)
            largest = std::max(largest, size);
        EXPECT_LE(pipeline.PeakInFlightBytes(), std::max(c.budget, largest));
    }
}

// A stop seen at a delivery is the last delivery: the items after it are neither delivered nor counted,
// also those whose work had finished. Items whose work would start after the stop do not run.
TEST(SavePipeline, StopEndsDeliveriesAfterTheItemInHand)
{
    for (unsigned workers : {0u, 1u, 4u})
    {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::atomic<bool> stop{false};
        SavePipeline pipeline(workers, &stop, 1000);
        std::vector<size_t> delivered;
        for (size_t i = 0; i < 100 && !stop; ++i)
            pipeline.Submit(
                1, [i] { Busy(i); },
                [&, i](std::exception_ptr)
                {
                    delivered.push_back(i);
                    if (i == 10)
                        stop = true;
                });
        pipeline.Finish();
        ASSERT_FALSE(delivered.empty());
        EXPECT_EQ(delivered.back(), 10u);
        EXPECT_EQ(delivered.size(), 11u);
    }
}

TEST(SavePipeline, WorkFailureReachesItsDelivery)
{
    for (unsigned workers : {0u, 3u})
    {
        SavePipeline pipeline(workers, nullptr);
        std::vector<std::string> seen;
        for (int i = 0; i < 6; ++i)
            pipeline.Submit(
                1,
                [i]
                {
                    if (i % 2)
                        throw std::runtime_error("bad " + std::to_string(i));
                },
                [&seen](std::exception_ptr error)
                {
                    try
                    {
                        if (error)
                            std::rethrow_exception(error);
                        seen.push_back("ok");
                    }
                    catch (const std::exception& e)
                    {
                        seen.push_back(e.what());
                    }
                });
        pipeline.Finish();
        EXPECT_EQ(seen, (std::vector<std::string>{"ok", "bad 1", "ok", "bad 3", "ok", "bad 5"}));
    }
}

// The closures, made on the writer, are freed there; what an item holds (the work's results) is freed on
// a worker, all but what is still waiting when the save finishes. Either freed on the other thread took
// that thread's allocator lock for every mail.
TEST(SavePipeline, EachThreadFreesWhatItMade)
{
    struct Frees
    {
        std::mutex mutex;
        size_t nOnWriter = 0, nElsewhere = 0;
    };
    struct Tracker
    {
        explicit Tracker(Frees* frees) : pFrees(frees) {}
        ~Tracker()
        {
            std::lock_guard lock(pFrees->mutex);
            ++(std::this_thread::get_id() == writer ? pFrees->nOnWriter : pFrees->nElsewhere);
        }
        Frees* pFrees;
        std::thread::id writer = std::this_thread::get_id();
    };
    constexpr size_t kItems = 300, kBudget = 40;
    for (unsigned workers : {0u, 3u})
    {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        Frees closures, held;
        {
            SavePipeline pipeline(workers, nullptr, kBudget);
            for (size_t i = 0; i < kItems; ++i)
            {
                auto closure = std::make_shared<Tracker>(&closures);
                pipeline.Submit(
                    1, [closure, i] { Busy(i); }, [closure](std::exception_ptr) {},
                    std::make_shared<Tracker>(&held));
            }
            pipeline.Finish();
        }
        EXPECT_EQ(closures.nOnWriter, kItems);
        if (workers == 0)
            EXPECT_EQ(held.nOnWriter, kItems);
        else
        {
            EXPECT_LE(held.nOnWriter, kBudget);
            EXPECT_EQ(held.nOnWriter + held.nElsewhere, kItems);
        }
    }
}

} // namespace
} // namespace velquin
