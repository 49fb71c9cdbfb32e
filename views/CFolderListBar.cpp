// The folder lists of the navigation pane.
#include "views/CFolderListBar.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

namespace velquin
{

// The entries, drawn as picture and name.
class CFolderListBox : public wxVListBox
{
public:
    // The box keeps a reference to the bar's m_entries, so FillFolders changes what it draws; the
    // bar must outlive it, and the row count is set apart through SetItemCount.
    CFolderListBox(wxWindow* parent, const wxBitmap& icon,
                   const std::vector<OutlookShortcutBarFoldersDetails>& entries)
        : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_icon(icon),
          m_entries(entries)
    {
    }

    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override
    {
        const int pad = FromDIP(4);
        if (m_icon.IsOk())
            dc.DrawBitmap(m_icon, rect.x + pad, rect.y + (rect.height - m_icon.GetHeight()) / 2, true);
        dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                           : GetForegroundColour());
        // The text starts after the icon, with a pad on each side of it. For example, with pad 4
        // and a 16-pixel icon, x is rect.x + 24; with no icon it is rect.x + 8.
        const int x = rect.x + 2 * pad + (m_icon.IsOk() ? m_icon.GetWidth() : 0);
        dc.DrawText(wxString::FromUTF8(m_entries[n].strDisplayName), x,
                    rect.y + (rect.height - dc.GetCharHeight()) / 2);
    }
    wxCoord OnMeasureItem(size_t) const override
    {
        // Every row has the same height: at least 22 DIP, or the character height plus 8 DIP for
        // larger fonts. For example, a character height of 16 gives max(22, 24) = 24.
        return std::max(FromDIP(22), GetCharHeight() + FromDIP(8));
    }

private:
    wxBitmap m_icon;
    const std::vector<OutlookShortcutBarFoldersDetails>& m_entries;
};

CFolderListBar::CFolderListBar(wxWindow* parent, wxWindowID id, const wxString& caption, const wxBitmap& icon)
    : wxPanel(parent, id)
{
    SetBackgroundColour(*wxWHITE);
    m_pCaption = new wxStaticText(this, wxID_ANY, caption);
    m_pCaption->SetFont(m_pCaption->GetFont().Bold());
    // m_entries is still empty here and is filled later by FillFolders.
    m_pList = new CFolderListBox(this, icon, m_entries);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCaption, 0, wxALL, FromDIP(6));
    sizer->Add(m_pList, 1, wxEXPAND | wxLEFT, FromDIP(8));
    SetSizer(sizer);
    // A click, not a change of selection: the entry already selected loads again when clicked.
    m_pList->Bind(wxEVT_LEFT_UP,
                  [this](wxMouseEvent& event)
                  {
                      // Skip lets the list's own mouse handling, such as selecting the row, go on.
                      event.Skip();
                      // Returns wxNOT_FOUND for a click below the last row, which then loads
                      // nothing.
                      const int item = m_pList->VirtualHitTest(event.GetY());
                      // The load runs a modal dialog: not inside the toolkit's mouse handling.
                      if (item != wxNOT_FOUND)
                          CallAfter([this, item] { ClickEntry(static_cast<size_t>(item)); });
                  });
    m_pList->Bind(wxEVT_KEY_DOWN,
                  [this](wxKeyEvent& event)
                  {
                      // Enter on a selected entry loads it as a click would; every other key is
                      // passed on.
                      if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) &&
                          m_pList->GetSelection() != wxNOT_FOUND)
                          ClickEntry(static_cast<size_t>(m_pList->GetSelection()));
                      else
                          event.Skip();
                  });
}

void CFolderListBar::FillFolders(const std::vector<OutlookShortcutBarFoldersDetails>& folders,
                                 bool selectFirst)
{
    wxBusyCursor wait;
    m_entries = folders;
    m_pList->SetItemCount(m_entries.size());
    // The old selection is cleared, so no row of the previous list stays highlighted.
    m_pList->SetSelection(wxNOT_FOUND);
    m_pList->Refresh();
    Layout();
    // Here the first entry's click runs synchronously, not through CallAfter.
    if (selectFirst && !m_entries.empty())
        ClickEntry(0);
}

void CFolderListBar::RemoveAll()
{
    m_entries.clear();
    m_pList->SetItemCount(0);
    m_pList->Refresh();
}

size_t CFolderListBar::EntryCount() const
{
    return m_entries.size();
}

wxString CFolderListBar::EntryText(size_t index) const
{
    return index < m_entries.size() ? wxString::FromUTF8(m_entries[index].strDisplayName) : wxString();
}

wxString CFolderListBar::Caption() const
{
    return m_pCaption->GetLabel();
}

void CFolderListBar::ClickEntry(size_t index)
{
    // An index out of range, or an entry whose tree item is 0, is ignored, so the callback never
    // receives 0.
    if (index >= m_entries.size() || m_entries[index].hItem == 0)
        return;
    // The row is selected before the report, so the highlight matches a call made by code as well.
    m_pList->SetSelection(static_cast<int>(index));
    if (m_onEntryClick)
        m_onEntryClick(m_entries[index].hItem);
}

} // namespace velquin
