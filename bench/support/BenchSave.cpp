// One save of a benchmark mailbox through the save job, with a frame that shows nothing.
#include "bench/support/BenchSave.h"

#include "output/SaveJob.h"
#include "records/FolderTreeModel.h"
#include "records/MailClientTable.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace velquin::bench
{

namespace
{

class QuietFrame : public IFrameServices
{
public:
    TreeItem AddFolderToTree(const stParentChildRelationShip&) override { return 0; }
    TreeItem AddScanRootItem() override { return 0; }
    void AddLogLine(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
    void AddLogWarning(const std::string& line) override
    {
        std::fprintf(stderr, "Warning: %s\n", line.c_str());
    }
    void UpdateProgress() override {}
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override {}
    void PreviewReady(const PreviewResult&) override {}
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}
    FolderTreeModel* FolderTree() override { return &tree; }
    FolderTreeModel tree;
};

} // namespace

BenchSaveResult SaveMailboxAsInbox(const std::filesystem::path& mbox, const std::filesystem::path& outDir,
                                   int outputType)
{
    ConversionState state;
    QuietFrame frame;
    stParentChildRelationShip root, inbox;
    root.strName = "Root";
    inbox.strName = "Inbox";
    inbox.strPath = mbox.string();
    state.m_scan.m_hScanRootItem = frame.tree.InsertItem(0, "Root", 0, root);
    frame.tree.InsertItem(state.m_scan.m_hScanRootItem, "Inbox", 0, inbox);
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_output.m_nOutputType = outputType;
    state.m_output.m_bNewPst = outputType == kOutputPst ? 1 : 0;
    state.m_output.m_strOutputFolder = outDir.string();
    std::filesystem::create_directories(outDir);

    const auto t0 = std::chrono::steady_clock::now();
    RunSaveJob(state, frame);
    BenchSaveResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    result.nPeakRssKib = usage.ru_maxrss;
    result.nWritten = state.m_outcome.m_saveOutcome.Written();
    result.nFailed = state.m_outcome.m_saveOutcome.nFailed;
    result.bComplete = state.m_outcome.m_saveOutcome.Complete();
    return result;
}

} // namespace velquin::bench
