// The scan, folder-load and save worker.
#include "scan/CProgressThread.h"

#include "engine/ScanLogRow.h"
#include "engine/TimeText.h"

#include <filesystem>

namespace velquin
{

CProgressThread::CProgressThread(ConversionState& state, IFrameServices& frame,
                                 const WorkerSourceTable& sources)
    : m_state(state), m_frame(frame), m_table(sources)
{
}

IMailSource* CProgressThread::Source()
{
    if (!m_bSourceMade)
    {
        m_pSource = m_table.Make(ClientSource(m_state.m_selection), m_state, m_frame);
        m_bSourceMade = true;
    }
    return m_pSource.get();
}

void CProgressThread::Run()
{
    m_state.m_job.m_bStopProcess = false;
    m_state.m_job.m_nRunningMode = m_nMode;
    switch (m_nMode)
    {
    case kModeScan:
        RunScan();
        break;
    case kModeLoadFolder:
        RunLoadFolder();
        break;
    case kModeSave:
        RunSave();
        break;
    default:
        break;
    }
    // Common tail: Save is enabled again and no worker is running.
    m_state.m_outcome.m_bHasItemsToSave = 1;
    m_state.m_job.m_nRunningMode = kModeNone;
}

void CProgressThread::ScanChosenFile(const std::string& path, int index)
{
    // Only the clients whose chosen files are mailbox files have them scanned (their source hands them to
    // its engine).
    if (!FileListScanCall(m_state))
        return;
    if (IMailSource* source = Source())
        source->ScanChosenFile(path, index);
}

void CProgressThread::LogScannedFile(const std::string& path)
{
    // The row's size is this file's own: the size the file check left belongs to whichever file it
    // looked at last, and not every family's scan goes through that check.
    LogMailboxFile(m_state, m_frame, path);
}

void CProgressThread::RunScan()
{
    // What an earlier scan saw is no measure for the save of this one.
    m_state.m_scan.m_inputs = {};
    m_state.m_job.m_strProgressFolder.clear();
    m_frame.AddScanRootItem();
    m_state.m_job.m_strProgressItem.clear();

    if (!m_state.m_selection.m_bUseFileList)
    {
        m_state.m_outcome.m_strLogTime = GetCurrentTimeText();
        // Without a client there is nothing to walk a folder for.
        if (HasClientFamily(m_state.m_selection))
            if (IMailSource* source = Source())
                source->StartScan(m_state.m_selection.m_strSelectedPath);
        if (m_state.m_selection.m_bFileChosen)
            LogScannedFile(m_state.m_selection.m_strSelectedPath);
    }
    else
    {
        // Copied: a source may not change the list under the loop.
        const auto files = m_state.m_selection.m_arrSelectedFiles;
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (m_state.m_job.m_bStopProcess)
                break;
            m_state.m_outcome.m_strLogTime = GetCurrentTimeText();
            ScanChosenFile(files[i].strPath, static_cast<int>(i));
            // Logged whatever the family: the log lists every file the user chose and the scan reached.
            LogScannedFile(files[i].strPath);
        }
    }

    const bool stopped = m_state.m_job.m_bStopProcess;
    m_state.m_job.m_bStopProcess = false;
    m_state.m_selection.m_strClientName.clear();
    m_state.m_outcome.m_bLogAvailable = 1;
    m_state.m_outcome.m_bHasItemsToSave = 1;
    m_state.m_outcome.m_bNavPagesEnabled = 1;
    m_state.m_job.m_nRunningMode = kModeNone;
    m_frame.JobFinished(stopped ? JobEnd::Stopped : JobEnd::ScanFinished);
}

void CProgressThread::RunLoadFolder()
{
    m_state.m_job.m_bClearMailGrid = 1;
    m_state.m_job.m_nItemsLoaded = 0;
    if (IMailSource* source = Source())
        source->LoadFolderItems(m_state.m_scan.m_hSelectedFolderItem);
    m_state.m_job.m_bStopProcess = false;
    m_state.m_job.m_nRunningMode = kModeNone;
    m_frame.JobFinished(JobEnd::FolderLoaded);
}

void CProgressThread::RunSave()
{
    m_state.m_output.m_nPstIndex = 0;
    const bool notify = m_table.save ? m_table.save(m_state, m_frame) : true;
    // A Stop question still open is answered before the save reports its end, so that the answer is
    // about the save as it ended. A stop that came after the last item cut nothing short: the save ran
    // to its end and says so; one that left items unreached ends as stopped.
    m_state.m_job.m_pause.WaitWhilePaused();
    const bool stopped = m_state.m_outcome.m_saveOutcome.bStopped;
    m_state.m_job.m_bStopProcess = false;
    m_state.m_job.m_nRunningMode = kModeNone;
    if (notify)
        m_frame.JobFinished(stopped ? JobEnd::Stopped : JobEnd::SaveCompleted);
}

} // namespace velquin
