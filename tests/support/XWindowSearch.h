// Finds a window by its title on the X display, for the tests that start the program as a process.
#pragma once

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>

// Xlib last in any file that includes this: its macros (None, Bool, Status) break other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velquin::test
{

// The test display. An X server started without -noreset resets when its last client leaves (the
// program the test before has just ended), and a connection made during the reset fails: try again
// for a while. Null when no display comes.
inline Display* OpenTestDisplay(int seconds = 15)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// Depth-first search below window for one whose name is the title; 0 when none. The program under test
// creates and destroys windows while we walk; a window gone between listing and reading its name is
// simply skipped (Xlib's default handler would end the whole test process on that BadWindow).
// The process that owns a window, as the toolkit records it (_NET_WM_PID); 0 when not recorded.
inline long WindowProcess(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == 0)
        return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data)
    {
        if (count == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// With pid not 0, only a window of that process matches: window tests of other processes run beside
// on the same display and show windows of the same names.
inline Window FindWindowByNameIn(Display* display, Window window, const char* title, long pid = 0)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name)
    {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match && (pid == 0 || WindowProcess(display, window) == pid))
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindWindowByNameIn(display, children[i], title, pid);
        if (children)
            XFree(children);
    }
    return found;
}

inline XErrorHandler& PreviousXErrorHandler()
{
    static XErrorHandler previous = nullptr;
    return previous;
}

// The X error codes the scope below takes for itself; any other goes to the handler before it.
inline int& IgnoredXErrors()
{
    static int mask = 0;
    return mask;
}

inline int IgnoreChosenXErrors(Display* display, XErrorEvent* error)
{
    if (error->error_code < 32 && (IgnoredXErrors() & (1 << error->error_code)) != 0)
        return 0;
    return PreviousXErrorHandler() ? PreviousXErrorHandler()(display, error) : 0;
}

// While it lives, errors of the chosen codes (BadWindow for a window that vanished during a walk,
// BadMatch for one not yet shown) are ignored instead of ending the test process in Xlib's default
// handler. Errors of the requests made in the scope arrive before it ends (both ends sync).
class ScopedXErrorsIgnored
{
public:
    ScopedXErrorsIgnored(Display* display, std::initializer_list<int> codes) : m_display(display)
    {
        XSync(m_display, False);
        for (int code : codes)
            IgnoredXErrors() |= 1 << code;
        PreviousXErrorHandler() = XSetErrorHandler(IgnoreChosenXErrors);
    }
    ~ScopedXErrorsIgnored()
    {
        XSync(m_display, False);
        XSetErrorHandler(PreviousXErrorHandler());
        IgnoredXErrors() = 0;
    }
    ScopedXErrorsIgnored(const ScopedXErrorsIgnored&) = delete;
    ScopedXErrorsIgnored& operator=(const ScopedXErrorsIgnored&) = delete;

private:
    Display* m_display;
};

inline Window FindWindowByName(Display* display, Window window, const char* title, long pid = 0)
{
    ScopedXErrorsIgnored vanished(display, {BadWindow});
    return FindWindowByNameIn(display, window, title, pid);
}

} // namespace velquin::test

#include <X11/keysym.h>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace velquin::test
{

// Waits up to the given time for a window with the title (of the process, when pid is not 0); 0 when
// none appeared.
inline Window WaitForWindowNamed(Display* display, const char* title, int seconds = 60, long pid = 0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window window = 0;
    while (!window && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = FindWindowByName(display, DefaultRootWindow(display), title, pid);
    }
    return window;
}

// Asks the window to close, as a window manager's close button does.
inline void SendCloseRequest(Display* display, Window window)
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

// Presses and releases a key in the window, as the user's keyboard would: the window gets the input
// focus and the key goes through the XTEST extension (toolkits ignore keys sent as client events).
// False when the extension's library is missing.
inline bool PressKeyIn(Display* display, Window window, KeySym key)
{
    using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
    static void* library = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto fake = reinterpret_cast<FakeKey>(::dlsym(library, "XTestFakeKeyEvent"));
    if (!fake)
        return false;
    {
        // A window not yet shown (the window manager maps it a moment later under load) refuses the
        // focus with BadMatch: wait for it to be viewable, and never let the refusal end the process.
        ScopedXErrorsIgnored notShown(display, {BadWindow, BadMatch});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        XWindowAttributes attributes{};
        while (std::chrono::steady_clock::now() < deadline &&
               (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const unsigned int code = XKeysymToKeycode(display, key);
    fake(display, code, True, CurrentTime);
    fake(display, code, False, CurrentTime);
    XFlush(display);
    return true;
}

// Clicks the left button at a point of the screen, as the user's mouse would (through the XTEST
// extension). False when the extension's library is missing.
inline bool ClickAt(Display* display, int x, int y)
{
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
    static void* library = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto motion = reinterpret_cast<FakeMotion>(::dlsym(library, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<FakeButton>(::dlsym(library, "XTestFakeButtonEvent"));
    if (!motion || !button)
        return false;
    motion(display, -1, x, y, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    button(display, 1, True, CurrentTime);
    button(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace velquin::test
