// Finds a window by its title on the X display, for the tests that start the program as a process.
#pragma once

#include <cstring>

// Xlib last in any file that includes this: its macros (None, Bool, Status) break other headers.
#include <X11/Xlib.h>

namespace velquin::test
{

// Depth-first search below window for one whose name is the title; 0 when none. The program under test
// creates and destroys windows while we walk; a window gone between listing and reading its name is
// simply skipped (Xlib's default handler would end the whole test process on that BadWindow).
inline Window FindWindowByNameIn(Display* display, Window window, const char* title)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name)
    {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindWindowByNameIn(display, children[i], title);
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

inline Window FindWindowByName(Display* display, Window window, const char* title)
{
    XSync(display, False);
    PreviousXErrorHandler() = XSetErrorHandler(IgnoreVanishedWindow);
    const Window found = FindWindowByNameIn(display, window, title);
    XSync(display, False); // errors of the walk arrive while our handler is in place
    XSetErrorHandler(PreviousXErrorHandler());
    return found;
}

} // namespace velquin::test
