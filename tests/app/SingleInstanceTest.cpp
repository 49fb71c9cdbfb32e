// A second start of the program, while one runs for the same user, shows "Another instance of this
// application is already running." under "Already running" and ends; the first one is left alone.
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/XWindowSearch.h"

extern char** environ;

namespace velquin
{
namespace
{

// A window of the process pid: other window tests run beside on the same display.
Window WaitForWindow(Display* display, const char* title, long pid, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window window = 0;
    while (!window && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = velquin::test::FindWindowByName(display, DefaultRootWindow(display), title, pid);
    }
    return window;
}

void SendClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

bool WaitForExit(pid_t pid, int& status, int seconds = 30)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

TEST(SingleInstance, SecondStartShowsAlreadyRunningAndEnds)
{
    Display* display = velquin::test::OpenTestDisplay();
    ASSERT_NE(display, nullptr);
    test::TempDir home;
    const std::string config = "XDG_CONFIG_HOME=" + home.Path().string();
    const std::string tmp = "TMPDIR=" + home.Path().string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "TMPDIR=", 7) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char*>(config.c_str()));
    env.push_back(const_cast<char*>(tmp.c_str()));
    env.push_back(nullptr);
    const std::string program = std::string(VELQUIN_BINARY_DIR) + "/velquin";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    pid_t first = 0, second = 0;
    ASSERT_EQ(posix_spawn(&first, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
    const Window main = WaitForWindow(display, "Velquin", first);
    ASSERT_NE(main, 0u) << "the first start shows no window";

    ASSERT_EQ(posix_spawn(&second, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
    const Window box = WaitForWindow(display, "Already running", second);
    EXPECT_NE(box, 0u) << "the second start shows no \"Already running\" box";
    if (box)
        SendClose(display, box);
    int status = 0;
    EXPECT_TRUE(WaitForExit(second, status)) << "the second start did not end";
    // The first instance is left alone.
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);

    // The first instance's start dialog, then its window and the exit question.
    if (const Window start = WaitForWindow(display, "Select MBOX", first))
        SendClose(display, start);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SendClose(display, main);
    if (const Window question = WaitForWindow(display, "Exit", first, 30))
        EXPECT_TRUE(test::PressKeyIn(display, question, XK_Return));
    EXPECT_TRUE(WaitForExit(first, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    XCloseDisplay(display);
}

} // namespace
} // namespace velquin
