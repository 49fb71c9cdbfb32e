// Geometry of the two-pane splitter.
#include "frame/SplitterLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velquin
{

bool SplitterLayout::SetPaneShown(int pane, bool shown)
{
    if (pane != 0 && pane != 1)
        return false;
    m_bShown[pane] = shown;
    return true;
}

bool SplitterLayout::HidePane(int pane)
{
    if (pane != 0 && pane != 1)
        return false;
    m_bShown[pane] = false;
    if (!m_bShown[1 - pane])
        m_bSplitterShown = false;
    if (m_nMaximizedPane == pane)
        m_nMaximizedPane = -1;
    return true;
}

bool SplitterLayout::ShowPane(int pane)
{
    if (pane != 0 && pane != 1)
        return false;
    if (!m_bShown[pane] && m_bShown[1 - pane] && !m_bSplitterShown)
        m_bShown[1 - pane] = false; // the hidden splitter comes back with this pane alone
    m_bShown[pane] = true;
    m_bSplitterShown = true;
    return true;
}

bool SplitterLayout::ToggleMaximizePane(int pane)
{
    if (pane != 0 && pane != 1)
        return false;
    m_nMaximizedPane = m_nMaximizedPane == -1 ? pane : -1;
    return true;
}

bool SplitterLayout::SetActivePane(int pane)
{
    if (pane != 0 && pane != 1)
        return false;
    m_nActivePane = pane;
    return true;
}

bool SplitterLayout::SetPaneStyle(int pane, int mask, int bits)
{
    if (pane != 0 && pane != 1)
        return false;
    m_nPaneStyle[pane] = (m_nPaneStyle[pane] & ~mask) | bits;
    return true;
}

void SplitterLayout::SetBarPosition(int pos, int extent)
{
    m_nBarPos = pos;
    m_nSavedBarPos = pos;
    m_nSavedExtent = extent;
}

void SplitterLayout::Layout(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const SplitRect whole{0, 0, width, height};
    // A maximised pane covers the other one as if it were hidden; the other keeps its own flag.
    bool shownNow[2] = {m_bShown[0], m_bShown[1]};
    if (m_nMaximizedPane != -1 && m_bShown[m_nMaximizedPane])
        shownNow[1 - m_nMaximizedPane] = false;
    if (!shownNow[0] && !shownNow[1])
    {
        m_bBarShown = false;
        m_rcPane[0] = m_rcPane[1] = m_rcBar = SplitRect{};
        return;
    }
    if (shownNow[0] != shownNow[1])
    {
        m_bBarShown = false;
        const int shown = shownNow[0] ? 0 : 1;
        m_rcPane[shown] = whole;
        m_rcPane[1 - shown] = SplitRect{};
        m_rcBar = SplitRect{};
        return;
    }

    const bool side = IsSideBySide();
    const int extent = side ? width : height;
    if (m_nSavedExtent == 0)
    {
        m_nSavedBarPos = m_nBarPos;
        m_nSavedExtent = extent;
    }
    if (m_nStyle & kProportional)
    {
        // Rounded to the nearest pixel, as a 64-bit multiply-divide does.
        m_nBarPos = static_cast<int>(
            std::llround(static_cast<double>(int64_t{m_nSavedBarPos} * extent) / m_nSavedExtent));
    }
    else if (m_nStyle & kKeepRightSize)
    {
        m_nBarPos = m_nSavedBarPos + extent - m_nSavedExtent;
        m_nSavedBarPos = m_nBarPos;
        m_nSavedExtent = extent;
    }
    m_nBarPos = std::clamp(m_nBarPos, 0, std::max(0, extent - m_nBarWidth));

    if (side)
    {
        m_rcPane[0] = {0, 0, m_nBarPos, height};
        m_rcBar = {m_nBarPos, 0, m_nBarWidth, height};
        m_rcPane[1] = {m_nBarPos + m_nBarWidth, 0, width - m_nBarPos - m_nBarWidth, height};
    }
    else
    {
        m_rcPane[0] = {0, 0, width, m_nBarPos};
        m_rcBar = {0, m_nBarPos, width, m_nBarWidth};
        m_rcPane[1] = {0, m_nBarPos + m_nBarWidth, width, height - m_nBarPos - m_nBarWidth};
    }
    m_bBarShown = true;
}

bool SplitterLayout::HitBar(int x, int y) const
{
    return m_bBarShown && x >= m_rcBar.x && x < m_rcBar.x + m_rcBar.width && y >= m_rcBar.y &&
           y < m_rcBar.y + m_rcBar.height;
}

} // namespace velquin
