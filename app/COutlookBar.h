// The navigation pane at the left of the main window: four pages (Mail with the folder tree, Calendar,
// Contacts, Tasks), each chosen by a large button at the pane's foot. The frame decides whether a page
// change is allowed (not before the first scan has ended) and what a change does.
#pragma once

#include <functional>
#include <wx/panel.h>

class wxSimplebook;
class wxStaticText;
class wxToggleButton;

namespace velquin
{

class CLeftTreeCtrl;
class FolderTreeModel;
class CCalendarBarDlg;
class CFolderListBar;

class COutlookBar : public wxPanel
{
public:
    // Page numbers, also the view numbers and folder kinds.
    enum Page
    {
        kPageMail = 1,
        kPageCalendar = 2,
        kPageContacts = 3,
        kPageTasks = 4,
    };

    COutlookBar(wxWindow* parent, wxWindowID id, FolderTreeModel& tree);

    CLeftTreeCtrl& FolderTree() { return *m_pFolderTree; }
    // The Calendar page (month calendar and calendar folders) and the folder lists of the Contacts and
    // Tasks pages.
    CCalendarBarDlg& CalendarBar() { return *m_pCalendarBar; }
    CFolderListBar& ContactBar() { return *m_pContactBar; }
    CFolderListBar& TasksBar() { return *m_pTasksBar; }

    // The active page number.
    int ActivePage() const { return m_nActivePage; }
    // Makes a page active without asking the frame; false for a number outside 1-4.
    bool SetActivePage(int page);
    // The label of a page's button (a scan may add counts).
    void SetPageLabel(int page, const wxString& label);
    wxString GetPageLabel(int page) const;
    // The caption over the pages ("Shortcuts").
    wxString GetCaption() const;

    // Puts back the plain page labels and empties the calendar, contact and task folder lists.
    void ResetPages();

    // Asked before the user changes the page; false refuses the change.
    std::function<bool()> m_canChangePage;
    // Told after the user changed the page.
    std::function<void(int)> m_onPageChanged;

private:
    void OnPageButton(int page);

    wxStaticText* m_pCaption = nullptr;
    wxSimplebook* m_pBook = nullptr;
    wxToggleButton* m_pButtons[4] = {};
    CLeftTreeCtrl* m_pFolderTree = nullptr;
    CCalendarBarDlg* m_pCalendarBar = nullptr;
    CFolderListBar* m_pContactBar = nullptr;
    CFolderListBar* m_pTasksBar = nullptr;
    int m_nActivePage = kPageMail;
};

} // namespace velquin
