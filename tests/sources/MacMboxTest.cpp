// The Mac MBOX source on a generated export: which files are mailboxes, one node per folder and one per
// further mailbox file of a folder, and every message of every file listed, as many and in the same order
// as Python's mbox reader finds them, whether its separators are "From ???@???" or ordinary From_ lines.
#include "profile/ProfileTestFrame.h"
#include "scan/MailSources.h"
#include "sources/CMacMBOX.h"
#include "state/MailClientTable.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

const char* const kMacFrom = "From ???@??? Mon Mar 04 10:00:00 2024";
const char* const kPlainFrom = "From anna@example.org Mon Mar  4 10:00:00 2024";

std::string MacMessage(const std::string& separator, const std::string& subject)
{
    return separator + "\nFrom: Anna <anna@example.org>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n\nBody of " + subject + "\n\n";
}

class MacMboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFixtureFile(root / "Entourage" / "Inbox", MacMessage(kMacFrom, "In 1") +
                                                           MacMessage(kMacFrom, "In 2") +
                                                           MacMessage(kMacFrom, "In 3"));
        WriteFixtureFile(root / "Entourage" / "Drafts", MacMessage(kMacFrom, "Draft 1"));
        WriteFixtureFile(root / "Entourage" / "Sent",
                         MacMessage(kPlainFrom, "Sent 1") + MacMessage(kPlainFrom, "Sent 2"));
        WriteFixtureFile(root / "Entourage" / "Projects" / "Alpha", MacMessage(kPlainFrom, "Alpha 1"));
        // No mailboxes: 80 bytes starting "From ", a file of another start, the client's attachments.
        WriteFixtureFile(root / "Entourage" / "short", "From x\n" + std::string(73, 'x'));
        WriteFixtureFile(root / "Entourage" / "notes.txt", "Notes\n" + std::string(100, 'x'));
        WriteFixtureFile(root / "Entourage" / "Attachments" / "Hidden", MacMessage(kMacFrom, "Hidden"));
        fs::create_directories(root / "Empty");
        // A mailbox in the chosen folder itself, with both kinds of separator.
        WriteFixtureFile(root / "Loose.mbox",
                         MacMessage(kMacFrom, "Loose 1") + MacMessage(kPlainFrom, "Loose 2"));

        state.m_selection.m_nChosenClient = kClientEntourage;
        state.m_selection.m_strSelectedPath = root.string();
        frame.AddScanRootItem();
        SourceOnState<CMacMBOX>(state, frame).StartScan(root.string());
    }

    // Every node as "parent path > name" with the file it stands for, relative to the chosen folder.
    std::map<std::string, std::string> Nodes() const
    {
        std::map<std::string, std::string> nodes;
        for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
        {
            if (item == state.m_scan.m_hScanRootItem)
                continue;
            std::string name;
            for (TreeItem a = item; a != 0 && a != state.m_scan.m_hScanRootItem;
                 a = frame.m_tree.GetParent(a))
                name = frame.m_tree.GetNode(a)->text + (name.empty() ? "" : "/" + name);
            const auto node = frame.m_tree.GetNode(item);
            nodes[name] =
                fs::relative(node->data.strPath, root).string() + (node->data.nEmpty ? " (empty)" : "");
        }
        return nodes;
    }

    TempDir dir;
    fs::path root = dir / "Export";
    ConversionState state;
    ProfileTestFrame frame{state};
};

TEST_F(MacMboxTest, EachFolderAndEachFurtherMailboxIsANode)
{
    const std::map<std::string, std::string> expected = {
        {"Empty", "Empty (empty)"},
        {"Entourage", "Entourage/Drafts"},
        {"Entourage/Inbox", "Entourage/Inbox"},
        {"Entourage/Sent", "Entourage/Sent"},
        {"Entourage/Projects", "Entourage/Projects/Alpha"},
        {"Loose.mbox", "Loose.mbox"},
    };
    EXPECT_EQ(Nodes(), expected);
    // The folder's log entry counts all its mailbox files.
    bool found = false;
    for (const LogDetails& entry : state.m_scan.m_arrLogDetails)
        if (entry.strFolder == "Entourage")
            found = entry.nCount == 3;
    EXPECT_TRUE(found);
}

// The folder selected after the scan is the last node named exactly "Inbox" or "Sent Mail", in the order
// of insertion (level by level, then name order), wherever it lies; the first folder with mail is not
// chosen for want of one, and without such a name none is, so the window selects the first folder.
TEST(MacMboxInitialFolder, IsTheLastNodeNamedInboxOrSentMail)
{
    struct Case
    {
        const char* id;
        std::vector<std::string> mailboxes; // files below the chosen folder
        std::string selected;               // the initial folder's path below the chosen folder
    };
    const Case cases[] = {
        {"Sent Mail inserted after Inbox", {"Inbox/mail", "Sent Mail/mail", "Archive/mail"}, "Sent Mail"},
        {"a deeper Inbox before a first folder with mail",
         {"Archive/mail", "Account/Inbox/mail"},
         "Account/Inbox"},
        {"a deeper Inbox after one at the top", {"Inbox/mail", "Old/Inbox/mail"}, "Old/Inbox"},
        {"a further mailbox file named Inbox", {"Mail/Drafts", "Mail/Inbox"}, "Mail/Inbox"},
        {"names compared exactly", {"inbox/mail", "Sent mail/mail", "Sent/mail"}, ""},
        {"no such name", {"Archive/mail", "Work/mail"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        const fs::path root = dir / "Export";
        for (const std::string& mailbox : c.mailboxes)
            WriteFixtureFile(root / mailbox, MacMessage(kMacFrom, mailbox));
        ConversionState state;
        ProfileTestFrame frame{state};
        state.m_selection.m_nChosenClient = kClientEntourage;
        state.m_selection.m_strSelectedPath = root.string();
        frame.AddScanRootItem();
        SourceOnState<CMacMBOX>(state, frame).StartScan(root.string());
        std::string selected;
        if (const auto node = frame.m_tree.GetNode(state.m_scan.m_hInitialFolderItem);
            node && state.m_scan.m_hInitialFolderItem != 0)
            for (TreeItem a = state.m_scan.m_hInitialFolderItem; a != 0 && a != state.m_scan.m_hScanRootItem;
                 a = frame.m_tree.GetParent(a))
                selected = frame.m_tree.GetNode(a)->text + (selected.empty() ? "" : "/" + selected);
        EXPECT_EQ(selected, c.selected);
    }
}

// Every mailbox node lists what Python's mbox reader reads from its file, in order.
TEST_F(MacMboxTest, EveryMessageOfEveryFileIsListed)
{
    const std::string script =
        "import mailbox, sys\n"
        "for path in sys.argv[1:]:\n"
        "    print('|'.join(m['Subject'] for m in mailbox.mbox(path, create=False)))\n";
    WriteFixtureFile(dir / "subjects.py", script);
    size_t listed = 0;
    for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
    {
        const auto node = frame.m_tree.GetNode(item);
        if (item == state.m_scan.m_hScanRootItem || node->data.nEmpty)
            continue;
        SCOPED_TRACE(node->data.strPath);
        const ToolOutput python =
            RunTool("python3 " + ShellQuote(dir / "subjects.py") + " " + ShellQuote(node->data.strPath));
        ASSERT_EQ(python.m_nExit, 0) << python.m_strOut;
        frame.m_rows.clear();
        state.m_scan.m_pSelectedFolder = node->data;
        SourceOnState<CMacMBOX>(state, frame).LoadFolderItems(item);
        std::string subjects;
        for (const MailItemDetail& row : frame.m_rows)
            subjects += (subjects.empty() ? "" : "|") + row.strSubject;
        EXPECT_EQ(subjects + "\n", python.m_strOut);
        listed += frame.m_rows.size();
    }
    EXPECT_EQ(listed, 9u);
}

} // namespace
} // namespace velquin::test
