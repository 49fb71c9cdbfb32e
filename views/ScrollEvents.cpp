// Canvas scroll events.
#include "views/ScrollEvents.h"

#include <wx/window.h>

namespace velquin
{

// Binds the same handler to all eight scroll-bar event types, so the handler tells them apart, for
// example through ScrollEventTarget.
void BindCanvasEvents(wxWindow* window, std::function<void(wxScrollWinEvent&)> onScroll)
{
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        window->Bind(type, onScroll);
    window->Bind(wxEVT_LEFT_DOWN,
                 [window](wxMouseEvent& event)
                 {
                     window->SetFocus();
                     // Skip lets the window's other left-down handling still run after it takes
                     // the focus.
                     event.Skip();
                 });
}

int ScrollEventTarget(const wxScrollWinEvent& event, int current, int line, int page, int bottom)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        return 0;
    if (type == wxEVT_SCROLLWIN_BOTTOM)
        return bottom;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        return current - line;
    if (type == wxEVT_SCROLLWIN_LINEDOWN)
        return current + line;
    if (type == wxEVT_SCROLLWIN_PAGEUP)
        return current - page;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        return current + page;
    // Thumb track and thumb release both fall through to here and take the dragged thumb's
    // position.
    return event.GetPosition();
}

} // namespace velquin
