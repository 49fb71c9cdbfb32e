// Helpers of the GUI tests that drive the real window in-process: running the UI thread's events while
// waiting, answering the program's message boxes, and screenshots under the build folder.
#pragma once

// Include it last: it brings Xlib, whose macros (None, Bool, Status) break other headers.
#include "app/SingleLineStartStop.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velquin::test
{

// Runs the UI thread's events until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Closes every program message box that opens, with the given answer, and remembers its caption and
// text. A caption listed in answers gets that answer instead.
class BoxAnswerer : public wxTimer
{
public:
    explicit BoxAnswerer(int answer) : m_answer(answer) { Start(30); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
        {
            auto* dialog = dynamic_cast<SingleLineStartStop*>(window);
            if (!dialog || !dialog->IsModal())
                continue;
            const std::string caption = dialog->GetTitle().utf8_string();
            captions.push_back(caption);
            int answer = m_answer;
            for (const auto& [c, a] : answers)
                if (c == caption)
                    answer = a;
            dialog->EndModal(answer);
        }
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

// The window as the X server shows it, read back from the screen, saved as build/.../screenshots/NAME.png.
// With pump false the caller's loop has drawn the window already (inside a modal loop's timer).
inline bool SaveScreenshot(wxWindow* window, const std::string& name, bool pump = true)
{
    window->Refresh();
    window->Update();
    if (pump)
        Pump(800);
    const wxRect rect = window->GetScreenRect();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height,
                             AllPlanes, ZPixmap);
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

} // namespace velquin::test
