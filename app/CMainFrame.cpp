// The main window and its UI-thread bridge for the workers.
#include "app/CMainFrame.h"

#include "app/SingleLineStartStop.h"
#include "engine/TimeText.h"
#include "frame/ConversionLog.h"
#include "frame/FolderInsertion.h"
#include "frame/JobFailure.h"
#include "frame/MessageBoxAnswer.h"
#include "res/StringTable.h"
#include "scan/CPreviewThread.h"
#include "scan/CProgressThread.h"
#include "scan/ui/CDetectFile.h"
#include "scan/ui/CProgressControl.h"
#include "update/CAutoUpdater.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"
#include "views/CReadingPaneFormView.h"

#include <future>
#include <wx/html/helpctrl.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

namespace velquin
{
namespace
{

constexpr int kJobFailedCaption = 60121, kJobFailedText = 60122;

} // namespace

CMainFrame::~CMainFrame()
{
    *m_alive = false;
}

bool CMainFrame::Destroy()
{
    // From here on the window serves no worker call and handles no queued notice.
    *m_alive = false;
    // The help viewer's window goes first, while this window is still whole.
    m_pHelp.reset();
    return wxFrame::Destroy();
}

void CMainFrame::RunOnUiThread(std::function<void()> call)
{
    if (wxThread::IsMain())
    {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    CallAfter(
        [alive = m_alive, call = std::move(call), done]
        {
            if (*alive)
                call();
            done->set_value();
        });
    future.wait();
}

void CMainFrame::PostToUiThread(std::function<void()> call)
{
    CallAfter(
        [alive = m_alive, call = std::move(call)]
        {
            if (*alive)
                call();
        });
}

TreeItem CMainFrame::AddFolderToTree(const stParentChildRelationShip& folder)
{
    // The model is thread-safe and the scanning worker reads the new node back at once; the tree control
    // shows it when the UI thread comes to it.
    const TreeItem item = InsertScannedFolder(m_state, m_tree, folder);
    PostToUiThread([this] { FolderTreeCtrl().SyncFromModel(); });
    return item;
}

TreeItem CMainFrame::AddScanRootItem()
{
    const TreeItem root = InsertScanRoot(m_state, m_tree);
    PostToUiThread(
        [this, root]
        {
            FolderTreeCtrl().m_hScanRootItem = root;
            FolderTreeCtrl().SyncFromModel();
        });
    return root;
}

void CMainFrame::AddLogLine(const std::string& text)
{
    // On the worker's thread, as the log is written while the UI thread waits in the job's dialog; the
    // report reads it only when no job runs.
    AddJobLogLine(m_state, text, GetCurrentTimeText());
}

void CMainFrame::AddLogWarning(const std::string& text)
{
    // On the worker's thread, as AddLogLine.
    AddLogWarningLine(m_state, text);
}

void CMainFrame::AddLogItemsLine(const LogItemsRow& row)
{
    // On the worker's thread, as AddLogLine.
    AddLogItemsEntry(m_state, row, GetCurrentTimeText());
}

void CMainFrame::UpdateProgress()
{
    // Synchronous: the dialog reads the state's texts while the worker waits, so it may change them
    // right after. A report with no dialog (none shown yet, or a job without one) changes nothing.
    RunOnUiThread(
        [this]
        {
            if (m_pProgressDlg)
                m_pProgressDlg->OnProgressUpdate();
        });
}

void CMainFrame::StepProgress()
{
    RunOnUiThread(
        [this]
        {
            if (m_pProgressDlg)
                m_pProgressDlg->OnProgressStep();
        });
}

void CMainFrame::AddMailRow(std::unique_ptr<MailItemDetail> item, int index)
{
    // Synchronous: the loader's next row waits until this one is in the grid's model. The grid shows the
    // rows in batches, so a folder of many thousands is not drawn once per row.
    auto shared = std::make_shared<std::unique_ptr<MailItemDetail>>(std::move(item));
    RunOnUiThread(
        [this, shared]
        {
            // The first row of a new folder load empties the grid.
            if (m_state.m_job.m_bClearMailGrid)
            {
                m_pMailView->RemoveAll();
                m_state.m_job.m_bClearMailGrid = 0;
            }
            if (*shared)
                m_pMailView->AddMailRow(std::move(*shared));
        });
}

void CMainFrame::PreviewReady(const PreviewResult& result)
{
    // Synchronous: the preview members stay as they are until the pane has shown them. The row is the
    // grid's, so its names are copied here, on the UI thread.
    RunOnUiThread(
        [this, &result]
        {
            result.ApplyToRow();
            m_pReadingPane->OnShowPreviewItem(result.pItem);
        });
}

int CMainFrame::ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                               bool singleButton)
{
    int answer = 0;
    RunOnUiThread(
        [&]
        {
            BeginMessageBox(m_state);
            SingleLineStartStop box(MessageBoxParent(), caption, text, static_cast<int>(icon), singleButton,
                                    std::string());
            answer = RecordMessageBoxAnswer(m_state, singleButton, box.RunModal());
        });
    return answer;
}

void CMainFrame::ShowMessageDialog(const std::string& caption, const std::string& text, MessageIcon icon)
{
    // A notice: one OK button, and the answer slots are left alone.
    RunOnUiThread(
        [&]
        {
            SingleLineStartStop box(MessageBoxParent(), caption, text, static_cast<int>(icon), true,
                                    std::string());
            box.RunModal();
        });
}

void CMainFrame::JobFinished(JobEnd end)
{
    // Kept at once, handled on the UI thread once the job's dialog is closed: the dialog closes when
    // the job's thread ends, which is after this call.
    {
        std::lock_guard lock(m_jobEndMutex);
        m_pendingJobEnd = end;
    }
    PostToUiThread(
        [this]
        {
            if (!m_bInModalJob)
                HandleJobEnd();
        });
}

void CMainFrame::HandleJobEnd()
{
    std::optional<JobEnd> end;
    {
        std::lock_guard lock(m_jobEndMutex);
        end.swap(m_pendingJobEnd);
    }
    if (!end)
        return;
    m_lastJobEnd = end;
    // Handled after the runner has returned: the handling may show a box or start the next job (the
    // first folder's load), which must not run inside the ended job's runner.
    PostToUiThread([this, e = *end] { OnJobEnd(e); });
}

void CMainFrame::FindFilesDone(int foundFiles, bool alreadyListed)
{
    // Posted, not waited for: the report is the search's last act, and a dialog that stops and joins
    // its search on the UI thread must not wait for a search that waits for the UI thread.
    PostToUiThread(
        [this, foundFiles, alreadyListed]
        {
            if (m_onFindFilesDone)
                m_onFindFilesDone(foundFiles, alreadyListed);
        });
}

void CMainFrame::RunProgressJob(int mode, const WorkerSourceTable& sources)
{
    // Save is disabled while a scan or save runs; the worker's common tail enables it again.
    if (mode == kModeScan || mode == kModeSave)
        m_state.m_outcome.m_bHasItemsToSave = 0;
    CProgressThread worker(m_state, *this, sources);
    worker.m_nMode = mode;
    m_nLastJobMode = mode;
    m_state.m_job.m_nRunningMode = mode;
    std::exception_ptr failure;
    {
        CProgressControl dialog(this, m_state, [&worker] { worker.Run(); });
        m_pProgressDlg = &dialog;
        m_bInModalJob = true;
        dialog.ShowModal();
        m_pProgressDlg = nullptr;
        failure = dialog.JobFailure();
    }
    // The dialog has joined the job, so its end notice is in by now.
    m_bInModalJob = false;
    if (failure)
        ReportJobFailure(mode, failure);
    HandleJobEnd();
}

void CMainFrame::RunPreviewJob(const WorkerSourceTable& sources)
{
    CPreviewThread worker(m_state, *this, sources);
    std::exception_ptr failure;
    {
        CProgressControl dialog(
            this, m_state, [&worker] { worker.Run(); }, true);
        m_pProgressDlg = &dialog;
        dialog.ShowModal();
        m_pProgressDlg = nullptr;
        failure = dialog.JobFailure();
    }
    if (failure)
        ReportJobFailure(kModeNone, failure);
}

int CMainFrame::RunFileCheck()
{
    std::exception_ptr failure;
    {
        CDetectFile dialog(this, m_state);
        dialog.ShowModal();
        failure = dialog.JobFailure();
    }
    if (failure)
        ReportJobFailure(kModeNone, failure);
    // Files that could not be read are left out of a scan that goes on with the others; the log says so.
    if (m_state.m_selection.m_nValidMailbox != 0)
        for (const std::string& file : m_state.m_selection.m_arrUnreadableFiles)
            AddLogWarning("File " + file.substr(0, file.rfind(": ")) +
                          " was left out: it could not be read (" + file.substr(file.rfind(": ") + 2) + ")");
    return m_state.m_selection.m_nValidMailbox;
}

void CMainFrame::ReportJobFailure(int mode, std::exception_ptr failure)
{
    // The worker never reached its end: whatever notice it left is dropped, as the box says how it ended.
    {
        std::lock_guard lock(m_jobEndMutex);
        m_pendingJobEnd.reset();
    }
    const std::string text = SettleFailedJob(m_state, mode, failure);
    ShowMessageBox(std::string(GetResourceString(kJobFailedCaption)),
                   std::string(GetResourceString(kJobFailedText)) + text, MessageIcon::Error, true);
    UpdateCommandStates();
}

} // namespace velquin
