// The planner control of the calendar view: a canvas that draws what PlannerModel arranges (day, work
// week, week or month) with a graphics context, scrolls the hour rows of the day layouts under their
// fixed header, moves by a layout's span with Page Up and Page Down, shows an appointment's times in a
// tooltip and reports double clicks. Drawing and hit-testing reach only the visible appointments.
#pragma once

#include "frame/PlannerModel.h"

#include <functional>
#include <wx/window.h>

class wxGraphicsContext;
class wxDC;

namespace velquin
{

class CPlannerCtrl : public wxWindow
{
public:
    CPlannerCtrl(wxWindow* parent, wxWindowID id, const PlannerIndex& index);

    PlannerModel& Model() { return m_model; }
    // Arranges again after a change of layout, date, options or appointments, and repaints.
    void Rearrange();
    const PlannerGeometry& Geometry() const { return m_geometry; }
    // Draws the arranged planner into a device context of the control's size (the paint handler's, or
    // a bitmap's).
    void Draw(wxDC& dc);
    // The background colour of the whole planner.
    void SetPlannerColour(const wxColour& colour);

    // A double click at a point (the hit under it).
    std::function<void(const PlannerHit&)> m_onDoubleClick;
    // The shown date moved (Page Up/Down); the linked month calendar follows.
    std::function<void()> m_onDateMoved;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void UpdateScrollBar();
    void DrawDayLayout(wxGraphicsContext& gc);
    void DrawBoxLayout(wxGraphicsContext& gc);
    void DrawAppointments(wxGraphicsContext& gc);
    void DrawMoreMarks(wxGraphicsContext& gc);

    const PlannerIndex& m_index;
    PlannerModel m_model;
    PlannerGeometry m_geometry;
    wxColour m_background{255, 223, 134};
    const CAppointment* m_pTipAppointment = nullptr;
};

} // namespace velquin
