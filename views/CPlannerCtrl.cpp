// The planner control.
#include "views/CPlannerCtrl.h"

#include "frame/ItemPreviewText.h"
#include "frame/PlannerDays.h"
#include "platform/DateTimeStyle.h"
#include "views/ScrollEvents.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>

namespace velquin
{
namespace
{

// A fixed palette used in drawing: hour boxes, the duration bar on each box's left edge,
// working-hour rows, grid lines, headers, today's header or caption, and day cells.
const wxColour kBoxFill(153, 153, 255);
const wxColour kDurationBar(255, 51, 255);
const wxColour kWorkingRow(255, 241, 200);
const wxColour kLine(214, 178, 96);
const wxColour kHeaderFill(246, 246, 246);
const wxColour kTodayFill(255, 196, 80);
const wxColour kCellFill(255, 250, 236);

// Passing an invalid pen colour such as wxNullColour draws the rectangle without an outline.
void FillRect(wxGraphicsContext& gc, const PlannerRect& r, const wxColour& fill, const wxColour& pen)
{
    gc.SetBrush(wxBrush(fill));
    gc.SetPen(pen.IsOk() ? wxPen(pen) : *wxTRANSPARENT_PEN);
    gc.DrawRectangle(r.x, r.y, r.w, r.h);
}

// Text clipped to its rectangle.
void DrawClipped(wxGraphicsContext& gc, const wxString& text, const PlannerRect& r, double x, double y)
{
    // The push and pop confine the clip to this one text. Later drawing is not clipped.
    gc.PushState();
    gc.Clip(r.x, r.y, r.w, r.h);
    gc.DrawText(text, x, y);
    gc.PopState();
}

// The small pictures of an appointment's icons; returns the width used.
double DrawIcon(wxGraphicsContext& gc, int icon, double x, double y, double s)
{
    // Each icon is drawn inside an s-by-s square at (x, y). Known ids return s + 2, leaving a
    // 2-pixel gap before the next icon. Unknown ids draw nothing and return 0, so x does not move.
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (icon)
    {
    case kIconRecurring:
    {
        gc.SetPen(wxPen(wxColour(40, 40, 120), 2));
        wxGraphicsPath path = gc.CreatePath();
        // An open circle of radius s/2 - 2 with a short stroke at its right side.
        path.AddArc(x + s / 2, y + s / 2, s / 2 - 2, 0.6, 5.6, true);
        gc.StrokePath(path);
        gc.StrokeLine(x + s - 2, y + s / 2 - 4, x + s - 2, y + s / 2);
        break;
    }
    case kIconPrivate:
        gc.SetPen(wxPen(wxColour(60, 60, 60), 1.5));
        gc.DrawEllipse(x + s / 4, y + 1, s / 2, s / 2);
        gc.SetBrush(wxBrush(wxColour(60, 60, 60)));
        gc.DrawRectangle(x + s / 6, y + s / 2 - 1, s * 2 / 3, s / 2);
        break;
    case kIconHighImportance:
        gc.SetPen(wxPen(wxColour(200, 20, 20), 2.5));
        gc.StrokeLine(x + s / 2, y + 1, x + s / 2, y + s * 0.62);
        gc.StrokeLine(x + s / 2, y + s - 3, x + s / 2, y + s - 2);
        break;
    case kIconLowImportance:
        gc.SetPen(wxPen(wxColour(20, 60, 200), 2));
        gc.StrokeLine(x + s / 2, y + 1, x + s / 2, y + s - 2);
        gc.StrokeLine(x + s / 4, y + s / 2, x + s / 2, y + s - 2);
        gc.StrokeLine(x + s * 3 / 4, y + s / 2, x + s / 2, y + s - 2);
        break;
    default:
        return 0;
    }
    return s + 2;
}

} // namespace

CPlannerCtrl::CPlannerCtrl(wxWindow* parent, wxWindowID id, const PlannerIndex& index)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_index(index)
{
    // The paint style is needed for wxAutoBufferedPaintDC. Draw clears the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The metrics are DIP values converted to pixels for this window. The model's arrangement and
    // the drawing below both use them.
    PlannerMetrics& m = m_model.m_metrics;
    m.timeBarWidth = FromDIP(56);
    m.headerHeight = FromDIP(22);
    m.rowHeight = FromDIP(22);
    m.lineHeight = FromDIP(17);
    m.weekBarWidth = FromDIP(22);
    m.captionHeight = FromDIP(18);
    // Both today and the shown date start at the current day.
    m_model.SetToday(DayOf(OleDate::Now()));
    m_model.SetDate(m_model.Today());
    Bind(wxEVT_PAINT, &CPlannerCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CPlannerCtrl::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &CPlannerCtrl::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CPlannerCtrl::OnKey, this);
    Bind(wxEVT_MOTION, &CPlannerCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_DCLICK, &CPlannerCtrl::OnDoubleClick, this);
    BindCanvasEvents(this, [this](wxScrollWinEvent& event) { OnScroll(event); });
}

void CPlannerCtrl::SetPlannerColour(const wxColour& colour)
{
    m_background = colour;
    Refresh();
}

// Size, scroll, wheel and key changes all end here. The model recomputes the geometry for the
// client size, then the scrollbar and the painting follow it.
void CPlannerCtrl::Rearrange()
{
    const wxSize size = GetClientSize();
    m_geometry = m_model.Arrange(m_index, size.x, size.y);
    UpdateScrollBar();
    Refresh();
}

void CPlannerCtrl::UpdateScrollBar()
{
    // Only the Day and Work Week layouts scroll. The range is maxScrollY + visible so the thumb
    // can reach maxScrollY; for example, with 300 visible and maxScrollY 500 the range is 800 and
    // positions run 0 to 500.
    const bool rows = m_model.Layout() == kLayoutDay || m_model.Layout() == kLayoutWorkWeek;
    const int visible = std::max(1, GetClientSize().y - m_geometry.rowsTop);
    if (rows && m_geometry.maxScrollY > 0)
        SetScrollbar(wxVERTICAL, m_geometry.scrollY, visible, m_geometry.maxScrollY + visible);
    else
        SetScrollbar(wxVERTICAL, 0, 0, 0);
}

void CPlannerCtrl::OnSize(wxSizeEvent& event)
{
    Rearrange();
    event.Skip();
}

void CPlannerCtrl::OnScroll(wxScrollWinEvent& event)
{
    const int row = m_model.m_metrics.rowHeight;
    // A line step is one row. A page is the visible row area less one row, but at least one row;
    // for example, client height 400, rowsTop 60 and row 22 give a page of 318.
    const int page = std::max(row, GetClientSize().y - m_geometry.rowsTop - row);
    m_model.ScrollTo(ScrollEventTarget(event, m_model.ScrollY(), row, page, m_geometry.maxScrollY));
    Rearrange();
}

void CPlannerCtrl::OnWheel(wxMouseEvent& event)
{
    // Rotation divided by the wheel delta gives whole notches. A partial notch truncates to 0.
    const int rows = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    if (m_model.Layout() == kLayoutDay || m_model.Layout() == kLayoutWorkWeek)
    {
        // One notch up scrolls three rows up, for example 66 pixels when a row is 22.
        m_model.ScrollTo(m_model.ScrollY() - rows * 3 * m_model.m_metrics.rowHeight);
        Rearrange();
        return;
    }
    // The box layouts move by their span, as the month calendar beside them does.
    if (rows != 0)
    {
        // Rolling the wheel forward steps back one span, and rolling it back steps forward.
        m_model.Step(rows > 0 ? -1 : 1);
        Rearrange();
        if (m_onDateMoved)
            m_onDateMoved();
    }
}

void CPlannerCtrl::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        // Page keys step the date by one span in every layout and tell the frame. Up and Down
        // scroll by one row.
        m_model.Step(event.GetKeyCode() == WXK_PAGEUP ? -1 : 1);
        Rearrange();
        if (m_onDateMoved)
            m_onDateMoved();
        return;
    case WXK_UP:
    case WXK_DOWN:
        m_model.ScrollTo(m_model.ScrollY() +
                         (event.GetKeyCode() == WXK_UP ? -1 : 1) * m_model.m_metrics.rowHeight);
        Rearrange();
        return;
    case WXK_HOME:
        // The working day's first hour at the top.
        m_model.ScrollToHour(m_model.Options().dWorkStart);
        Rearrange();
        return;
    default:
        event.Skip();
    }
}

void CPlannerCtrl::OnMotion(wxMouseEvent& event)
{
    // Skipped first, so the motion still reaches other handlers even when no tip is set.
    event.Skip();
    // A tooltip mode of 0 turns tips off. Otherwise the tip is rebuilt only when the appointment
    // under the mouse changes.
    if (m_model.Options().nToolTipMode == 0)
        return;
    const PlannerHit hit = PlannerModel::HitTest(m_geometry, event.GetX(), event.GetY());
    if (hit.appointment == m_pTipAppointment)
        return;
    m_pTipAppointment = hit.appointment;
    if (!hit.appointment)
    {
        UnsetToolTip();
        return;
    }
    // The appointment's own times (an occurrence of a series is not at its record's start), written as
    // its preview writes them: an all-day item by its days.
    const CalendarItem item = ItemAsShown(*hit.appointment);
    const ItemPreviewText shown = BuildCalendarPreview(item);
    std::string tip = shown.strFirst;
    // The second time is appended only when the item has a duration and the preview gives a
    // distinct, non-empty second part.
    if (hit.appointment->End() > hit.appointment->Start() && !shown.strSecond.empty() &&
        shown.strSecond != shown.strFirst)
        tip += " - " + shown.strSecond;
    tip += "\n" + item.strSubject;
    if (!item.strLocation.empty())
        tip += "\n" + item.strLocation;
    SetToolTip(wxString::FromUTF8(tip));
}

void CPlannerCtrl::OnDoubleClick(wxMouseEvent& event)
{
    const PlannerHit hit = PlannerModel::HitTest(m_geometry, event.GetX(), event.GetY());
    if (m_onDoubleClick)
        m_onDoubleClick(hit);
}

void CPlannerCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CPlannerCtrl::Draw(wxDC& dc)
{
    // The background colour is cleared first. The appointments are drawn last, so they lie over
    // the grid.
    dc.SetBackground(wxBrush(m_background));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    // Without a graphics context, only the cleared background is shown.
    if (!gc)
        return;
    gc->SetFont(GetFont(), *wxBLACK);
    if (m_geometry.layout == kLayoutDay || m_geometry.layout == kLayoutWorkWeek)
        DrawDayLayout(*gc);
    else
        DrawBoxLayout(*gc);
    DrawAppointments(*gc);
}

void CPlannerCtrl::DrawDayLayout(wxGraphicsContext& gc)
{
    const PlannerMetrics& m = m_model.m_metrics;
    const PlannerGeometry& g = m_geometry;
    const int width = GetClientSize().x;
    gc.PushState();
    // Time rows and the time bar are clipped to the area below rowsTop, so scrolled rows never
    // paint over the all-day band or the headers.
    gc.Clip(0, g.rowsTop, width, GetClientSize().y - g.rowsTop);
    for (const PlannerTimeRow& row : g.rows)
    {
        if (row.working)
            for (const PlannerDayCell& cell : g.cells)
                FillRect(gc, {cell.rect.x, row.y, cell.rect.w, row.height}, kWorkingRow, wxNullColour);
        // Hour-start lines are solid and the others are dotted.
        gc.SetPen(wxPen(kLine, 1, row.hourStart ? wxPENSTYLE_SOLID : wxPENSTYLE_DOT));
        gc.StrokeLine(m.timeBarWidth, row.y, width, row.y);
    }
    // The time bar with the hour labels.
    FillRect(gc, g.timeBar, kHeaderFill, wxNullColour);
    gc.SetFont(GetFont(), wxColour(60, 60, 60));
    for (const PlannerTimeRow& row : g.rows)
        if (row.hourStart)
        {
            gc.SetPen(wxPen(kLine));
            gc.StrokeLine(4, row.y, m.timeBarWidth - 4, row.y);
            gc.DrawText(wxString::FromUTF8(row.label), 6, row.y + 3);
        }
    gc.PopState();
    if (g.allDayBand.h > 0)
    {
        FillRect(gc, g.allDayBand, kCellFill, wxNullColour);
        gc.SetPen(wxPen(kLine));
        gc.StrokeLine(0, g.rowsTop - 1, width, g.rowsTop - 1);
    }
    for (const PlannerDayCell& cell : g.cells)
    {
        gc.SetPen(wxPen(kLine));
        gc.StrokeLine(cell.rect.x, cell.rect.y, cell.rect.x, cell.rect.y + cell.rect.h);
    }
    DrawMoreMarks(gc);
    // The header band is filled across the full width before the day headers, which covers the
    // corner above the time bar.
    FillRect(gc, {0, 0, width, m.headerHeight}, kHeaderFill, wxNullColour);
    for (const PlannerHeader& header : g.headers)
    {
        const bool today = header.day == m_model.Today();
        FillRect(gc, header.rect, today ? kTodayFill : kHeaderFill, kLine);
        gc.SetFont(today ? GetFont().Bold() : GetFont(), *wxBLACK);
        DrawClipped(gc, wxString::FromUTF8(header.text), header.rect, header.rect.x + 6, header.rect.y + 3);
    }
}

void CPlannerCtrl::DrawBoxLayout(wxGraphicsContext& gc)
{
    const PlannerMetrics& m = m_model.m_metrics;
    const PlannerGeometry& g = m_geometry;
    for (const PlannerHeader& header : g.headers)
    {
        FillRect(gc, header.rect, kHeaderFill, kLine);
        gc.SetFont(GetFont(), *wxBLACK);
        DrawClipped(gc, wxString::FromUTF8(header.text), header.rect, header.rect.x + 6, header.rect.y + 3);
    }
    for (const PlannerWeekBar& bar : g.weekBars)
    {
        FillRect(gc, bar.rect, kHeaderFill, kLine);
        gc.PushState();
        gc.Clip(bar.rect.x, bar.rect.y, bar.rect.w, bar.rect.h);
        gc.SetFont(GetFont().Smaller(), wxColour(80, 80, 80));
        // Written upwards along the bar.
        gc.DrawText(wxString::FromUTF8(bar.text), bar.rect.x + 3, bar.rect.y + bar.rect.h - 6, M_PI / 2);
        gc.PopState();
    }
    for (const PlannerDayCell& cell : g.cells)
    {
        // Days outside the shown month use the control's own background instead of the cell fill.
        FillRect(gc, cell.rect, cell.otherMonth ? m_background : kCellFill, kLine);
        const PlannerRect caption{cell.rect.x + 1, cell.rect.y + 1, cell.rect.w - 2, m.captionHeight - 1};
        if (cell.today)
            FillRect(gc, caption, kTodayFill, wxNullColour);
        gc.SetFont(cell.today ? GetFont().Bold() : GetFont(), *wxBLACK);
        DrawClipped(gc, wxString::FromUTF8(cell.caption), caption, caption.x + 4, caption.y + 1);
    }
    DrawMoreMarks(gc);
}

void CPlannerCtrl::DrawMoreMarks(wxGraphicsContext& gc)
{
    for (const PlannerMore& more : m_geometry.mores)
    {
        gc.SetFont(GetFont().Italic(), wxColour(60, 60, 60));
        DrawClipped(gc, wxString::Format("+ %d more", more.hidden), more.rect, more.rect.x + 12, more.rect.y);
    }
}

void CPlannerCtrl::DrawAppointments(wxGraphicsContext& gc)
{
    const PlannerMetrics& m = m_model.m_metrics;
    const bool rows = m_geometry.layout == kLayoutDay || m_geometry.layout == kLayoutWorkWeek;
    // The icon size is lineHeight - 6, but never less than 8.
    const double icon = std::max(8, m.lineHeight - 6);
    for (const PlannerBox& box : m_geometry.boxes)
    {
        // The boxes of the hours scroll under the day names and the all-day band.
        const bool inRows = rows && !box.allDay;
        if (inRows)
        {
            gc.PushState();
            gc.Clip(0, m_geometry.rowsTop, GetClientSize().x, GetClientSize().y - m_geometry.rowsTop);
        }
        const PlannerRect& r = box.rect;
        FillRect(gc, r, inRows ? kBoxFill : wxColour(214, 214, 255), wxColour(90, 90, 160));
        // The duration bar is at most 5 DIP wide, and only as wide as the box on narrow boxes.
        FillRect(gc, {r.x, r.y, std::min(r.w, FromDIP(5)), r.h}, kDurationBar, wxNullColour);
        double x = r.x + FromDIP(8);
        const double y = r.y + 1;
        gc.PushState();
        gc.Clip(r.x, r.y, r.w, r.h);
        // In the box layouts, the detail goes before the icons on the title line. In the day
        // layouts it goes on a second line, and only when the box is taller than two lines.
        if (!rows && !box.detail.empty())
        {
            gc.SetFont(GetFont(), wxColour(40, 40, 40));
            double w = 0, h = 0;
            gc.GetTextExtent(wxString::FromUTF8(box.detail), &w, &h);
            gc.DrawText(wxString::FromUTF8(box.detail), x, y);
            x += w + FromDIP(6);
        }
        for (int id : box.appointment->Icons())
            x += DrawIcon(gc, id, x, y + 1, icon);
        gc.SetFont(rows ? GetFont().Bold() : GetFont(), *wxBLACK);
        gc.DrawText(wxString::FromUTF8(box.text), x + 2, y);
        if (inRows && !box.detail.empty() && r.h > 2 * m.lineHeight)
        {
            gc.SetFont(GetFont(), wxColour(40, 40, 40));
            gc.DrawText(wxString::FromUTF8(box.detail), r.x + FromDIP(8), y + m.lineHeight);
        }
        gc.PopState();
        // Pops the rows clip after the box's own clip, in reverse order of pushing.
        if (inRows)
            gc.PopState();
    }
}

} // namespace velquin
