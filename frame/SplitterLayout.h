// The geometry of the two-pane splitter, without a window: where the bar and the two panes go for a
// given client size, which panes are shown, and how the bar keeps its proportion when the splitter is
// resized. The window class only paints the bar, moves its two children and forwards mouse drags.
#pragma once

namespace velquin
{

struct SplitRect
{
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const SplitRect&, const SplitRect&) = default;
};

class SplitterLayout
{
public:
    // Style bits: the arrangement (side by side, or one above the other) and the resize mode.
    static constexpr int kSideBySide = 0x01;
    static constexpr int kAboveBelow = 0x02;
    static constexpr int kKeepRightSize = 0x08; // the bar keeps its distance from the far edge
    static constexpr int kProportional = 0x10;  // the bar keeps its proportion of the extent
    static constexpr int kArrangementMask = 0x3F;

    explicit SplitterLayout(int style = 0x20 | kProportional | kAboveBelow) : m_nStyle(style) {}

    int Style() const { return m_nStyle; }
    // Replaces the masked bits of the style.
    void SetStyle(int mask, int bits) { m_nStyle = (m_nStyle & ~mask) | bits; }
    bool IsSideBySide() const { return (m_nStyle & kSideBySide) != 0; }

    // Panes are 0 and 1; any other number is refused (false, nothing changes).
    bool SetPaneShown(int pane, bool shown);
    // The pane's own flag; a maximised other pane covers it in the layout without changing it.
    bool IsPaneShown(int pane) const { return pane == 0 || pane == 1 ? m_bShown[pane] : false; }

    // Whether the pane's window shows now: its pane is shown, the splitter is, and the other pane is not
    // maximised over it.
    bool IsPaneVisible(int pane) const
    {
        return IsPaneShown(pane) && m_bSplitterShown && (m_nMaximizedPane == -1 || m_nMaximizedPane == pane);
    }

    // Whether the splitter window itself is shown. Hiding the last shown pane hides the splitter
    // instead; showing a pane brings it back.
    bool IsSplitterShown() const { return m_bSplitterShown; }
    void SetSplitterShown(bool shown) { m_bSplitterShown = shown; }
    // Hides the pane: the other one fills the splitter, or, when it is hidden too, the splitter hides.
    bool HidePane(int pane);
    // Shows the pane; a hidden splitter shows again with this pane alone.
    bool ShowPane(int pane);

    // Gives one pane the whole splitter, or, when a pane is maximised, gives both their place back.
    // Refuses other pane numbers.
    bool ToggleMaximizePane(int pane);
    // The maximised pane; -1 when none is.
    int MaximizedPane() const { return m_nMaximizedPane; }

    // The pane activated last; -1 until one is.
    int ActivePane() const { return m_nActivePane; }
    bool SetActivePane(int pane);

    // A pane's style word (border, caption and button bits; the main window's panes have none).
    int PaneStyle(int pane) const { return pane == 0 || pane == 1 ? m_nPaneStyle[pane] : 0; }
    bool SetPaneStyle(int pane, int mask, int bits);

    // Places the bar at pos for a splitter of that extent (width side by side, else height); later
    // resizes keep the bar in proportion.
    void SetBarPosition(int pos, int extent);
    void SetBarWidth(int width) { m_nBarWidth = width < 0 ? 0 : width; }
    int BarPosition() const { return m_nBarPos; }
    int BarWidth() const { return m_nBarWidth; }

    // Lays the panes out in a client area of that size. An empty area leaves the layout as it was.
    void Layout(int width, int height);
    const SplitRect& PaneRect(int pane) const { return m_rcPane[pane == 1 ? 1 : 0]; }
    const SplitRect& BarRect() const { return m_rcBar; }
    bool BarShown() const { return m_bBarShown; }
    // True when the point lies on the bar.
    bool HitBar(int x, int y) const;

private:
    int m_nStyle;
    int m_nBarPos = 0;
    int m_nSavedBarPos = 0;
    int m_nSavedExtent = 0;
    int m_nBarWidth = 5;
    bool m_bShown[2] = {true, true};
    bool m_bSplitterShown = true;
    int m_nMaximizedPane = -1;
    int m_nActivePane = -1;
    int m_nPaneStyle[2] = {0, 0};
    bool m_bBarShown = false;
    SplitRect m_rcPane[2];
    SplitRect m_rcBar;
};

} // namespace velquin
