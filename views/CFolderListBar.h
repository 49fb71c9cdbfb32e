// A folder list of the navigation pane's Calendar, Contacts and Tasks pages: one entry per calendar,
// contact or task folder the scan found, under a group caption, each with the page's icon. A click on
// an entry (also on the entry already selected, which loads it again) reports the folder's tree item.
#pragma once

#include "records/OutlookShortcutBarFoldersDetails.h"

#include <functional>
#include <vector>
#include <wx/bitmap.h>
#include <wx/panel.h>

class wxStaticText;

namespace velquin
{

class CFolderListBox;

class CFolderListBar : public wxPanel
{
public:
    // caption: the group caption ("Calendar Folder:"...); icon: the entries' picture.
    CFolderListBar(wxWindow* parent, wxWindowID id, const wxString& caption, const wxBitmap& icon);

    // Rebuilds the entries from the folders; with selectFirst and at least one folder, the first
    // folder's click runs at once.
    void FillFolders(const std::vector<OutlookShortcutBarFoldersDetails>& folders, bool selectFirst);
    void RemoveAll();
    size_t EntryCount() const;
    wxString EntryText(size_t index) const;
    wxString Caption() const;
    // Clicks the entry as the user does.
    void ClickEntry(size_t index);

    // An entry was clicked: its folder's tree item (never 0).
    std::function<void(TreeItem)> m_onEntryClick;

private:
    wxStaticText* m_pCaption = nullptr;
    CFolderListBox* m_pList = nullptr;
    std::vector<OutlookShortcutBarFoldersDetails> m_entries;
};

} // namespace velquin
