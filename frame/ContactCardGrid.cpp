// Contact card layout.
#include "frame/ContactCardGrid.h"

#include <algorithm>

namespace velquin
{

void ContactCardGrid::SetCardSize(int width, int height, int spacing)
{
    m_nCardW = std::max(1, width);
    m_nCardH = std::max(1, height);
    m_nSpacing = std::max(0, spacing);
    SetExtent(m_nCount, m_nViewW, m_nViewH);
}

void ContactCardGrid::SetExtent(size_t count, int viewWidth, int viewHeight)
{
    m_nCount = count;
    m_nViewW = std::max(0, viewWidth);
    m_nViewH = std::max(0, viewHeight);
    m_nColumns = std::max(1, (m_nViewW - m_nSpacing) / (m_nCardW + m_nSpacing));
    ScrollTo(m_nScrollY);
}

void ContactCardGrid::ScrollTo(int y)
{
    m_nScrollY = std::clamp(y, 0, MaxScrollY());
}

int ContactCardGrid::ContentHeight() const
{
    const long long rows = (static_cast<long long>(m_nCount) + m_nColumns - 1) / m_nColumns;
    const long long height = rows * (m_nCardH + m_nSpacing) + m_nSpacing;
    return static_cast<int>(std::min<long long>(height, 0x7fffffff));
}

int ContactCardGrid::MaxScrollY() const
{
    return std::max(0, ContentHeight() - m_nViewH);
}

size_t ContactCardGrid::FirstVisible() const
{
    const size_t row = static_cast<size_t>(std::max(0, m_nScrollY - m_nSpacing) / (m_nCardH + m_nSpacing));
    return std::min(m_nCount, row * static_cast<size_t>(m_nColumns));
}

size_t ContactCardGrid::EndVisible() const
{
    const size_t rowEnd = static_cast<size_t>((m_nScrollY + m_nViewH) / (m_nCardH + m_nSpacing)) + 1;
    return std::min(m_nCount, rowEnd * static_cast<size_t>(m_nColumns));
}

ContactCardGrid::Rect ContactCardGrid::CardRect(size_t index) const
{
    const int column = static_cast<int>(index % static_cast<size_t>(m_nColumns));
    const long long row = static_cast<long long>(index / static_cast<size_t>(m_nColumns));
    const long long y = m_nSpacing + row * (m_nCardH + m_nSpacing) - m_nScrollY;
    return {m_nSpacing + column * (m_nCardW + m_nSpacing),
            static_cast<int>(std::clamp<long long>(y, -(1 << 30), 1 << 30)), m_nCardW, m_nCardH};
}

long ContactCardGrid::HitTest(int x, int y) const
{
    for (size_t i = FirstVisible(); i < EndVisible(); ++i)
    {
        const Rect r = CardRect(i);
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
            return static_cast<long>(i);
    }
    return -1;
}

int ContactCardGrid::ScrollToShow(size_t index) const
{
    const long long top = m_nSpacing + static_cast<long long>(index / static_cast<size_t>(m_nColumns)) *
                                           (m_nCardH + m_nSpacing);
    if (top < m_nScrollY)
        return static_cast<int>(top - m_nSpacing);
    if (top + m_nCardH > m_nScrollY + m_nViewH)
        return static_cast<int>(top + m_nCardH + m_nSpacing - m_nViewH);
    return m_nScrollY;
}

} // namespace velquin
