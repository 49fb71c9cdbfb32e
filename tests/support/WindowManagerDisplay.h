// A private X display with a real window manager (openbox) for the window tests that need one: where a
// window is stacked, which one is active, what restore-down gives. The display's server and manager are
// this test program's own, so nothing another window test does reaches them. Also the window manager's
// views read through its standard properties.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib last: its macros (None, Bool, Status) break other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace velquin::test
{

class WindowManagerDisplay
{
public:
    // Starts a virtual X server on a free display and openbox on it; DISPLAY names it from then on.
    // Failed() says why when either did not come up.
    WindowManagerDisplay()
    {
        const std::string xvfb = Which("Xvfb"), openbox = Which("openbox");
        if (xvfb.empty() || openbox.empty())
        {
            m_strError = "Xvfb or openbox is not installed (scripts/setup installs them)";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        m_xvfb = Spawn({xvfb, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (m_xvfb <= 0 || number.empty())
        {
            m_strError = "the X server did not start";
            return;
        }
        m_strDisplay = ":" + number;
        ::setenv("DISPLAY", m_strDisplay.c_str(), 1);
        m_wm = Spawn({openbox, "--sm-disable"});
        m_bReady = WaitForManager();
        if (!m_bReady)
            m_strError = "openbox did not take the display";
    }
    ~WindowManagerDisplay()
    {
        for (pid_t pid : {m_wm, m_xvfb})
            if (pid > 0)
            {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    bool Ready() const { return m_bReady; }
    const std::string& Error() const { return m_strError; }

private:
    static std::string Which(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size())
        {
            const size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::filesystem::path candidate =
                std::filesystem::path(dirs.substr(start, end - start)) / name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
            start = end + 1;
        }
        return std::string();
    }
    static pid_t Spawn(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
    }
    // A manager has the display once it names its check window on the root (EWMH).
    bool WaitForManager() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Display* display = XOpenDisplay(m_strDisplay.c_str()))
            {
                const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                const bool found =
                    XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                       &type, &format, &count, &after, &data) == Success &&
                    data && count == 1;
                if (data)
                    XFree(data);
                XCloseDisplay(display);
                if (found)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    pid_t m_xvfb = 0, m_wm = 0;
    std::string m_strDisplay, m_strError;
    bool m_bReady = false;
};

// The managed windows from bottom to top, as the window manager stacks them.
inline std::vector<Window> StackingOrder(Display* display)
{
    std::vector<Window> windows;
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data)
    {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        windows.assign(ids, ids + count);
        XFree(data);
    }
    return windows;
}

// True when upper is stacked above lower (both managed).
inline bool StackedAbove(Display* display, Window upper, Window lower)
{
    const std::vector<Window> order = StackingOrder(display);
    int up = -1, low = -1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (order[i] == upper)
            up = static_cast<int>(i);
        if (order[i] == lower)
            low = static_cast<int>(i);
    }
    return up >= 0 && low >= 0 && up > low;
}

// Asks the window manager to add (1) or remove (0) the maximised state, as the title bar's button does.
inline void SetMaximized(Display* display, Window window, bool maximized)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximized ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

} // namespace velquin::test
