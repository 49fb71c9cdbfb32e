// The month calendar control.
#include "views/CCalendarBar.h"

#include "frame/PlannerDays.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace velquin
{
namespace
{

const wxColour kSelectedFill(153, 153, 255);
const wxColour kTodayFrame(214, 120, 0);
const wxColour kOtherMonthText(150, 150, 150);
const wxColour kHeaderText(90, 90, 90);

} // namespace

CCalendarBar::CCalendarBar(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE)
{
    // wxBG_STYLE_PAINT lets wxAutoBufferedPaintDC work; Draw clears the background itself, so
    // skipping the system erase avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_model.SetToday(DayOf(OleDate::Now()));
    m_model.ShowMonth(DayOf(OleDate::Now()));
    Bind(wxEVT_PAINT, &CCalendarBar::OnPaint, this);
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& e)
         {
             // The geometry depends on the client size, so it is arranged again for the new size;
             // Skip leaves the default size handling running.
             Rearrange();
             e.Skip();
         });
    Bind(wxEVT_LEFT_DOWN, &CCalendarBar::OnLeftDown, this);
    // A fast second click arrives as a double click rather than a second left-down, so it is
    // routed to the same handler to still choose a day.
    Bind(wxEVT_LEFT_DCLICK, &CCalendarBar::OnLeftDown, this);
    Bind(wxEVT_MOUSEWHEEL, &CCalendarBar::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CCalendarBar::OnKey, this);
}

wxSize CCalendarBar::DoGetBestClientSize() const
{
    // Seven columns of 32 DIP by a 22 DIP row, a 20 DIP row and six week rows of 22 DIP: 224 by
    // 174 DIP.
    return FromDIP(wxSize(7 * 32, 22 + 20 + 6 * 22));
}

void CCalendarBar::Rearrange()
{
    const wxSize size = GetClientSize();
    // m_geometry is a snapshot of the model used by both Draw and HitTest; after any model change
    // Rearrange must run, or painting and clicks follow the old layout.
    m_geometry = m_model.Arrange(size.x, size.y, FromDIP(22), FromDIP(20));
    Refresh();
}

void CCalendarBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CCalendarBar::Draw(wxDC& dc)
{
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxFont font = GetFont();
    const auto centred = [&](const wxString& text, const PlannerRect& r)
    {
        const wxSize extent = dc.GetTextExtent(text);
        // Text is centred by integer halving of the spare room, so an odd leftover pixel goes
        // below and to the right.
        dc.DrawText(text, r.x + (r.w - extent.x) / 2, r.y + (r.h - extent.y) / 2);
    };
    dc.SetFont(font.Bold());
    dc.SetTextForeground(*wxBLACK);
    centred(wxString::FromUTF8(m_geometry.titleText), m_geometry.title);
    centred(wxString::FromUTF8("\u25C0"), m_geometry.previous);
    centred(wxString::FromUTF8("\u25B6"), m_geometry.next);
    dc.SetFont(font);
    dc.SetTextForeground(kHeaderText);
    for (const PlannerHeader& header : m_geometry.weekdays)
        centred(wxString::FromUTF8(header.text), header.rect);
    for (const MonthCalendarCell& cell : m_geometry.cells)
    {
        // Each cell is inset by one pixel on every side so the fills and frames of neighbouring
        // days do not touch.
        const wxRect r(cell.rect.x + 1, cell.rect.y + 1, cell.rect.w - 2, cell.rect.h - 2);
        if (cell.selected)
        {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kSelectedFill));
            dc.DrawRectangle(r);
        }
        // The today frame is drawn after the fill, so it stays visible on a chosen day.
        if (cell.today)
        {
            dc.SetPen(wxPen(kTodayFrame, FromDIP(2)));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(r);
        }
        dc.SetFont(cell.marked ? font.Bold() : font);
        dc.SetTextForeground(cell.otherMonth ? kOtherMonthText : *wxBLACK);
        centred(wxString::FromUTF8(cell.text), cell.rect);
    }
}

void CCalendarBar::Choose(int64_t day, bool extend)
{
    // The shown month is read before Select so that a page change is reported only when selecting
    // actually moved the shown month.
    const int64_t month = m_model.ShownMonth();
    m_model.Select(day, extend);
    Rearrange();
    if (m_model.ShownMonth() != month && m_onPageChanged)
        m_onPageChanged();
    // The choice is reported on every call, even when the same day is chosen again.
    if (m_onSelChanged)
        m_onSelChanged(m_model.SelectionFirst(), m_model.SelectionLast());
}

void CCalendarBar::TurnMonth(int direction)
{
    m_model.StepMonth(direction);
    Rearrange();
    if (m_onPageChanged)
        m_onPageChanged();
}

void CCalendarBar::ClickAt(int x, int y, bool extend)
{
    const MonthCalendarHit hit = MonthCalendarModel::HitTest(m_geometry, x, y);
    switch (hit.kind)
    {
    case MonthCalendarHitKind::Previous:
        TurnMonth(-1);
        break;
    case MonthCalendarHitKind::Next:
        TurnMonth(1);
        break;
    case MonthCalendarHitKind::Day:
        Choose(hit.day, extend);
        break;
    default:
        break;
    }
}

void CCalendarBar::PressKey(int keyCode, bool extend)
{
    // Arrow keys step from the focus day, or from ShownMonth when nothing is chosen; Left and
    // Right move one day, Up and Down seven (one week row).
    const int64_t from = m_model.HasSelection() ? m_model.Focus() : m_model.ShownMonth();
    switch (keyCode)
    {
    case WXK_LEFT:
        Choose(from - 1, extend);
        break;
    case WXK_RIGHT:
        Choose(from + 1, extend);
        break;
    case WXK_UP:
        Choose(from - 7, extend);
        break;
    case WXK_DOWN:
        Choose(from + 7, extend);
        break;
    case WXK_PAGEUP:
        TurnMonth(-1);
        break;
    case WXK_PAGEDOWN:
        TurnMonth(1);
        break;
    default:
        break;
    }
}

void CCalendarBar::OnLeftDown(wxMouseEvent& event)
{
    // Taking the focus on a click lets the arrow and page keys reach OnKey afterwards.
    SetFocus();
    ClickAt(event.GetX(), event.GetY(), event.ShiftDown());
}

void CCalendarBar::OnWheel(wxMouseEvent& event)
{
    // The rotation is counted in whole notches, with the delta kept at least 1; a partial turn
    // below one delta gives 0 and is ignored. Any number of notches turns only one month: forward
    // rotation (positive) shows the previous month.
    const int rows = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    if (rows != 0)
        TurnMonth(rows > 0 ? -1 : 1);
}

void CCalendarBar::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        // Handled keys are consumed; wxWANTS_CHARS makes the arrows arrive here, and every other
        // key is skipped so the default navigation still sees it.
        PressKey(event.GetKeyCode(), event.ShiftDown());
        return;
    default:
        event.Skip();
    }
}

} // namespace velquin
