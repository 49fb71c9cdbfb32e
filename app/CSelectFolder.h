// The file-selection dialog "Select Files": lists the mailbox files a search of the chosen folder finds,
// with their size and times, and scans the ticked ones. The start dialog opens it from Select Identity
// when no client family is chosen.
#pragma once

#include "scan/CFindThread.h"

#include <memory>
#include <wx/dialog.h>

class wxListCtrl;
class wxButton;

namespace velquin
{

class CMainFrame;
class CStartRecovery;

class CSelectFolder : public wxDialog
{
public:
    CSelectFolder(CStartRecovery* startDialog, CMainFrame& frame);
    // Stops and joins the search if it still runs.
    ~CSelectFolder() override;

    bool IsSearching() const { return m_pFindThread != nullptr; }

private:
    void OnSearchDone();
    void OnSelectAll(bool ticked);
    void UpdateButtons();
    void OnConvert();
    void OnCancel();

    CStartRecovery* m_pStartDialog;
    CMainFrame& m_frame;
    std::unique_ptr<CFindThread> m_pFindThread;
    bool m_bListReady = false;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pSelectAll = nullptr;
    wxButton* m_pUnselectAll = nullptr;
    wxButton* m_pConvert = nullptr;
    wxButton* m_pCancel = nullptr;
};

} // namespace velquin
