// The contact cards.
#include "views/CContactCardsCtrl.h"

#include "frame/ContactCardText.h"
#include "views/ScrollEvents.h"

#include <algorithm>
#include <memory>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/tokenzr.h>

namespace velquin
{
namespace
{

// A person's outline: the head over the shoulders.
void DrawPerson(wxGraphicsContext& gc, double x, double y, double size, const wxColour& colour)
{
    // The head is a circle 0.4 of the size, placed at x + 0.3·size so it is centred. The body is a
    // half disc of radius size/2 whose flat edge lies on y + size. For size 34: the head is 13.6
    // wide at x + 10.2, and the body rises 17 from the bottom.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    gc.DrawEllipse(x + size * 0.3, y, size * 0.4, size * 0.4);
    wxGraphicsPath body = gc.CreatePath();
    body.AddArc(x + size / 2, y + size, size / 2, M_PI, 2 * M_PI, true);
    body.CloseSubpath();
    gc.FillPath(body);
}

// A card line as drawn in the context's current font, shortened to the room left on the card and
// ended with the mark.
wxString FitLine(wxGraphicsContext& gc, const wxString& line, double room, std::string_view mark = "..")
{
    // The width of a piece of text is measured in the context's current font, so FitCardLine cuts
    // the line to what that font can fit in the room given.
    const auto width = [&gc](std::string_view text)
    {
        double w = 0, h = 0;
        gc.GetTextExtent(wxString::FromUTF8(text.data(), text.size()), &w, &h);
        return w;
    };
    return wxString::FromUTF8(FitCardLine(line.utf8_string(), room, width, mark));
}

} // namespace

CContactCardsCtrl::CContactCardsCtrl(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    const wxSize card = FromDIP(wxSize(260, 175));
    m_grid.SetCardSize(card.x, card.y, 5);
    Bind(wxEVT_PAINT, &CContactCardsCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CContactCardsCtrl::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &CContactCardsCtrl::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CContactCardsCtrl::OnKey, this);
    BindCanvasEvents(this, [this](wxScrollWinEvent& event) { OnScroll(event); });
}

void CContactCardsCtrl::SetContacts(std::vector<const ContactsDetailsData*> contacts)
{
    // Null entries are dropped here, so drawing can dereference every stored contact.
    contacts.erase(std::remove(contacts.begin(), contacts.end(), nullptr), contacts.end());
    m_contacts = std::move(contacts);
    // A new list starts scrolled to the top.
    m_grid.ScrollTo(0);
    UpdateLayout();
}

void CContactCardsCtrl::RemoveAll()
{
    m_contacts.clear();
    // shrink_to_fit frees the vector's memory along with its contents.
    m_contacts.shrink_to_fit();
    UpdateLayout();
}

void CContactCardsCtrl::UpdateLayout()
{
    const wxSize size = GetClientSize();
    m_grid.SetExtent(m_contacts.size(), size.x, size.y);
    // When the cards fit the height, a zero range hides the scrollbar; otherwise the thumb is one
    // client height over the full content height.
    if (m_grid.MaxScrollY() > 0)
        SetScrollbar(wxVERTICAL, m_grid.ScrollY(), size.y, m_grid.ContentHeight());
    else
        SetScrollbar(wxVERTICAL, 0, 0, 0);
    Refresh();
}

void CContactCardsCtrl::ScrollTo(int y)
{
    m_grid.ScrollTo(y);
    UpdateLayout();
}

void CContactCardsCtrl::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    event.Skip();
}

void CContactCardsCtrl::OnScroll(wxScrollWinEvent& event)
{
    // A line step is 40 DIP, and a page is the client height minus one line, never less than a
    // line. For a 300 DIP tall window, a page is 260 DIP.
    const int line = FromDIP(40);
    const int page = std::max(line, GetClientSize().y - line);
    ScrollTo(ScrollEventTarget(event, m_grid.ScrollY(), line, page, m_grid.MaxScrollY()));
}

void CContactCardsCtrl::OnWheel(wxMouseEvent& event)
{
    const int steps = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    // Each whole notch scrolls 60 DIP, forward rotation (positive) moving toward the top; a
    // partial turn below one delta truncates to 0 and does not scroll.
    ScrollTo(m_grid.ScrollY() - steps * FromDIP(60));
}

void CContactCardsCtrl::OnKey(wxKeyEvent& event)
{
    // The page step is kept at least 1, so PageUp and PageDown still move in a very short window.
    const int page = std::max(1, GetClientSize().y - FromDIP(40));
    switch (event.GetKeyCode())
    {
    case WXK_PAGEUP:
        ScrollTo(m_grid.ScrollY() - page);
        break;
    case WXK_PAGEDOWN:
        ScrollTo(m_grid.ScrollY() + page);
        break;
    case WXK_UP:
        ScrollTo(m_grid.ScrollY() - FromDIP(40));
        break;
    case WXK_DOWN:
        ScrollTo(m_grid.ScrollY() + FromDIP(40));
        break;
    case WXK_HOME:
        ScrollTo(0);
        break;
    case WXK_END:
        ScrollTo(m_grid.MaxScrollY());
        break;
    default:
        event.Skip();
    }
}

void CContactCardsCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CContactCardsCtrl::Draw(wxDC& dc)
{
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // If no graphics context can be made from the DC, only the white background is painted.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return;
    // Only the cards the grid reports as visible are formatted and drawn.
    for (size_t i = m_grid.FirstVisible(); i < m_grid.EndVisible(); ++i)
        DrawCard(*gc, i);
}

std::vector<wxString> CContactCardsCtrl::HeaderLines(wxGraphicsContext& gc, size_t index) const
{
    // The header font is set here, so both the drawing and DrawnTitle measure and cut the header
    // in the same font.
    gc.SetFont(GetFont().Bold().Larger(), *wxBLACK);
    const double room = m_grid.CardRect(index).w - FromDIP(10);
    std::vector<wxString> lines;
    // The header starts with a line break: the name stands on the card's second line.
    wxStringTokenizer header(wxString::FromUTF8(FormatCard(*m_contacts[index]).strHeader), "\n",
                             wxTOKEN_RET_EMPTY_ALL);
    while (header.HasMoreTokens())
        lines.push_back(FitLine(gc, header.GetNextToken(), room, kCardTitleCut));
    return lines;
}

wxString CContactCardsCtrl::DrawnTitle(size_t index) const
{
    if (index >= m_contacts.size())
        return wxString();
    // A one-pixel memory bitmap provides a graphics context for measuring the title in the card
    // font, without painting anything on screen.
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return wxString();
    const std::vector<wxString> lines = HeaderLines(*gc, index);
    // The title is the second header line with its leading blanks stripped, or empty when the
    // header has no second line.
    return lines.size() > 1 ? lines[1].Strip(wxString::leading) : wxString();
}

void CContactCardsCtrl::DrawCard(wxGraphicsContext& gc, size_t index)
{
    const ContactCardText text = FormatCard(*m_contacts[index]);
    const ContactCardGrid::Rect r = m_grid.CardRect(index);
    gc.SetPen(wxPen(wxColour(200, 208, 220)));
    gc.SetBrush(wxBrush(text.bGroup ? wxColour(244, 248, 240) : wxColour(244, 247, 252)));
    gc.DrawRoundedRectangle(r.x, r.y, r.w - 1, r.h - 1, FromDIP(4));
    const double picture = FromDIP(34);
    const wxColour figure = text.bGroup ? wxColour(120, 160, 110) : wxColour(110, 140, 190);
    if (text.bGroup)
    {
        // A group is drawn as two smaller figures: a lighter one behind, offset right and up, and
        // the normal one in front.
        DrawPerson(gc, r.x + FromDIP(14), r.y + FromDIP(10), picture * 0.8, figure.ChangeLightness(130));
        DrawPerson(gc, r.x + FromDIP(4), r.y + FromDIP(16), picture * 0.8, figure);
    }
    else
        DrawPerson(gc, r.x + FromDIP(6), r.y + FromDIP(12), picture, figure);

    gc.PushState();
    // Clipping to the card keeps long lines and the description from spilling onto neighbouring
    // cards; PopState below lifts the clip again.
    gc.Clip(r.x, r.y, r.w - 2, r.h - 2);
    double w = 0, lineHeight = 0;
    const std::vector<wxString> header = HeaderLines(gc, index);
    // "Ag" is measured to take a line height that covers both ascenders and descenders.
    gc.GetTextExtent("Ag", &w, &lineHeight);
    double y = r.y + FromDIP(4);
    for (const wxString& line : header)
    {
        gc.DrawText(line, r.x + FromDIP(4), y);
        y += lineHeight;
    }
    const double room = r.w - FromDIP(10);
    gc.SetFont(GetFont(), wxColour(30, 30, 30));
    double bodyLine = 0;
    gc.GetTextExtent("Ag", &w, &bodyLine);
    wxStringTokenizer body(wxString::FromUTF8(text.strBody), "\n");
    // Body lines stop while one line of room is still left at the bottom, kept free for the
    // description. With a card 175 high and lines of 16, drawing stops once y + 16 reaches r.y +
    // 159.
    while (body.HasMoreTokens() && y + bodyLine < r.y + r.h - bodyLine)
    {
        gc.DrawText(FitLine(gc, body.GetNextToken(), room), r.x + FromDIP(4), y);
        y += bodyLine;
    }
    if (!text.strDescription.empty())
    {
        gc.SetFont(GetFont().Italic(), wxColour(90, 90, 90));
        // The description is indented 8 instead of 4, so it gets 4 less room; it sits one line
        // plus 4 DIP above the card's bottom edge.
        gc.DrawText(FitLine(gc, wxString::FromUTF8(text.strDescription), room - FromDIP(4)), r.x + FromDIP(8),
                    r.y + r.h - bodyLine - FromDIP(4));
    }
    gc.PopState();
}

} // namespace velquin
