// The mailbox-file scan, the listings and their read loops: which rows a selected folder gives, in
// which order, with which extents, and what a missing, empty or stopped mailbox gives.
#include "engine/CMailboxEngine.h"
#include "engine/GmailLabelIndex.h"
#include "engine/PathParts.h"
#include "state/MailClientTable.h"

#include "engine/MboxFixtures.h"
#include "engine/RecordingFrame.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace velquin;
using velquin::test::Message;
using velquin::test::Strip;

namespace
{

struct Listing
{
    ConversionState state;
    velquin::test::RecordingFrame frame{state};
    CMailboxEngine engine{state, frame};

    std::vector<std::string> Subjects() const
    {
        std::vector<std::string> out;
        for (const auto& row : frame.rows)
            out.push_back(row.strSubject);
        return out;
    }
};

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

using ListFn = void (CMailboxEngine::*)(const std::string&, TreeItem, const std::string&);

} // namespace

// Each listing on the same files: rows in file order, numbered by position, with the extent of the
// message; the Mozilla listings list nothing without a separator, the by-reader ones the whole file.
TEST(MailboxListingTest, ListingsGiveOneRowPerMessage)
{
    velquin::test::TempDir dir;
    auto mixed = Strip(velquin::test::AgreeingFixtures()[4].marked);
    Write(dir / "mixed.mbox", mixed.text);
    Write(dir / "plain.mbox", "Subject: no separator\n\nbody\n");
    Write(dir / "empty.mbox", "");
    Write(dir / "noext", mixed.text);
    const std::vector<std::string> all{"M1", "M2", "M3", "M4", "M5"};
    struct Case
    {
        const char* id;
        ListFn list;
        const char* file;
        std::vector<std::string> subjects;
    } cases[] = {
        {"mbox", &CMailboxEngine::ListMboxMessages, "mixed.mbox", all},
        {"mbox_by_reader", &CMailboxEngine::ListMboxMessagesByReader, "mixed.mbox", all},
        {"mac", &CMailboxEngine::ListMacMboxMessages, "mixed.mbox", all},
        {"mac_by_reader", &CMailboxEngine::ListMacMboxMessagesByReader, "mixed.mbox", all},
        {"mbox_no_separator", &CMailboxEngine::ListMboxMessages, "plain.mbox", {}},
        {"by_reader_no_separator", &CMailboxEngine::ListMboxMessagesByReader, "plain.mbox", {"no separator"}},
        {"empty", &CMailboxEngine::ListMboxMessagesByReader, "empty.mbox", {}},
        {"missing", &CMailboxEngine::ListMboxMessages, "missing.mbox", {}},
        {"mac_without_mbox_in_path", &CMailboxEngine::ListMacMboxMessages, "noext", all},
    };
    for (const auto& c : cases)
    {
        Listing l;
        (l.engine.*c.list)((dir / c.file).string(), 42, "");
        EXPECT_EQ(l.Subjects(), c.subjects) << c.id;
        EXPECT_EQ(l.state.m_scan.m_nTotalMails, static_cast<int>(c.subjects.size())) << c.id;
        EXPECT_TRUE(l.engine.Extents().empty()) << c.id;
        if (c.subjects != all)
            continue;
        EXPECT_EQ(l.frame.rowNumbers, (std::vector<int>{0, 1, 2, 3, 4})) << c.id;
        EXPECT_EQ(l.state.m_scan.m_hSelectedFolderItem, 42) << c.id;
        EXPECT_EQ(l.state.m_scan.m_nMailboxSize, static_cast<int64_t>(mixed.text.size())) << c.id;
        for (size_t i = 0; i < l.frame.rows.size(); ++i)
        {
            long long end = i + 1 < mixed.starts.size() ? mixed.starts[i + 1] : (long long)mixed.text.size();
            EXPECT_EQ(l.frame.rows[i].nStartOffset, mixed.starts[i]) << c.id << " row " << i;
            EXPECT_EQ(l.frame.rows[i].nLength, end - mixed.starts[i]) << c.id << " row " << i;
        }
    }
}

// The by-reader listings read the loose ".eml" files recorded for the mailbox (the key matched without
// regard to case) before its messages, one row each that keeps its file; a file that is gone gives no
// row and is not counted. The preview of such a row shows its file, not the mailbox's bytes.
TEST(MailboxListingTest, ByReaderListingsReadTheFolderLooseFilesFirst)
{
    velquin::test::TempDir dir;
    const std::string mailbox = (dir / "Box.mbx").string();
    Write(mailbox, Strip(Message("From ", "A") + Message("From ", "B")).text);
    const auto loose = [&](const std::string& name, const std::string& subject)
    {
        Write(dir / name, "From: Cy <cy@example.org>\nSubject: " + subject +
                              "\nDate: Tue, 4 Jun 1996 09:00:00 +0000\n\nloose body of " + subject + "\n");
        return (dir / name).string();
    };
    const std::string key = mailbox.substr(0, mailbox.size() - 7) + "BOX.MBX";
    const std::string one = loose("one.eml", "Loose one"), two = loose("two.eml", "Loose two");
    for (ListFn list :
         {&CMailboxEngine::ListMboxMessagesByReader, &CMailboxEngine::ListMacMboxMessagesByReader})
    {
        Listing l;
        for (const std::string& file : {one, (dir / "gone.eml").string(), two})
            l.state.m_scan.m_lstFolderEmlFiles.AddKeyedValue(key, file);
        (l.engine.*list)(mailbox, 7, "");
        EXPECT_EQ(l.Subjects(), (std::vector<std::string>{"Loose one", "Loose two", "A", "B"}));
        EXPECT_EQ(l.frame.rowNumbers, (std::vector<int>{0, 2, 0, 1}));
        EXPECT_EQ(l.state.m_scan.m_nTotalMails, 4);
        ASSERT_EQ(l.frame.rows.size(), 4u);
        EXPECT_EQ(l.frame.rows[1].strSourceFile, (dir / "two.eml").string());
        EXPECT_TRUE(l.frame.rows[2].strSourceFile.empty());

        stParentChildRelationShip folder;
        folder.strPath = mailbox;
        l.state.m_scan.m_pSelectedFolder = folder;
        l.state.m_preview.m_nPreviewOffset = 0;
        l.state.m_preview.m_nPreviewSize = 10;
        l.state.m_preview.m_pPreviewItem = &l.frame.rows[1];
        l.engine.PreviewMessage();
        EXPECT_NE(l.state.m_preview.m_strPreviewMessage.find("loose body of Loose two"), std::string::npos)
            << l.state.m_preview.m_strPreviewMessage;
    }
}

// A stop request before the listing reads nothing; the count of mails read says so.
TEST(MailboxListingTest, StopRequestListsNothing)
{
    velquin::test::TempDir dir;
    Write(dir / "box.mbox", Strip(Message("From - ", "A") + Message("From - ", "B")).text);
    Listing l;
    l.state.m_job.m_bStopProcess = true;
    l.engine.ListMboxMessages((dir / "box.mbox").string(), 1, "");
    EXPECT_TRUE(l.frame.rows.empty());
    EXPECT_EQ(l.state.m_scan.m_nTotalMails, 0);
}

// Label folders list their own messages from the index: nested labels with the same last part apart,
// renamed folders by their shown name, and an empty label the whole file.
TEST(MailboxListingTest, LabelFoldersListTheirOwnMessages)
{
    velquin::test::TempDir dir;
    std::string mbox = (dir / "All mail Including Spam and Trash.mbox").string();
    auto message = [](const std::string& labels, const std::string& subject)
    {
        return velquin::test::kGmailFrom + "\nX-Gmail-Labels: " + labels + "\nSubject: " + subject +
               "\n\nbody\n\n";
    };
    Write(mbox, message("Inbox,Work/2023", "w23") + message("Home/2023", "h23") +
                    message("Draft,Junk", "dj") + message("Inbox", "in"));
    Listing scan;
    scan.engine.ScanGmailLabels(mbox, "", 0);

    struct Case
    {
        const char* id;
        std::string path;
        std::string label;
        std::vector<std::string> subjects;
    } cases[] = {
        {"work_2023", mbox + "/Work/2023", "2023", {"w23"}},
        {"home_2023", mbox + "/Home/2023", "2023", {"h23"}},
        {"inbox", mbox + "/Inbox", "Inbox", {"w23", "in"}},
        {"drafts", mbox + "/Drafts", "Drafts", {"dj"}},
        {"spam", mbox + "/Spam", "Spam", {"dj"}},
        {"name_only", mbox, "Inbox", {"w23", "in"}},
        {"parent_without_label", mbox + "/Work", "Work", {}},
        {"unknown_label", mbox + "/Nope", "Nope", {}},
        {"empty_label_whole_file", mbox, "", {"w23", "h23", "dj", "in"}},
    };
    for (const auto& c : cases)
    {
        Listing l;
        l.state.m_scan.m_labelIndex = scan.state.m_scan.m_labelIndex; // as the scan left it
        l.state.m_selection.m_nChosenClient = kClientGoogleTakeout;
        l.state.m_scan.m_pSelectedFolder = stParentChildRelationShip{};
        l.engine.ListLabelFolderMessages(c.path, 7, c.label, "");
        EXPECT_EQ(l.Subjects(), c.subjects) << c.id;
    }
}

// A scan of chosen files: one node and one hierarchy entry per file that opens, an empty file included;
// a missing file or a folder gives none.
TEST(MailboxListingTest, ScanAddsOneNodePerOpenableFile)
{
    velquin::test::TempDir dir;
    Write(dir / "a.mbox", Strip(Message("From - ", "A")).text);
    Write(dir / "z.mbox", "");
    Listing l;
    std::filesystem::create_directory(dir / "folder.mbox");
    for (const char* name : {"a.mbox", "missing.mbox", "folder.mbox", "z.mbox"})
        l.engine.ScanMailboxFile((dir / name).string(), dir.Path().string(), 0);
    EXPECT_EQ(l.frame.Outline(),
              (std::vector<std::string>{(dir / "a.mbox").string(), (dir / "z.mbox").string()}));
    ASSERT_EQ(l.state.m_scan.m_arrHierarchy.size(), 2u);
    EXPECT_EQ(l.state.m_scan.m_arrHierarchy[1].strPath, (dir / "z.mbox").string());
    EXPECT_EQ(l.state.m_scan.m_nMailboxSize, 0);
}

// Path parts at the native separator, and the depth table with the chosen folder's depth.
TEST(MailboxListingTest, PathPartsAndDepthTable)
{
    struct Case
    {
        const char* path;
        const char* last;
        const char* parent;
    } cases[] = {
        {"/Mail/Inbox", "Inbox", "/Mail"},
        {"Inbox", "Inbox", ""},
        {"/Mail/", "", "/Mail"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetLastPathPart(c.path), c.last) << c.path;
        EXPECT_EQ(GetParentPathPart(c.path), c.parent) << c.path;
    }
    ConversionState state;
    state.m_selection.m_strSelectedPath = "/Mail";
    state.m_scan.m_arrHierarchy = {{"/Mail", "/Mail/A", 0, 1}, {"/Mail/A", "/Mail/A/B", 1, 3}};
    BuildFolderDepthTable(state);
    ASSERT_EQ(state.m_scan.m_arrBasicInfo.size(), 2u);
    EXPECT_EQ(state.m_scan.m_arrBasicInfo[0].nDepth, 2);
    EXPECT_EQ(state.m_scan.m_arrBasicInfo[1].nDepth, 3);
    EXPECT_EQ(state.m_scan.m_arrBasicInfo[1].nEmpty, 1);
    EXPECT_EQ(state.m_scan.m_arrBasicInfo[1].nKind, 3);
    EXPECT_EQ(state.m_scan.m_nMinFolderDepth, 1);
    EXPECT_EQ(state.m_scan.m_nMaxFolderDepth, 3);
}

// Sources whose messages are files of their own: one row per file in order; Opera rows keep their file.
TEST(MailboxListingTest, LoadsMessageFilesOfAFolder)
{
    velquin::test::TempDir dir;
    Write(dir / "1.eml", "Subject: one\n\nbody\n");
    Write(dir / "2.eml", "Subject: two\n\nbody\n");
    for (int opera : {0, 1})
    {
        Listing l;
        l.state.m_selection.m_nChosenClient = opera ? kClientOperaMail : -1;
        l.state.m_scan.m_pSelectedFolder = stParentChildRelationShip{};
        l.state.m_scan.m_arrMessageFiles = {(dir / "1.eml").string(), (dir / "missing.eml").string(),
                                            (dir / "2.eml").string()};
        l.engine.LoadFolderItems(0);
        EXPECT_EQ(l.Subjects(), (std::vector<std::string>{"one", "two"})) << opera;
        EXPECT_EQ(l.frame.rowNumbers, (std::vector<int>{0, 2})) << opera;
        EXPECT_EQ(l.frame.rows[1].strSourceFile, opera ? (dir / "2.eml").string() : "") << opera;
    }
}
