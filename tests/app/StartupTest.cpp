// The program starts, shows its "Velquin" window with the start dialog "Select MBOX" over it, and ends
// cleanly with status 0 when the dialog and then the window are closed the way a window manager closes
// them (WM_DELETE_WINDOW) and the exit question is answered Yes.
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/XWindowSearch.h"

extern char** environ;

namespace
{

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

} // namespace

TEST(Startup, OpensTheVelquinWindowAndClosesCleanly)
{
    Display* display = velquin::test::OpenTestDisplay();
    ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";

    velquin::test::TempDir home, tmp;
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    const std::string program = std::string(VELQUIN_BINARY_DIR) + "/velquin";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = velquin::test::FindWindowByName(display, DefaultRootWindow(display), "Velquin", pid);
    }
    if (!window)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        XCloseDisplay(display);
        FAIL() << "no window titled Velquin appeared";
    }
    // The start dialog comes first; closing it converts nothing.
    const Window start = velquin::test::WaitForWindowNamed(display, "Select MBOX", 60, pid);
    EXPECT_NE(start, 0u) << "no start dialog";
    if (start)
        SendClose(display, start);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SendClose(display, window);
    const Window question = velquin::test::WaitForWindowNamed(display, "Exit", 30, pid);
    EXPECT_NE(question, 0u) << "no exit question";
    if (question)
        EXPECT_TRUE(velquin::test::PressKeyIn(display, question, XK_Return));

    int status = -1;
    for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!WIFEXITED(status) && !WIFSIGNALED(status))
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        XCloseDisplay(display);
        FAIL() << "the program did not end after its window was closed";
    }
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The run's private folder goes with the run.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
