// The two-pane splitter of the main window: two pane windows side by side or one above the other,
// with a bar that the user drags and that keeps its proportion when the window is resized.
// The geometry is SplitterLayout's; this class paints the bar, places the panes and tracks the mouse.
#pragma once

#include "frame/SplitterLayout.h"

#include <functional>
#include <wx/window.h>

namespace velquin
{

class CBiSplitterWnd : public wxWindow
{
public:
    CBiSplitterWnd(wxWindow* parent, wxWindowID id, int style);

    // Shows the window (a child of the splitter) in pane 0 or 1; the window the pane showed before is
    // hidden. False for any other pane number.
    bool SetPaneWindow(int pane, wxWindow* window);
    wxWindow* GetPaneWindow(int pane) const { return pane == 0 || pane == 1 ? m_pPane[pane] : nullptr; }
    // Shows the pane; a hidden splitter shows again, with this pane alone when the other was shown.
    bool ShowPane(int pane);
    // Hides the pane (the other fills the splitter); hiding the last shown pane hides the splitter.
    bool HidePane(int pane);
    // The same for the pane that shows the window; false when no pane shows it.
    bool ShowPaneByWindow(wxWindow* window);
    bool HidePaneByWindow(wxWindow* window);
    // True when the pane is shown and the splitter window is visible.
    bool IsPaneShown(int pane) const { return m_layout.IsPaneShown(pane) && IsSplitterVisible(); }
    bool IsSplitterVisible() const { return IsShown(); }
    // Gives the pane the whole splitter, or gives both panes their places back.
    bool ToggleMaximizePane(int pane);

    // Makes the pane's window the active (focused) one and remembers the pane.
    bool SetActivePane(int pane);
    int GetActivePane() const { return m_layout.ActivePane(); }

    int GetSplitterStyle() const { return m_layout.Style(); }
    void SetSplitterStyle(int mask, int bits);
    int GetPaneStyle(int pane) const { return m_layout.PaneStyle(pane); }
    bool SetPaneStyle(int pane, int mask, int bits);
    // Places the bar at pos of the splitter's current extent.
    void SetBarPosition(int pos);
    // Places the bar at that many thousandths of the extent, now and at every later size (also while
    // the splitter has no size yet).
    void SetBarProportion(int permille);
    // The user let go of the bar.
    std::function<void()> m_onBarMoved;
    void SetBarWidth(int width);
    const SplitterLayout& Layout() const { return m_layout; }

    void RecalcLayout();

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    int PaneOfWindow(const wxWindow* window) const;
    // Shows or hides the splitter window as the layout says.
    void ApplySplitterShown();

    SplitterLayout m_layout;
    wxWindow* m_pPane[2] = {nullptr, nullptr};
    bool m_bTracking = false;
};

} // namespace velquin
