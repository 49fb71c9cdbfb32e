// The main window's side of the conversation with the workers and the views: the end of a job, a folder
// chosen in the tree, a mail row chosen in the grid.
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "frame/InputReadProblems.h"
#include "frame/TempFolderCleanup.h"
#include "platform/TempFolders.h"
#include "res/StringTable.h"
#include "views/CCalendarBarDlg.h"
#include "views/CCalendarView.h"
#include "views/CContactFormView.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"
#include "views/CReadingPaneFormView.h"
#include "views/CScanListFormView.h"
#include "views/CTasksView.h"

#include <wx/button.h>
#include <wx/ribbon/bar.h>
#include <wx/statusbr.h>

namespace velquin
{

void CMainFrame::OnJobEnd(JobEnd end)
{
    // Buffered rows are flushed first so that the RowCount passed to PlanJobEnd below includes
    // them.
    if (end == JobEnd::FolderLoaded)
        m_pMailView->FlushRows();
    // The savers cleared the ticks of the folders they handled in the model, from the worker: the tree
    // shows them as they are now, after a stop as after a complete save.
    if (end == JobEnd::SaveCompleted || (end == JobEnd::Stopped && m_nLastJobMode == kModeSave))
        FolderTreeCtrl().SyncFromModel();
    // found is only ever true for a finished scan; every other job end passes false.
    const bool found = end == JobEnd::ScanFinished && ScanFoundItems(m_tree, m_state.m_scan.m_hScanRootItem);
    // A scan that found nothing says whether the chosen folder (or one below it) could not be read.
    const std::string readProblem =
        end == JobEnd::ScanFinished && !found && !m_state.m_selection.m_bUseFileList
            ? InputReadProblem(m_state.m_selection.m_strSelectedPath)
            : std::string();
    // PlanJobEnd decides what follows from the state and the job's outcome; RunSteps carries the
    // steps out in the order given.
    RunSteps(PlanJobEnd(m_state, end, m_nLastJobMode, m_pMailView->RowCount() > 0, found, readProblem));
    UpdateCommandStates();
    // The save report comes after the steps and the command states are refreshed. The argument
    // tells it whether the save was stopped rather than completed.
    if (end == JobEnd::SaveCompleted || (end == JobEnd::Stopped && m_nLastJobMode == kModeSave))
        OnSaveCompleted(end == JobEnd::Stopped);
}

void CMainFrame::RunSteps(const std::vector<FrameStep>& steps)
{
    for (const FrameStep& step : steps)
    {
        switch (step.kind)
        {
        case FrameStep::ClearScanList:
            m_pScanListView->RemoveAll();
            break;
        case FrameStep::ReselectInitialFolder:
            FolderTreeCtrl().ReselectCurrentFolder(m_state.m_scan.m_hInitialFolderItem);
            break;
        case FrameStep::PostSelectNextFolder:
            // Posted steps run on a later turn of the UI loop, after this job-end handling has
            // returned.
            PostToUiThread([this] { OnSelectNextFolder(); });
            break;
        case FrameStep::PostActivateNavPage:
            PostToUiThread([this] { OnActivateNavPage(1); });
            break;
        case FrameStep::ShowBox:
            // The box text is the resource string followed by the step's detail text, for example
            // a read problem found for the chosen folder.
            ShowMessageBox(std::string(GetResourceString(step.captionId)),
                           std::string(GetResourceString(step.textId)) + step.strDetail,
                           step.bWarning ? MessageIcon::Warning : MessageIcon::Information, true);
            break;
        case FrameStep::SelectFirstMailRow:
            m_pMailView->SelectFirstRow();
            break;
        }
    }
}

void CMainFrame::OnSelectNextFolder()
{
    FolderTreeCtrl().SyncFromModel();
    FolderTreeCtrl().SelectNextAfter(m_state.m_scan.m_hScanRootItem);
}

void CMainFrame::OnActivateNavPage(int show)
{
    // A zero argument or a missing status button leaves the status bar as it is.
    if (!show || !m_pSaveStatusButton)
        return;
    m_pSaveStatusButton->Show();
    LayoutStatusBar();
}

void CMainFrame::OnFolderSelected(TreeItem node)
{
    const auto folder = m_tree.GetNode(node);
    if (!folder)
        return;
    // Clears the flag FillFolderPane reads, so filling the page this switches to does not also
    // load the pane's first folder over the one chosen here.
    m_state.m_views.m_bSelectFirstPaneFolder = 0;
    m_state.m_scan.m_strSelectedFolderLabel = folder->data.strText;
    switch (folder->data.nKind)
    {
    case kFolderMail:
        m_pMailView->RemoveAll();
        SwitchView(1);
        StartFolderLoad(node);
        break;
    // For calendar, contacts and tasks the view is cleared, the page shown and then the folder
    // loaded, so the view refills from the new load.
    case kFolderCalendar:
        m_pCalendarView->ClearAppointments();
        SelectNavPage(kFolderCalendar);
        SwitchView(kFolderCalendar);
        ActivateCategory(m_pCalendarCategory);
        StartFolderLoad(node);
        m_pCalendarView->RefreshAppointments();
        m_pNavigationBar->CalendarBar().ShowDay(m_pCalendarView->ShownDay());
        UpdateCalendarButtons();
        break;
    case kFolderContacts:
        m_pContactView->ClearContacts();
        SelectNavPage(kFolderContacts);
        SwitchView(kFolderContacts);
        StartFolderLoad(node);
        m_pContactView->ShowContacts();
        break;
    case kFolderTasks:
        m_pTasksView->ClearTasks();
        SelectNavPage(kFolderTasks);
        SwitchView(kFolderTasks);
        StartFolderLoad(node);
        m_pTasksView->FillTasks();
        break;
    default:
        break;
    }
}

void CMainFrame::StartFolderLoad(TreeItem node)
{
    const auto folder = m_tree.GetNode(node);
    // The old folder is dropped first, so a node that is no longer in the tree leaves no stale
    // selection behind.
    m_state.m_scan.m_pSelectedFolder.reset();
    if (folder)
    {
        m_state.m_scan.m_pSelectedFolder = folder->data;
        m_state.m_scan.m_strSelectedFolderLabel = folder->data.strText;
    }
    // Even when nothing will load, the mail grid is emptied and the count shows zero.
    m_pMailView->RemoveAll();
    ShowItemCount(0);
    m_bReadingPaneSwitchable = 1;
    UpdateCommandStates();
    // A node marked empty (a folder that only holds folders) loads nothing.
    if (!folder || folder->data.nEmpty != 0)
        return;
    // The kind is recorded only for a real load; the job reads it to know what it is loading.
    m_state.m_scan.m_nSelectedFolderKind = folder->data.nKind;
    RunProgressJob(kModeLoadFolder);
}

void CMainFrame::StartItemPreview(MailItemDetail* item)
{
    // A null item replays the last preview item, if one is kept.
    if (item)
    {
        m_state.m_preview.m_pPreviewItem = item;
        m_state.m_preview.m_nPreviewOffset = item->nStartOffset;
        m_state.m_preview.m_nPreviewSize = item->nLength;
    }
    if (!m_state.m_preview.m_pPreviewItem)
        return;
    // The preview remembers which folder it came from, even if the selection changes later.
    m_state.m_scan.m_hPreviewFolderItem = m_state.m_scan.m_hSelectedFolderItem;
    // Each preview starts from an empty preview folder inside the run's private folder.
    const auto folder = TempFolders::Instance().WorkFolder(kPreviewFolderName);
    DeleteFolderTree(folder);
    // The reading pane is cleared between deleting the preview folder and asking for it again.
    m_pReadingPane->OnClearReadingPane();
    TempFolders::Instance().WorkFolder(kPreviewFolderName);
    // The earlier preview's bodies and attachment paths are dropped before the job fills them
    // anew.
    m_state.m_preview.m_strPreviewHtml.clear();
    m_state.m_preview.m_strPreviewText.clear();
    m_state.m_preview.m_strPreviewRaw.clear();
    m_state.m_preview.m_arrPreviewAttachmentPaths.clear();
    RunPreviewJob();
}

} // namespace velquin
