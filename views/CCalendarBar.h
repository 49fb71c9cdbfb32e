// The month calendar of the Calendar page: six weeks around a month, beginning on the same first day of
// the week as the planner's week and month layouts, the days on which appointments start in bold,
// today framed, the chosen days filled. A click chooses a day, Shift+click the days between; the arrows,
// Page Up/Down and the wheel turn the month, the arrow keys move the choice.
#pragma once

#include "frame/MonthCalendarModel.h"

#include <functional>
#include <wx/window.h>

namespace velquin
{

class CCalendarBar : public wxWindow
{
public:
    CCalendarBar(wxWindow* parent, wxWindowID id);

    MonthCalendarModel& Model() { return m_model; }
    const MonthCalendarGeometry& Geometry() const { return m_geometry; }
    // Arranges again after a change of the model, and repaints.
    void Rearrange();
    void Draw(wxDC& dc);
    // A click or a key at a point or on a day, as the user gives them (tests drive the control so).
    void ClickAt(int x, int y, bool extend);
    void PressKey(int keyCode, bool extend);

    // The user chose days: the first and the last of them.
    std::function<void(int64_t, int64_t)> m_onSelChanged;
    // The month shown changed.
    std::function<void()> m_onPageChanged;

    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void Choose(int64_t day, bool extend);
    void TurnMonth(int direction);

    MonthCalendarModel m_model;
    MonthCalendarGeometry m_geometry;
};

} // namespace velquin
