// What the drawn canvases (the planner, the contact cards) share about their vertical scroll bar: the
// events bound in one call, and the offset each event asks for.
#pragma once

#include <functional>
#include <wx/event.h>

class wxWindow;

namespace velquin
{

// Binds every vertical scroll-bar event of the window to the handler, and makes a click give the window
// the keyboard focus (so Page Up and Page Down reach it).
void BindCanvasEvents(wxWindow* window, std::function<void(wxScrollWinEvent&)> onScroll);

// The offset the event asks for: top, bottom, a line or a page up or down, or the thumb's position.
int ScrollEventTarget(const wxScrollWinEvent& event, int current, int line, int page, int bottom);

} // namespace velquin
