// The mailbox file search on a generated folder tree: which files each client family finds, in which
// order and with which size texts, and that links, FIFOs, hidden entries and letter case cannot fool it.
#include "frame/FormatFileSize.h"
#include "platform/InputFolder.h"
#include "scan/CFindThread.h"
#include "state/MailClientTable.h"
#include "support/RecordingFrameServices.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

void WriteFile(const fs::path& path, const std::string& head, uintmax_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << head;
    fs::resize_file(path, size); // sparse: a 1.5 GiB file costs nothing
}

std::string Mbox(uintmax_t size)
{
    return std::string("From - Mon Jan  1 00:00:00 2024\n").substr(0, size);
}

// root/
//   B.MBX 5000, INBOX 1023 (mbox), Inbox 200 (mbox), Inbox.msf, Notes (no From line), Trash 80 (a short
//   mbox), a.mbx 1024, c.mbox 0, .Hidden (mbox), fifo.mbx and Fifo (FIFOs), Zdir.mbx/ (a folder), .hid/x.mbx,
//   Sub/{Drafts (mbox), d.mbx 1 MiB, e.mbox 1.5 GiB, loop -> root, out.mbx -> ../a.mbx, out.mbox ->
//   ../c.mbox, Out -> ../Inbox}
void BuildTree(const fs::path& root)
{
    WriteFile(root / "B.MBX", "x", 5000);
    WriteFile(root / "INBOX", Mbox(200), 1023);
    WriteFile(root / "Inbox", Mbox(200), 200);
    WriteFile(root / "Inbox.msf", Mbox(200), 200);
    WriteFile(root / "Notes", "Subject: no separator\n", 200);
    WriteFile(root / "Trash", Mbox(80), 80);
    WriteFile(root / "a.mbx", "x", 1024);
    WriteFile(root / "c.mbox", "", 0);
    WriteFile(root / ".Hidden", Mbox(200), 200);
    WriteFile(root / ".hid" / "x.mbx", "x", 10);
    ASSERT_EQ(::mkfifo((root / "fifo.mbx").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root / "Fifo").c_str(), 0600), 0);
    fs::create_directories(root / "Zdir.mbx");
    WriteFile(root / "Sub" / "Drafts", Mbox(200), 300);
    WriteFile(root / "Sub" / "d.mbx", "x", 1048576);
    WriteFile(root / "Sub" / "e.mbox", "x", 1610612736);
    fs::create_directory_symlink(root, root / "Sub" / "loop");
    // Links to files, which may lie anywhere: never followed, each named as passed over.
    fs::create_symlink(root / "a.mbx", root / "Sub" / "out.mbx");
    fs::create_symlink(root / "c.mbox", root / "Sub" / "out.mbox");
    fs::create_symlink(root / "Inbox", root / "Sub" / "Out");
}

std::vector<std::string> RelativeLinks(const FindSearchContext& context, const fs::path& root)
{
    std::vector<std::string> out;
    for (const std::string& link : context.m_arrLinksPassedOver)
        out.push_back(fs::path(link).lexically_relative(root).string());
    return out;
}

struct Found
{
    std::string path; // relative to the root
    std::string size;
    bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << f.path << " " << f.size;
}

std::vector<Found> Relative(const SourceSelection& state, const fs::path& root)
{
    std::vector<Found> out;
    for (const auto& f : state.m_arrFindFiles)
        out.push_back({fs::path(f.strPath).lexically_relative(root).string(), f.strSize});
    return out;
}

} // namespace

// Each family's masks and tests; a folder's own files first, then each subfolder's tree, by name.
TEST(FindSearch, FindsEachFamilysMailboxesInTreeOrderWithTheirSizes)
{
    test::TempDir dir;
    BuildTree(dir.Path());
    struct Case
    {
        int client;
        std::vector<Found> expected;
        std::vector<std::string> links; // passed over: named like the family's mailboxes
    };
    const std::vector<Found> mbx = {{"B.MBX", "4.88 KB"}, {"a.mbx", "1.00 KB"}, {"Sub/d.mbx", "1.00 MB"}};
    const std::vector<Found> mbox = {{"c.mbox", "0 bytes"}, {"Sub/e.mbox", "1.50 GB"}};
    // INBOX and Inbox are two files here; Trash is short but a mailbox all the same, Notes has no
    // separator, Inbox.msf has an extension, Fifo is not a regular file.
    const std::vector<Found> mozilla = {
        {"INBOX", "1023 bytes"}, {"Inbox", "200 bytes"}, {"Trash", "80 bytes"}, {"Sub/Drafts", "300 bytes"}};
    const std::vector<std::string> mbxLinks = {"Sub/out.mbx"}, mboxLinks = {"Sub/out.mbox"},
                                   mozillaLinks = {"Sub/Out", "Sub/loop"};
    const Case cases[] = {
        {kClientPocoMail, mbx, mbxLinks},
        {kClientEudora, mbx, mbxLinks},
        {kClientMulberry, mbx, mbxLinks},
        {kClientEntourage, mbox, mboxLinks},
        {kClientGoogleTakeout, mbox, mboxLinks},
        {kClientThunderbird, mozilla, mozillaLinks},
        {kClientSpicebird, mozilla, mozillaLinks},
        {kClientSeaMonkey, mozilla, mozillaLinks},
        {kClientNetscape, mozilla, mozillaLinks},
        {kClientEvolution, mozilla, mozillaLinks},
        {kClientClawsMail, {}, {}},
        {-1, {}, {}},
    };
    for (const auto& c : cases)
    {
        SourceSelection state;
        state.m_nChosenClient = c.client;
        FindSearchContext context;
        SearchMailboxFiles(state, context, dir.Path());
        EXPECT_EQ(Relative(state, dir.Path()), c.expected);
        EXPECT_EQ(context.m_nFoundFiles, static_cast<int>(c.expected.size()));
        EXPECT_EQ(RelativeLinks(context, dir.Path()), c.links);
        EXPECT_FALSE(context.m_bAlreadyListed);
        // The search runs beside the start dialog: it leaves the file check's answers as they were.
        EXPECT_EQ(state.m_nValidMailbox, -1);
        EXPECT_EQ(state.m_nSelectedFileCount, 0);
    }
}

// A second search over the same tree adds nothing and says that it met listed files; a search of an
// unreadable or missing folder finds nothing.
TEST(FindSearch, ListedFilesAreNotAddedTwiceAndMissingFoldersFindNothing)
{
    test::TempDir dir;
    BuildTree(dir.Path());
    SourceSelection state;
    state.m_nChosenClient = kClientPocoMail;
    FindSearchContext first, second, missing;
    SearchMailboxFiles(state, first, dir.Path());
    SearchMailboxFiles(state, second, dir.Path());
    SearchMailboxFiles(state, missing, dir / "nowhere");
    EXPECT_EQ(first.m_nFoundFiles, 3);
    EXPECT_EQ(second.m_nFoundFiles, 0);
    EXPECT_TRUE(second.m_bAlreadyListed);
    EXPECT_EQ(missing.m_nFoundFiles, 0);
    EXPECT_EQ(state.m_arrFindFiles.size(), 3u);
}

// The thread reports once, with what it found, after a warning for each link it passed over; a stopped
// search still reports.
TEST(FindSearch, TheThreadReportsItsCountAndAStoppedSearchStillReports)
{
    test::TempDir dir;
    BuildTree(dir.Path());
    ConversionState state;
    state.m_selection.m_nChosenClient = kClientEntourage;
    test::RecordingFrameServices frame(state);
    {
        CFindThread search(state.m_selection, frame);
        search.m_strFolder = dir.Path().string();
        search.Start();
        search.Join();
    }
    {
        CFindThread stopped(state.m_selection, frame);
        stopped.m_strFolder = dir.Path().string();
        stopped.RequestStop();
        stopped.Run();
    }
    EXPECT_EQ(frame.Calls(), (std::vector<std::string>{
                                 "AddLogWarning " + LinkPassedOverText((dir / "Sub" / "out.mbox").string()),
                                 "FindFilesDone 2 0", "FindFilesDone 0 0"}));
}

// One form for every size the user reads: two decimals cut, one blank before the unit.
TEST(FindSearch, SizeTextsAreCutAfterTwoDecimals)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {5000, "4.88 KB"},
        {1048575, "1023.99 KB"},
        {1048576, "1.00 MB"},
        {1122000, "1.07 MB"},
        {277504, "271.00 KB"},
        {1073741824, "1.00 GB"},
        {1610612736, "1.50 GB"},
        {5497558138880ull, "5120.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatSizeText(bytes), text) << bytes;
}
