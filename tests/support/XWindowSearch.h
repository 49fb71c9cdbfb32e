// Finds a window by its title on the X display, for the tests that start the program as a process.
#pragma once

#include <chrono>
#include <cstring>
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

inline int IgnoreVanishedWindow(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || !PreviousXErrorHandler())
        return 0;
    return PreviousXErrorHandler()(display, error);
}

inline Window FindWindowByName(Display* display, Window window, const char* title, long pid = 0)
{
    XSync(display, False);
    PreviousXErrorHandler() = XSetErrorHandler(IgnoreVanishedWindow);
    const Window found = FindWindowByNameIn(display, window, title, pid);
    XSync(display, False); // errors of the walk arrive while our handler is in place
    XSetErrorHandler(PreviousXErrorHandler());
    return found;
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
    // A window not yet shown (the window manager maps it a moment later under load) refuses the focus
    // with BadMatch, and Xlib's default handler ends the whole test process: wait for it to be viewable
    // and take the focus errors ourselves.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XWindowAttributes attributes{};
    while (std::chrono::steady_clock::now() < deadline &&
           (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const unsigned int code = XKeysymToKeycode(display, key);
    fake(display, code, True, CurrentTime);
    fake(display, code, False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace velquin::test
