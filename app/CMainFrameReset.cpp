// The end of a conversion session: the main window throws away the scan's records, views, tree and
// temporary files before a new selection and at exit.
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "frame/TempFolderCleanup.h"
#include "platform/TempFolders.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"
#include "views/CReadingPaneFormView.h"
#include "views/CScanListFormView.h"

#include <wx/button.h>

namespace velquin
{

namespace fs = std::filesystem;

void CMainFrame::ResetSession()
{
    // Everything a scan records goes at once, so that no list the scans only append to (the message
    // files of a folder, the label index, the inputs seen) carries one scan's entries into the next, and
    // no member added later is forgotten here.
    m_state.m_scan = ScanRecords{};
    m_state.m_output.m_arrSaveWorkList.clear();
    m_pScanListView->RemoveAll();
    m_pMailView->RemoveAll();
    m_state.m_preview.m_pPreviewItem = nullptr;
    ClearItemViews();
    // The preview folder goes only when it is empty (a folder that still holds a subfolder stays until
    // the next preview empties it).
    std::error_code ec;
    const fs::path preview = TempFolders::Instance().WorkFolder(kPreviewFolderName);
    if (IsInsidePrivateFolder(preview))
        fs::remove(preview, ec);
}

void CMainFrame::ResetViewsForScan()
{
    m_state.m_filter.m_setExcludedSenders.clear();
    m_state.m_filter.m_arrExcludedSenders.clear();
    m_state.m_filter.m_dtFilterFrom = OleDate(0);
    m_state.m_filter.m_dtFilterTo = OleDate(0);
    m_pReadingPane->OnClearReadingPane();
    FolderTreeCtrl().DeleteAllFolders();
    m_tree.Clear();
    m_pNavigationBar->ResetPages();
    m_pNavigationBar->SetActivePage(COutlookBar::kPageMail);
    m_pScanListView->RemoveAll();
    m_pMailView->RemoveAll();
    m_state.m_preview.m_pPreviewItem = nullptr;
    ClearTempFolder(TempFolders::Instance().WorkFolder(kPreviewFolderName));
    if (!m_state.m_preview.m_strAttachmentFolder.empty())
        ClearTempFolder(m_state.m_preview.m_strAttachmentFolder);
    // The last output folder goes only when the save left it empty; it is the user's, so nothing in it
    // is ever deleted here.
    if (!m_state.m_output.m_strOutputFolder.empty())
    {
        std::error_code ec;
        if (fs::is_directory(m_state.m_output.m_strOutputFolder, ec) &&
            fs::is_empty(m_state.m_output.m_strOutputFolder, ec))
            fs::remove(m_state.m_output.m_strOutputFolder, ec);
    }
    m_state.m_job.m_bStopProcess = false;
    m_state.m_scan.m_hInitialFolderItem = 0;
    m_state.m_scan.m_hScanRootItem = 0;
    m_state.m_outcome.m_nLogMailCount = 0;
    m_state.m_outcome.m_arrLogHeader.clear();
    if (m_pSaveStatusButton)
    {
        m_pSaveStatusButton->Hide();
        LayoutStatusBar();
    }
    SwitchView(0);
}

void CMainFrame::CleanupOnExit()
{
    ResetSession();
    m_state.m_selection.m_arrSelectedFiles.clear();
    m_state.m_selection.m_arrSearchResults.clear();
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // Jobs run behind modal dialogs that join their threads, so no worker is left running here; a job
    // that a close reaches all the same is asked to stop and the close waits for its end.
    if (m_state.m_job.m_nRunningMode != kModeNone && event.CanVeto())
    {
        m_state.m_job.m_bStopProcess = true;
        event.Veto();
        return;
    }
    // The user is asked unless the Exit command asked already; a close that cannot be refused (the
    // session ends) is not asked about.
    if (event.CanVeto() && !m_bExitConfirmed && !ConfirmExit())
    {
        event.Veto();
        return;
    }
    CleanupOnExit();
    if (m_bReportOnClose)
        ReportOnClose();
    // The run ends in order: the window goes, the main loop ends, the application's exit removes the
    // run's private folder. Nothing is killed, so a store being written is closed properly.
    Destroy();
}

} // namespace velquin
