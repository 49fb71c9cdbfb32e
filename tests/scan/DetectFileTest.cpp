// The mailbox file check: client x first bytes x size, for a single chosen file and for a list, with
// the same table for both; a chosen folder passes unread; failing list entries are removed.
#include "scan/CDetectFileThread.h"
#include "state/MailClientTable.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

fs::path Make(const test::TempDir& dir, const std::string& name, const std::string& head, uintmax_t size)
{
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << head;
    fs::resize_file(path, size);
    return path;
}

} // namespace

// The check asks of a chosen file what the client's scan asks of it (the one test of the scans): a From_
// line first for the mbox clients, also a message's header for the MBX clients, whatever the file's size.
TEST(DetectFile, ClientAndFirstLineGiveTheSameAnswerForASingleFileAndAList)
{
    test::TempDir dir;
    const std::string message = "From: a@b\nSubject: s\n\nHi\n";
    const fs::path classic = Make(dir, "classic", "From a@b Mon Mar  4 10:00:00 2024\n" + message, 200);
    const fs::path tiny = Make(dir, "tiny", "From a@b Mon Mar  4 10:00:00 2024\n" + message, 60);
    const fs::path moz = Make(dir, "moz", "From - Mon Mar  4 10:00:00 2024\n" + message, 200);
    const fs::path mac = Make(dir, "mac", "From ???@??? Mon Mar 04 10:00:00 2024\n" + message, 200);
    // Gmail's export: an id and an address, no date.
    const fs::path gmail = Make(dir, "gmail", "From 1844347792267117879@xxx\n" + message, 200);
    const fs::path header = Make(dir, "header", "Received: x\n" + message, 200);
    const fs::path prose = Make(dir, "prose", "From here on the notes are mine.\n", 200);
    // A UTF-8 byte order mark before the first separator, as some exporters write it.
    const fs::path bomClassic = Make(dir, "bomClassic",
                                     "\xEF\xBB\xBF"
                                     "From - Mon\n" +
                                         message,
                                     200);
    const fs::path bomHeader = Make(dir, "bomHeader",
                                    "\xEF\xBB\xBF"
                                    "Received: x\n" +
                                        message,
                                    200);
    const fs::path little = Make(dir, "little", "x", 3);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const fs::path fifo = dir / "fifo";
    const fs::path missing = dir / "missing";

    struct Case
    {
        int client;
        fs::path file;
        int expected;
    };
    const Case cases[] = {
        // Every mbox client takes every From_ line its scan reads, of any size.
        {kClientThunderbird, classic, 1},
        {kClientThunderbird, gmail, 1},
        {kClientThunderbird, tiny, 1},
        {kClientThunderbird, bomClassic, 1},
        {kClientSeaMonkey, moz, 1},
        {kClientEvolution, mac, 1},
        {kClientEntourage, classic, 1},
        {kClientEntourage, mac, 1},
        {kClientGoogleTakeout, gmail, 1},
        {kClientPocoMail, classic, 1},
        {kClientMulberry, tiny, 1},
        // A message's header first: an MBX client's mailbox of one message, no mbox.
        {kClientEudora, header, 1},
        {kClientPocoMail, bomHeader, 1},
        {kClientThunderbird, header, 0},
        {kClientEntourage, bomHeader, 0},
        {kClientGoogleTakeout, header, 0},
        // No mail, no regular file, no file.
        {kClientThunderbird, prose, 0},
        {kClientPocoMail, prose, 0},
        {kClientPocoMail, little, 0},
        {kClientPocoMail, fifo, 0},
        {kClientThunderbird, missing, 0},
        // Clients without a separator line: any file that opens passes.
        {kClientAppleMail, little, 1},
        {kClientClawsMail, header, 1},
        {kClientOperaMail, little, 1},
        {kClientMozillaMail, prose, 1},
        {kClientClawsMail, missing, 0},
        {kClientOperaMail, fifo, 0},
        // No client chosen: nothing passes.
        {-1, classic, 0},
    };
    for (const auto& c : cases)
        for (bool list : {false, true})
        {
            SourceSelection state;
            state.m_nChosenClient = c.client;
            state.m_bFileChosen = 1;
            state.m_bUseFileList = list;
            if (list)
                state.m_arrSelectedFiles = {{"", c.file.string()}};
            else
                state.m_strSelectedPath = c.file.string();
            EXPECT_EQ(CDetectFileThread(state).DetectMailboxFile(), c.expected)
                << c.file.filename() << (list ? " in a list" : " alone");
            EXPECT_EQ(state.m_nValidMailbox, c.expected);
            EXPECT_EQ(state.m_nSelectedFileCount, 1);
            if (list && c.client != -1)
            {
                EXPECT_EQ(state.m_arrSelectedFiles.size(), c.expected ? 1u : 0u) << c.file.filename();
            }
        }
}

// A list keeps the files that pass and counts every chosen file; one file passing is enough.
TEST(DetectFile, AListLosesItsFailingFilesAndCountsAllChosen)
{
    test::TempDir dir;
    const fs::path a = Make(dir, "a", "From - Mon\nSubject: a\n", 200);
    const fs::path c = Make(dir, "c", "From - Tue\nSubject: c\n", 200);
    SourceSelection state;
    state.m_nChosenClient = kClientThunderbird;
    state.m_bUseFileList = 1;
    state.m_arrSelectedFiles = {
        {"", a.string()}, {"", (dir / "gone").string()}, {"", c.string()}, {"", (dir / "gone2").string()}};
    CDetectFileThread thread(state);
    thread.Run();
    EXPECT_EQ(state.m_nValidMailbox, 1);
    EXPECT_EQ(state.m_nSelectedFileCount, 4);
    ASSERT_EQ(state.m_arrSelectedFiles.size(), 2u);
    EXPECT_EQ(state.m_arrSelectedFiles[0].strPath, a.string());
    EXPECT_EQ(state.m_arrSelectedFiles[1].strPath, c.string());

    state.m_arrSelectedFiles = {{"", (dir / "gone").string()}};
    EXPECT_EQ(CDetectFileThread(state).DetectMailboxFile(), 0);
    EXPECT_TRUE(state.m_arrSelectedFiles.empty());
}

// A chosen folder is the source itself: it passes unread for every client, and fails without one; it is
// never named as a file that could not be read.
TEST(DetectFile, AChosenFolderPassesUnread)
{
    test::TempDir dir;
    for (int client = -1; client <= kClientGoogleTakeout; ++client)
    {
        if (client == kClientNone)
            continue;
        SCOPED_TRACE(client);
        SourceSelection state;
        state.m_nChosenClient = client;
        state.m_strSelectedPath = dir.Path().string();
        EXPECT_EQ(CDetectFileThread(state).DetectMailboxFile(), client != -1 ? 1 : 0);
        EXPECT_EQ(state.m_arrUnreadableFiles, std::vector<std::string>{});
    }
}

// A file the check cannot read is refused for that, and named with the system's reason, whether chosen
// alone or in a list; a file that reads but is no mailbox is refused without such a line.
TEST(DetectFile, AFileThatCannotBeReadIsNamedWithTheReason)
{
    test::TempDir dir;
    const fs::path good = Make(dir, "good", "From - Mon", 200);
    const fs::path other = Make(dir, "other", "Received: x", 200);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case
    {
        fs::path file;
        std::string reason; // empty: no line
    };
    std::vector<Case> cases = {
        {dir / "missing", "No such file or directory"},
        {dir / "fifo", "it is not a regular file"},
        {dir / "folder", "Is a directory"},
        {other, ""},
    };
    if (::geteuid() != 0)
    {
        const fs::path locked = Make(dir, "locked", "From - Mon", 200);
        fs::permissions(locked, fs::perms::none);
        cases.push_back({locked, "Permission denied"});
    }
    for (const Case& c : cases)
        for (const bool list : {false, true})
        {
            SCOPED_TRACE(c.file.filename().string() + (list ? " in a list" : " alone"));
            SourceSelection state;
            state.m_nChosenClient = kClientThunderbird;
            state.m_bFileChosen = 1;
            state.m_bUseFileList = list ? 1 : 0;
            state.m_strSelectedPath = c.file.string();
            state.m_arrSelectedFiles = {{"", c.file.string()}, {"", good.string()}};
            EXPECT_EQ(CDetectFileThread(state).DetectMailboxFile(), list ? 1 : 0);
            if (c.reason.empty())
                EXPECT_TRUE(state.m_arrUnreadableFiles.empty());
            else
                EXPECT_EQ(state.m_arrUnreadableFiles,
                          std::vector<std::string>{c.file.string() + ": " + c.reason});
        }
}
