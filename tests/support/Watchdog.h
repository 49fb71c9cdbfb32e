// Ends a window test's program with a report when a test does not finish in time, instead of letting
// the run hang until ctest's own limit: it names the test, the step it waited for and what the UI thread
// last showed (the modal dialogs that were up, and how long ago it last answered).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace velquin::test
{

class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread(
              [this, limit]
              {
                  std::unique_lock lock(m_mutex);
                  if (!m_cv.wait_for(lock, limit, [this] { return m_bDone; }))
                      Fail("the test did not end within " + std::to_string(limit.count()) + " s");
              })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bDone = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // What the test waits for now; the report names it.
    static void Step(const std::string& text)
    {
        std::lock_guard lock(Shared().mutex);
        Shared().step = text;
    }
    // What the UI thread shows now (called from the UI thread, in whichever loop runs).
    static void Seen(const std::string& state)
    {
        std::lock_guard lock(Shared().mutex);
        Shared().seen = state;
        Shared().seenAt = std::chrono::steady_clock::now();
    }
    // Reports and ends the program: a stuck window cannot be unwound from another thread.
    [[noreturn]] static void Fail(const std::string& why)
    {
        std::string step, seen;
        long long ago = -1;
        {
            std::lock_guard lock(Shared().mutex);
            step = Shared().step;
            seen = Shared().seen;
            if (Shared().seenAt.time_since_epoch().count() != 0)
                ago = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            Shared().seenAt)
                          .count();
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr,
                     "WATCHDOG: %s\n  test: %s.%s\n  step: %s\n  UI thread last answered %lld ms ago, "
                     "showing: %s\n",
                     why.c_str(), test ? test->test_suite_name() : "?", test ? test->name() : "?",
                     step.empty() ? "(none named)" : step.c_str(), ago, seen.empty() ? "?" : seen.c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }

private:
    struct State
    {
        std::mutex mutex;
        std::string step, seen;
        std::chrono::steady_clock::time_point seenAt;
    };
    static State& Shared()
    {
        static State state;
        return state;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    std::thread m_thread;
};

} // namespace velquin::test
