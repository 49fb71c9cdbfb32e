// One save of a benchmark mailbox through the save job, with a frame that shows nothing.
#include "bench/support/BenchSave.h"

#include "scan/MailSources.h"
#include "state/FolderTreeModel.h"
#include "state/MailClientTable.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace velquin::bench
{

// A folder without a parent goes under the scan root; the item it gets is also stored as the
// scan's last inserted item.
TreeItem BenchFrame::AddFolderToTree(const stParentChildRelationShip& folder)
{
    const TreeItem parent = folder.hParent ? folder.hParent : m_state.m_scan.m_hScanRootItem;
    return m_state.m_scan.m_hLastInsertedItem = tree.AddFolderToTree(folder, parent);
}

// Puts a "Root" item at the top level that carries the selected path, and stores it as the scan
// root so that later folders can hang below it.
TreeItem BenchFrame::AddScanRootItem()
{
    stParentChildRelationShip root;
    root.strName = "Root";
    root.strPath = m_state.m_selection.m_strSelectedPath;
    return m_state.m_scan.m_hScanRootItem = tree.InsertItem(0, root.strName, 0, root);
}

void BenchFrame::AddLogLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

void BenchFrame::AddLogWarning(const std::string& line)
{
    std::fprintf(stderr, "Warning: %s\n", line.c_str());
}

BenchSaveResult SaveMailboxAsInbox(const std::filesystem::path& mbox, const std::filesystem::path& outDir,
                                   int outputType)
{
    ConversionState state;
    BenchFrame frame(state);
    stParentChildRelationShip root, inbox;
    root.strName = "Root";
    inbox.strName = "Inbox";
    inbox.strPath = mbox.string();
    // A two-level tree: "Root" at the top, with "Inbox" below it pointing at the mailbox file
    // through strPath.
    state.m_scan.m_hScanRootItem = frame.tree.InsertItem(0, "Root", 0, root);
    frame.tree.InsertItem(state.m_scan.m_hScanRootItem, "Inbox", 0, inbox);
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_output.m_nOutputType = outputType;
    // Only PST output asks for a new file.
    state.m_output.m_bNewPst = outputType == kOutputPst ? 1 : 0;
    state.m_output.m_strOutputFolder = outDir.string();
    std::filesystem::create_directories(outDir);

    // The clock starts after the tree is built and the directory is created, so seconds covers
    // RunClientSaveJob alone.
    const auto t0 = std::chrono::steady_clock::now();
    RunClientSaveJob(state, frame);
    BenchSaveResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // ru_maxrss is the peak of the whole process, earlier runs in it included; Linux reports it in
    // kilobytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    result.nPeakRssKib = usage.ru_maxrss;
    result.nWritten = state.m_outcome.m_saveOutcome.Written();
    result.nFailed = state.m_outcome.m_saveOutcome.nFailed;
    result.bComplete = state.m_outcome.m_saveOutcome.Complete();
    return result;
}

} // namespace velquin::bench
