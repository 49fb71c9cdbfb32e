// Saves what the X server shows of a window or a screen rectangle as a PNG under the build folder's
// screenshots, reading the screen through a connection of its own (so a test's driver thread can take
// it while the UI thread sits in a modal dialog).
#pragma once

#include "support/GuiTestSupport.h"

#include <filesystem>
#include <string>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

// Xlib last in any file that includes this: its macros (None, Bool, Status) break other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velquin::test
{

inline bool SaveScreenRect(const wxRect& rect, const std::string& name)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display || rect.width <= 0 || rect.height <= 0)
        return false;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, unsigned(rect.width),
                             unsigned(rect.height), AllPlanes, ZPixmap);
    if (!shot)
    {
        XCloseDisplay(display);
        return false;
    }
    wxImage image(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
        {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    XDestroyImage(shot);
    XCloseDisplay(display);
    const std::filesystem::path dir = std::filesystem::path(VELQUIN_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return image.SaveFile((dir / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// The window as shown, once drawn. UI thread only. With pump false the caller's loop has drawn the
// window already (a call from inside a modal loop's timer).
inline bool SaveScreenshot(wxWindow* window, const std::string& name, bool pump = true)
{
    window->Refresh();
    window->Update();
    if (pump)
        Pump(800);
    return SaveScreenRect(window->GetScreenRect(), name);
}

} // namespace velquin::test
