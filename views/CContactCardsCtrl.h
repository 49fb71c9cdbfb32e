// The grid of contact cards: one card per contact or contact group, with a picture, the name, up to seven
// value lines and the detail text, in rows as wide as the view, scrolled vertically. Cards are formatted
// and drawn only while visible, so a folder of hundreds of thousands of contacts fills at once.
#pragma once

#include "frame/ContactCardGrid.h"
#include "records/ContactsDetailsData.h"

#include <vector>
#include <wx/window.h>

class wxGraphicsContext;
class wxDC;

namespace velquin
{

class CContactCardsCtrl : public wxWindow
{
public:
    CContactCardsCtrl(wxWindow* parent, wxWindowID id);

    // Shows these contacts (null entries skipped); the records stay the caller's and must outlive the
    // cards or be removed first.
    void SetContacts(std::vector<const ContactsDetailsData*> contacts);
    void RemoveAll();
    size_t CardCount() const { return m_contacts.size(); }
    ContactCardGrid& Grid() { return m_grid; }
    // Draws the visible cards into a device context of the control's size.
    void Draw(wxDC& dc);
    // The card under a point of the control; -1 for none.
    long HitTest(const wxPoint& point) const { return m_grid.HitTest(point.x, point.y); }
    // A card's title (the name) as it is drawn: cut with "..." to the card's width; empty for no card.
    wxString DrawnTitle(size_t index) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void ScrollTo(int y);
    void UpdateLayout();
    void DrawCard(wxGraphicsContext& gc, size_t index);
    // The header's lines, each fitted to the card, in the title font the context is set to here.
    std::vector<wxString> HeaderLines(wxGraphicsContext& gc, size_t index) const;

    std::vector<const ContactsDetailsData*> m_contacts;
    ContactCardGrid m_grid;
};

} // namespace velquin
