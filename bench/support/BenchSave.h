// Saves one benchmark mailbox through the save job, as the Save command does for a ticked Inbox of a
// Thunderbird profile, and measures the run.
#pragma once

#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"

#include <cstdint>
#include <filesystem>

namespace velquin::bench
{

// The frame of a scan or save without a window: the log goes to stderr, dialogs answer their first
// button, and the folders a scan finds go into the tree (below the state's scan root).
class BenchFrame : public IFrameServices
{
public:
    explicit BenchFrame(ConversionState& state) : m_state(state) {}
    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override;
    TreeItem AddScanRootItem() override;
    void AddLogLine(const std::string& line) override;
    void AddLogWarning(const std::string& line) override;
    void UpdateProgress() override {}
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override {}
    void PreviewReady(const PreviewResult&) override {}
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}
    FolderTreeModel* FolderTree() override { return &tree; }
    FolderTreeModel tree;

private:
    ConversionState& m_state;
};

struct BenchSaveResult
{
    int64_t nWritten = 0; // mails written, with or without a named repair
    int64_t nFailed = 0;
    bool bComplete = false;
    double seconds = 0;   // wall clock of the save alone
    long nPeakRssKib = 0; // of the process so far
};

// Saves mbox as the Inbox of a one-folder tree into outDir (created) as outputType (a new PST for
// kOutputPst), log lines going to stderr.
BenchSaveResult SaveMailboxAsInbox(const std::filesystem::path& mbox, const std::filesystem::path& outDir,
                                   int outputType);

} // namespace velquin::bench
