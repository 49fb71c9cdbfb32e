// The navigation pane.
#include "app/COutlookBar.h"

#include "res/StringTable.h"
#include "views/CCalendarBarDlg.h"
#include "views/CFolderListBar.h"
#include "views/CLeftTreeCtrl.h"

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace velquin
{
namespace
{

// Label string and picture of each page, in page order.
struct PageInfo
{
    // String resource id of the page's button label.
    int labelId;
    const char* art;
};
// Indexed by page number minus one, since pages count from 1 (Mail) to 4 (Tasks).
constexpr PageInfo kPages[4] = {
    {134, wxART_FOLDER}, {306, wxART_LIST_VIEW}, {312, wxART_HELP_BOOK}, {313, wxART_TICK_MARK}};

// Fetches a resource string and converts it from UTF-8 for the toolkit.
wxString Text(int id)
{
    return wxString::FromUTF8(std::string(GetResourceString(id)));
}

} // namespace

COutlookBar::COutlookBar(wxWindow* parent, wxWindowID id, FolderTreeModel& tree) : wxPanel(parent, id)
{
    m_pBook = new wxSimplebook(this, wxID_ANY);
    m_pFolderTree = new CLeftTreeCtrl(m_pBook, wxID_ANY, tree);
    // No buttons exist yet, so GetPageLabel falls back to the resource label for Mail.
    m_pBook->AddPage(m_pFolderTree, GetPageLabel(kPageMail));

    // The page number picks the picture from kPages; for example, kPageCalendar (2) uses
    // kPages[1].
    const auto icon = [this](int page)
    { return wxArtProvider::GetBitmap(kPages[page - 1].art, wxART_MENU, FromDIP(wxSize(16, 16))); };
    m_pCalendarBar = new CCalendarBarDlg(m_pBook, wxID_ANY, icon(kPageCalendar));
    // Pages are added in page order, so a book index is always the page number minus one. The
    // simple book shows no labels, so these stay empty.
    m_pBook->AddPage(m_pCalendarBar, "");
    // The toolkit takes window ids below 32767 only; nothing looks these lists up by their ids.
    m_pContactBar = new CFolderListBar(m_pBook, wxID_ANY, Text(315), icon(kPageContacts));
    m_pBook->AddPage(m_pContactBar, "");
    m_pTasksBar = new CFolderListBar(m_pBook, wxID_ANY, Text(316), icon(kPageTasks));
    m_pBook->AddPage(m_pTasksBar, "");

    // The pane's caption bar, as docked panes have one.
    auto* captionBar = new wxPanel(this, wxID_ANY);
    captionBar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_pCaption = new wxStaticText(captionBar, wxID_ANY, "Shortcuts");
    m_pCaption->SetFont(m_pCaption->GetFont().Bold());
    auto* captionSizer = new wxBoxSizer(wxHORIZONTAL);
    captionSizer->Add(m_pCaption, 0, wxALL, FromDIP(4));
    captionBar->SetSizer(captionSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(captionBar, 0, wxEXPAND);
    sizer->Add(m_pBook, 1, wxEXPAND);
    // One toggle button per page, stored at page minus one so that SetActivePage and the label
    // methods can find it.
    for (int page = kPageMail; page <= kPageTasks; ++page)
    {
        const PageInfo& info = kPages[page - 1];
        auto* button = new wxToggleButton(this, wxID_ANY,
                                          wxString::FromUTF8(std::string(GetResourceString(info.labelId))),
                                          wxDefaultPosition, wxDefaultSize, wxBU_LEFT);
        button->SetBitmap(wxArtProvider::GetBitmap(info.art, wxART_BUTTON, FromDIP(wxSize(24, 22))));
        button->Bind(wxEVT_TOGGLEBUTTON, [this, page](wxCommandEvent&) { OnPageButton(page); });
        m_pButtons[page - 1] = button;
        sizer->Add(button, 0, wxEXPAND | wxTOP, 1);
    }
    SetSizer(sizer);
    // Puts the book and the buttons in step from the start, with only Mail pressed.
    SetActivePage(kPageMail);
}

bool COutlookBar::SetActivePage(int page)
{
    if (page < kPageMail || page > kPageTasks)
        return false;
    m_nActivePage = page;
    // ChangeSelection switches the page without sending the book's page-change events.
    m_pBook->ChangeSelection(page - 1);
    for (int p = kPageMail; p <= kPageTasks; ++p)
        m_pButtons[p - 1]->SetValue(p == page);
    return true;
}

void COutlookBar::OnPageButton(int page)
{
    // A click has already flipped the button. Clicking the active page would un-press it, and a
    // refused change would leave the clicked button pressed; SetActivePage puts both cases back. A
    // null m_canChangePage allows every change.
    if (page == m_nActivePage || (m_canChangePage && !m_canChangePage()))
    {
        // Refused (or no change): the buttons show the page in force again.
        SetActivePage(m_nActivePage);
        return;
    }
    // The page is switched before m_onPageChanged runs, so the handler sees the new ActivePage.
    SetActivePage(page);
    if (m_onPageChanged)
        m_onPageChanged(page);
    Layout();
}

void COutlookBar::SetPageLabel(int page, const wxString& label)
{
    // Numbers outside 1-4 are ignored.
    if (page >= kPageMail && page <= kPageTasks)
        m_pButtons[page - 1]->SetLabel(label);
}

wxString COutlookBar::GetPageLabel(int page) const
{
    if (page < kPageMail || page > kPageTasks)
        return wxString();
    // Until the buttons exist, as during construction, the plain resource label is returned
    // instead.
    if (m_pButtons[page - 1])
        return m_pButtons[page - 1]->GetLabel();
    return wxString::FromUTF8(std::string(GetResourceString(kPages[page - 1].labelId)));
}

wxString COutlookBar::GetCaption() const
{
    return m_pCaption->GetLabel();
}

void COutlookBar::ResetPages()
{
    for (int page = kPageMail; page <= kPageTasks; ++page)
        SetPageLabel(page, wxString::FromUTF8(std::string(GetResourceString(kPages[page - 1].labelId))));
    m_pCalendarBar->ResetMarkedDays();
    m_pContactBar->RemoveAll();
    m_pTasksBar->RemoveAll();
}

} // namespace velquin
