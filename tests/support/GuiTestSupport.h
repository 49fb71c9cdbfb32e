// What every test that drives the real window in-process shares: the program's start (a private home,
// the toolkit, the modal-dialog stack, the UI side of the dialog driver), waiting in a real event loop,
// answering the program's message boxes, and the main window of a test.
#pragma once

#include "app/CMainFrame.h"
#include "app/SingleLineStartStop.h"
#include "platform/TempFolders.h"
#include "support/ModalStack.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/timer.h>

namespace velquin::test
{

// Runs the UI thread's events in an event loop of its own until the condition holds or the time is up
// (ms < 0: no limit; the test's Watchdog ends a run that never gets there). A real loop rather than a
// yield: a dialog shown from a handler in here nests its loop inside this one, and this loop leaves
// only once such a dialog is closed.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    if (done())
        return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    wxGUIEventLoop loop;
    wxTimer timer;
    bool exiting = false;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   if (!exiting && (done() || (ms >= 0 && std::chrono::steady_clock::now() > end)))
                   {
                       exiting = true;
                       loop.ScheduleExit();
                   }
               });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    return done();
}

inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// The UI side of the calls a test's driver thread hands over (see DialogDriver). A timer drains them, as
// timers fire in whichever event loop runs, the innermost modal one included. Each call runs from a
// one-shot timer of its own: a call may open a modal dialog, and while it sits in that dialog's loop its
// own timer cannot fire again, but this one goes on ticking. Each tick also tells the Watchdog what the
// UI thread shows. One instance, made by RunWindowTests on the UI thread.
class UiCallQueue : public wxTimer
{
public:
    UiCallQueue()
    {
        Instance() = this;
        Start(10);
    }
    ~UiCallQueue() override
    {
        Stop();
        Instance() = nullptr;
    }
    static UiCallQueue*& Instance()
    {
        static UiCallQueue* queue = nullptr;
        return queue;
    }
    void Post(std::function<void()> call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    void Notify() override
    {
        Watchdog::Seen(ModalStack::Instance().Describe());
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard lock(m_mutex);
            calls.swap(m_calls);
        }
        for (auto& call : calls)
        {
            auto* shot = new wxTimer();
            shot->Bind(wxEVT_TIMER,
                       [shot, call = std::move(call)](wxTimerEvent&)
                       {
                           call();
                           wxTheApp->CallAfter([shot] { delete shot; });
                       });
            shot->StartOnce(1);
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

// Answers every program message box that comes on top, with the given answer, and remembers its caption.
// A caption listed in answers gets that answer instead. A box below another modal dialog is left alone
// until it is on top again: it could not be ended before.
class BoxAnswerer : public wxTimer
{
public:
    explicit BoxAnswerer(int answer) : m_answer(answer) { Start(30); }
    void Notify() override
    {
        auto* box = dynamic_cast<SingleLineStartStop*>(ModalStack::Instance().Top());
        if (!box)
            return;
        const std::string caption = box->GetTitle().utf8_string();
        captions.push_back(caption);
        int answer = m_answer;
        for (const auto& [c, a] : answers)
            if (c == caption)
                answer = a;
        box->EndModal(answer);
    }
    bool Saw(const std::string& caption) const
    {
        for (const auto& c : captions)
            if (c == caption)
                return true;
        return false;
    }
    std::vector<std::string> captions;
    std::vector<std::pair<std::string, int>> answers;

private:
    int m_answer;
};

// The program's main window for one test, shown at a fixed size. Its title is the test's own: the
// start-up tests look for the program's window by its title on the same display.
// A mouse event of the type at a point of the window, as the toolkit delivers it.
inline void SendMouse(wxWindow* window, wxEventType type, const wxPoint& point)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

inline CMainFrame* OpenMainWindow(const wxString& title)
{
    auto* frame = new CMainFrame();
    EXPECT_EQ(frame->GetTitle(), "Velquin");
    frame->SetTitle(title);
    frame->SetSize(1200, 800);
    frame->Show();
    Pump(200);
    return frame;
}

inline void CloseMainWindow(CMainFrame* frame)
{
    frame->Destroy();
    Pump(100);
}

// The main() of a window test program: settings, resume file, private folder and default mail folders
// stay in a home of its own; a failed toolkit assertion ends the run and logged messages go to stderr
// (their boxes would wait for an answer forever); the tests run from inside the main loop.
inline int RunWindowTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    ::setenv("HOME", home.Path().c_str(), 1);
    TempFolders::Instance().SetBase(home.Path());

    class TestApp : public wxApp
    {
    public:
        explicit TestApp(int& result) : m_result(result) {}
        bool OnInit() override
        {
            wxInitAllImageHandlers();
            // A message wx logs (a file it could not open) is shown in a modal box at the next idle time;
            // after the last test nothing answers it and the program waits forever. Print it instead.
            delete wxLog::SetActiveTarget(new wxLogStderr);
            wxSetAssertHandler(
                [](const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg)
                {
                    std::fprintf(stderr, "wx assertion failed: %s:%d %s: %s %s\n", file.utf8_str().data(),
                                 line, func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
                    std::_Exit(3);
                });
            ModalStack::Instance();
            m_queue = std::make_unique<UiCallQueue>();
            CallAfter(
                [this]
                {
                    m_result = RUN_ALL_TESTS();
                    m_queue.reset();
                    ExitMainLoop();
                });
            return true;
        }

    private:
        int& m_result;
        std::unique_ptr<UiCallQueue> m_queue;
    };
    int result = 1;
    wxApp::SetInstance(new TestApp(result));
    wxEntry(argc, argv);
    TempFolders::Instance().RemoveAll();
    return result;
}

} // namespace velquin::test
