// The two-pane splitter window.
#include "app/CBiSplitterWnd.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace velquin
{

CBiSplitterWnd::CBiSplitterWnd(wxWindow* parent, wxWindowID id, int style)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), m_layout(style)
{
    Bind(wxEVT_SIZE, &CBiSplitterWnd::OnSize, this);
    Bind(wxEVT_PAINT, &CBiSplitterWnd::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CBiSplitterWnd::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CBiSplitterWnd::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CBiSplitterWnd::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBiSplitterWnd::OnCaptureLost, this);
}

bool CBiSplitterWnd::SetPaneWindow(int pane, wxWindow* window)
{
    if (pane != 0 && pane != 1)
        return false;
    if (m_pPane[pane] && m_pPane[pane] != window && m_pPane[pane] != m_pPane[1 - pane])
        m_pPane[pane]->Hide();
    m_pPane[pane] = window;
    RecalcLayout();
    return true;
}

bool CBiSplitterWnd::ShowPane(int pane)
{
    m_layout.SetSplitterShown(IsShown());
    if (!m_layout.ShowPane(pane))
        return false;
    ApplySplitterShown();
    RecalcLayout();
    return true;
}

bool CBiSplitterWnd::HidePane(int pane)
{
    m_layout.SetSplitterShown(IsShown());
    if (!m_layout.HidePane(pane))
        return false;
    if (m_pPane[pane] && m_pPane[pane] != m_pPane[1 - pane])
        m_pPane[pane]->Hide();
    ApplySplitterShown();
    RecalcLayout();
    return true;
}

void CBiSplitterWnd::ApplySplitterShown()
{
    if (m_layout.IsSplitterShown() == IsShown())
        return;
    Show(m_layout.IsSplitterShown());
    // The parent lays out again: the area the splitter leaves, or takes back, is its to fill.
    if (GetParent())
        GetParent()->Layout();
}

int CBiSplitterWnd::PaneOfWindow(const wxWindow* window) const
{
    if (!window)
        return -1;
    for (int pane = 0; pane < 2; ++pane)
        if (m_pPane[pane] == window)
            return pane;
    return -1;
}

bool CBiSplitterWnd::ShowPaneByWindow(wxWindow* window)
{
    const int pane = PaneOfWindow(window);
    return pane >= 0 && ShowPane(pane);
}

bool CBiSplitterWnd::HidePaneByWindow(wxWindow* window)
{
    const int pane = PaneOfWindow(window);
    return pane >= 0 && HidePane(pane);
}

bool CBiSplitterWnd::ToggleMaximizePane(int pane)
{
    if (!m_layout.ToggleMaximizePane(pane))
        return false;
    RecalcLayout();
    return true;
}

bool CBiSplitterWnd::SetActivePane(int pane)
{
    if (!m_layout.SetActivePane(pane))
        return false;
    if (wxWindow* window = m_pPane[pane]; window && window->IsShown())
        window->SetFocus();
    return true;
}

bool CBiSplitterWnd::SetPaneStyle(int pane, int mask, int bits)
{
    if (!m_layout.SetPaneStyle(pane, mask, bits))
        return false;
    RecalcLayout();
    return true;
}

void CBiSplitterWnd::SetSplitterStyle(int mask, int bits)
{
    const bool sideBefore = m_layout.IsSideBySide();
    m_layout.SetStyle(mask, bits);
    // A change of arrangement keeps the bar's proportion of the new extent.
    if (sideBefore != m_layout.IsSideBySide())
    {
        const wxSize size = GetClientSize();
        const int oldExtent = sideBefore ? size.x : size.y;
        const int newExtent = sideBefore ? size.y : size.x;
        if (oldExtent > 0)
            m_layout.SetBarPosition(
                static_cast<int>(static_cast<long long>(m_layout.BarPosition()) * newExtent / oldExtent),
                newExtent);
    }
    RecalcLayout();
}

void CBiSplitterWnd::SetBarPosition(int pos)
{
    const wxSize size = GetClientSize();
    m_layout.SetBarPosition(pos, m_layout.IsSideBySide() ? size.x : size.y);
    RecalcLayout();
}

void CBiSplitterWnd::SetBarProportion(int permille)
{
    m_layout.SetBarPosition(permille, 1000);
    RecalcLayout();
}

void CBiSplitterWnd::SetBarWidth(int width)
{
    m_layout.SetBarWidth(width);
    RecalcLayout();
}

void CBiSplitterWnd::RecalcLayout()
{
    const wxSize size = GetClientSize();
    m_layout.Layout(size.x, size.y);
    for (int pane = 0; pane < 2; ++pane)
    {
        wxWindow* window = m_pPane[pane];
        if (!window)
            continue;
        if (!m_layout.IsPaneVisible(pane))
        {
            // A window shown in both panes stays up while either pane shows it.
            if (window != m_pPane[1 - pane] || !m_layout.IsPaneVisible(1 - pane))
                window->Hide();
            continue;
        }
        const SplitRect& r = m_layout.PaneRect(pane);
        window->SetSize(r.x, r.y, r.width, r.height);
        window->Show();
    }
    Refresh(false);
}

void CBiSplitterWnd::OnSize(wxSizeEvent& event)
{
    if (event.GetSize().x > 0 && event.GetSize().y > 0)
        RecalcLayout();
}

void CBiSplitterWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_layout.BarShown())
        return;
    const SplitRect& bar = m_layout.BarRect();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(bar.x, bar.y, bar.width, bar.height);
}

void CBiSplitterWnd::OnLeftDown(wxMouseEvent& event)
{
    if (!m_layout.HitBar(event.GetX(), event.GetY()))
        return;
    m_bTracking = true;
    CaptureMouse();
}

void CBiSplitterWnd::OnMotion(wxMouseEvent& event)
{
    const bool onBar = m_bTracking || m_layout.HitBar(event.GetX(), event.GetY());
    SetCursor(onBar ? wxCursor(m_layout.IsSideBySide() ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS) : wxNullCursor);
    if (m_bTracking && event.Dragging())
        SetBarPosition(m_layout.IsSideBySide() ? event.GetX() : event.GetY());
}

void CBiSplitterWnd::OnLeftUp(wxMouseEvent& event)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    if (HasCapture())
        ReleaseMouse();
    // The layout clamps a drop beyond either edge.
    SetBarPosition(m_layout.IsSideBySide() ? event.GetX() : event.GetY());
    // The pane that was active before the drag is active again.
    if (GetActivePane() != -1)
        SetActivePane(GetActivePane());
    if (m_onBarMoved)
        m_onBarMoved();
}

void CBiSplitterWnd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_bTracking = false;
}

} // namespace velquin
