// Benchmark driver for the saving engine: generates an mbox from a fixed seed and saves it into a new PST
// through the save job (extraction, filter, import, PST writer), as the Save command does.
//   save_bench generate FILE BYTES SEED KIND   KIND t1: mails of a few KB, one in ten with a 20-200 KB
//                                              attachment; t2: mails with 1-4 MB attachments
//   save_bench save FILE OUTDIR                prints "messages N bytes B seconds S cpu C failed F
//                                              peak_rss_kib R"
#include "bench/support/MboxGenerator.h"
#include "frame/FolderTreeModel.h"
#include "output/SaveJob.h"
#include "platform/MemoryTuning.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>

using namespace velquin;
using namespace velquin::bench;
namespace fs = std::filesystem;

namespace
{

class QuietFrame : public IFrameServices
{
public:
    TreeItem AddFolderToTree(const stParentChildRelationShip&) override { return 0; }
    TreeItem AddScanRootItem() override { return 0; }
    void AddLogLine(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
    void UpdateProgress() override {}
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override {}
    void PreviewReady(MailItemDetail*) override {}
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}
    FolderTreeModel* FolderTree() override { return &tree; }
    FolderTreeModel tree;
};

int Save(const fs::path& file, const fs::path& outDir)
{
    ConversionState state;
    QuietFrame frame;
    stParentChildRelationShip root, inbox;
    root.strName = "Root";
    inbox.strName = "Inbox";
    inbox.strPath = file.string();
    state.m_hScanRootItem = frame.tree.InsertItem(0, "Root", 0, root);
    frame.tree.InsertItem(state.m_hScanRootItem, "Inbox", 0, inbox);
    frame.tree.SetCheck(state.m_hScanRootItem, CheckState::Checked);
    state.m_bThunderbird = 1;
    state.m_nOutputType = kOutputPst;
    state.m_bNewPst = 1;
    state.m_strOutputFolder = outDir.string();
    fs::create_directories(outDir);

    const auto t0 = std::chrono::steady_clock::now();
    RunSaveJob(state, frame);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("messages %lld bytes %llu seconds %.3f cpu %.3f failed %lld peak_rss_kib %ld\n",
                (long long)state.m_saveOutcome.nSaved, (unsigned long long)fs::file_size(file), seconds,
                ProcessSeconds(), (long long)state.m_saveOutcome.nFailed, usage.ru_maxrss);
    return state.m_saveOutcome.Complete() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 6)
        return MboxGenerator::WriteFile(argv[2], std::stoull(argv[3]), unsigned(std::stoul(argv[4])),
                                        std::string(argv[5]) == "t2" ? MboxKind::Large : MboxKind::Everyday)
                   ? 0
                   : 1;
    if (mode == "save" && argc == 4)
        return Save(argv[2], argv[3]);
    std::fprintf(stderr, "usage: save_bench generate FILE BYTES SEED t1|t2 | save_bench save FILE OUTDIR\n");
    return 2;
}
