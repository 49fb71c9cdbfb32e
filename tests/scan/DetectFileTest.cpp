// The mailbox file check: client x first bytes x size, for a single chosen file and for a list, with
// the same table for both; a chosen folder passes unread; failing list entries are removed.
#include "scan/CDetectFileThread.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velquin;
namespace fs = std::filesystem;
using Flag = bool SourceSelection::*;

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

TEST(DetectFile, ClientFirstBytesAndSizeGiveTheSameAnswerForASingleFileAndAList)
{
    test::TempDir dir;
    const fs::path plain81 = Make(dir, "plain81", "From a@b Mon", 81);
    const fs::path plain80 = Make(dir, "plain80", "From a@b Mon", 80);
    const fs::path moz = Make(dir, "moz", "From - Mon", 200);
    const fs::path mac = Make(dir, "mac", "From ??@", 200);
    const fs::path other = Make(dir, "other", "Received: x", 200);
    // A UTF-8 byte order mark before the first separator, as some exporters write it.
    const fs::path bomPlain = Make(dir, "bomPlain",
                                   "\xEF\xBB\xBF"
                                   "From a@b Mon",
                                   200);
    const fs::path bomMoz = Make(dir, "bomMoz",
                                 "\xEF\xBB\xBF"
                                 "From - Mon",
                                 200);
    const fs::path bomOther = Make(dir, "bomOther",
                                   "\xEF\xBB\xBF"
                                   "Received: x",
                                   200);
    const fs::path tiny = Make(dir, "tiny", "x", 3);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const fs::path fifo = dir / "fifo";
    const fs::path missing = dir / "missing";

    using C = SourceSelection;
    struct Case
    {
        Flag flag;
        fs::path file;
        int expected;
    };
    const Case cases[] = {
        // "From " clients: a Thunderbird and an Entourage file begin with "From " too.
        {&C::m_bMbxFile, plain81, 1},
        {&C::m_bEvolution, moz, 1},
        {&C::m_bEudora, mac, 1},
        {&C::m_bMulberry, plain81, 1},
        {&C::m_bGoogleTakeout, plain81, 1},
        {&C::m_bGoogleTakeout, bomPlain, 1},
        {&C::m_bMbxFile, bomPlain, 1},
        {&C::m_bMbxFile, bomOther, 0},
        {&C::m_bMbxFile, plain80, 0},
        {&C::m_bMbxFile, other, 0},
        {&C::m_bMbxFile, fifo, 0},
        {&C::m_bMbxFile, missing, 0},
        // "From - " clients refuse a plain From_ line.
        {&C::m_bThunderbird, moz, 1},
        {&C::m_bSeaMonkey, moz, 1},
        {&C::m_bThunderbird, plain81, 0},
        {&C::m_bThunderbird, bomMoz, 1},
        {&C::m_bThunderbird, bomPlain, 0},
        // "From ??" for Entourage only.
        {&C::m_bMacMbox, mac, 1},
        {&C::m_bMacMbox, plain81, 0},
        // Clients without a separator line: any file that opens passes.
        {&C::m_bMacLiveMail, tiny, 1},
        {&C::m_bClawsMail, other, 1},
        {&C::m_bOperaMail, tiny, 1},
        {&C::m_bMozillaMail, other, 1},
        {&C::m_bClawsMail, missing, 0},
        {&C::m_bOperaMail, fifo, 0},
        // No client chosen: nothing passes.
        {nullptr, plain81, 0},
    };
    for (const auto& c : cases)
        for (bool list : {false, true})
        {
            SourceSelection state;
            if (c.flag)
                state.*c.flag = 1;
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
            if (list && c.flag)
            {
                EXPECT_EQ(state.m_arrSelectedFiles.size(), c.expected ? 1u : 0u) << c.file.filename();
            }
        }
}

// A list keeps the files that pass and counts every chosen file; one file passing is enough.
TEST(DetectFile, AListLosesItsFailingFilesAndCountsAllChosen)
{
    test::TempDir dir;
    const fs::path a = Make(dir, "a", "From - Mon", 200);
    const fs::path c = Make(dir, "c", "From - Tue", 200);
    SourceSelection state;
    state.m_bThunderbird = 1;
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

// A chosen folder is the source itself: it passes unread for every client, and fails without one.
TEST(DetectFile, AChosenFolderPassesUnread)
{
    test::TempDir dir;
    for (Flag flag :
         {&SourceSelection::m_bThunderbird, &SourceSelection::m_bMacMbox, &SourceSelection::m_bClawsMail,
          &SourceSelection::m_bGoogleTakeout, static_cast<Flag>(nullptr)})
    {
        SourceSelection state;
        if (flag)
            state.*flag = 1;
        state.m_strSelectedPath = dir.Path().string();
        EXPECT_EQ(CDetectFileThread(state).DetectMailboxFile(), flag ? 1 : 0);
    }
}
