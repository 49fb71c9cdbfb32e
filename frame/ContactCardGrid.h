// Where the contact cards lie: cards of one size in rows as wide as the view allows, with a spacing
// around each, scrolled vertically. Only the cards inside the visible band are drawn or hit-tested, so a
// folder of hundreds of thousands of contacts costs a screenful.
#pragma once

#include <cstddef>

namespace velquin
{

class ContactCardGrid
{
public:
    struct Rect
    {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // Card size and spacing in pixels, already scaled for the display.
    void SetCardSize(int width, int height, int spacing);
    // The number of cards and the view's size; the scroll offset is kept inside the content.
    void SetExtent(size_t count, int viewWidth, int viewHeight);
    void ScrollTo(int y);

    int Columns() const { return m_nColumns; }
    int ContentHeight() const;
    int ScrollY() const { return m_nScrollY; }
    int MaxScrollY() const;
    // The first and one past the last card that show in the view.
    size_t FirstVisible() const;
    size_t EndVisible() const;
    // The card's place in view coordinates (after the scroll).
    Rect CardRect(size_t index) const;
    // The card under a point of the view; -1 for none.
    long HitTest(int x, int y) const;
    // The scroll offset that brings the card fully into view.
    int ScrollToShow(size_t index) const;

private:
    int m_nCardW = 260, m_nCardH = 175, m_nSpacing = 5;
    int m_nViewW = 0, m_nViewH = 0;
    int m_nColumns = 1;
    size_t m_nCount = 0;
    int m_nScrollY = 0;
};

} // namespace velquin
