// Opera Mail and Mozilla Mail folders: which files are mail, which ones are address books, the nodes of
// the tree, and the rows the engine reads from the scan's file list.
#include "engine/CMailboxEngine.h"
#include "profile/ProfileTestFrame.h"
#include "scan/MailSources.h"
#include "scan/WorkerSources.h"
#include "sources/COperaMail.h"
#include "state/MailClientTable.h"
#include "support/MailFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

std::string Mail(const std::string& first, const std::string& subject)
{
    return first + "\nFrom: anna@example.org\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n\nBody of " + subject +
           " with some words to pass the size.\n";
}

TEST(OperaMailTest, FindsMailFilesAndTheAddressBook)
{
    TempDir dir;
    const fs::path root = dir / "Opera";
    // Opera: ".mbs" files in nested folders, ".adr" books; hidden folders are not searched for mail.
    WriteFixtureFile(root / "mail" / "store" / "2" / "10.mbs", Mail("Return-Path: <a@b>", "ten"));
    WriteFixtureFile(root / "mail" / "store" / "2" / "9.mbs", Mail("Received: x", "nine"));
    WriteFixtureFile(root / "mail" / "store" / "1.mbs", Mail("Delivered-To: b", "one"));
    WriteFixtureFile(root / ".cache" / "3.mbs", Mail("Received: x", "hidden"));
    WriteFixtureFile(root / "contacts.adr", "Opera Hotlist version 2.0\n");
    // Opera's bookmarks and notes are hotlists too, of no contacts; another hotlist of contacts is a book.
    WriteFixtureFile(root / "bookmarks.adr",
                     "Opera Hotlist version 2.0\n\n#FOLDER\n\tNAME=Trash\n\n#URL\n\tNAME=x\n");
    WriteFixtureFile(root / "notes.adr", "Opera Hotlist version 2.0\n\n#NOTE\n\tNAME=#CONTACT me\n");
    WriteFixtureFile(root / "mail" / "old.adr", "Opera Hotlist version 2.0\n\n  #CONTACT\n\tNAME=Ann\n");
    WriteFixtureFile(root / "notes.txt", "not mail\n");
    // Mozilla: mail and books share ".txt"; the content decides, and a mail file is never a book.
    const fs::path mozilla = dir / "Mozilla";
    WriteFixtureFile(mozilla / "Inbox" / "a.txt", Mail("Received: x", "moz one"));
    WriteFixtureFile(mozilla / "Inbox" / "b.txt", Mail("To: bob", "moz two"));
    WriteFixtureFile(mozilla / "Inbox" / "junk.txt", "XeliN " + std::string(100, 'x'));
    WriteFixtureFile(mozilla / "Inbox" / "dn.txt", Mail("Received: dn: cn=x", "a mail about LDIF"));
    WriteFixtureFile(mozilla / "zz" / "book.ldif", "dn: cn=Ann\ncn: Ann\n");
    WriteFixtureFile(mozilla / "zz" / "book.txt", "Anna" + std::string(36, '\t') + "\n");
    WriteFixtureFile(mozilla / "zz" / "short.txt", "First Name\tLast Name\tEmail\nAnna\tA\ta@b\n");
    WriteFixtureFile(mozilla / "zz" / "zlast.txt", Mail("Subject: last", "last"));

    const struct
    {
        fs::path folder;
        bool mozilla;
        std::vector<std::string> mail;  // relative to folder
        std::vector<std::string> books; // the same
    } cases[] = {
        {root,
         false,
         {"mail/store/1.mbs", "mail/store/2/9.mbs", "mail/store/2/10.mbs"},
         {"contacts.adr", "mail/old.adr"}},
        {mozilla,
         true,
         {"Inbox/a.txt", "Inbox/b.txt", "Inbox/dn.txt", "zz/zlast.txt"},
         {"zz/book.ldif", "zz/book.txt"}},
        // Opera's mail folder chosen: its book is the one beside it.
        {root / "mail" / "store", false, {"1.mbs", "2/9.mbs", "2/10.mbs"}, {}},
        {root / "mail" / "store" / "2", false, {"9.mbs", "10.mbs"}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder.string());
        const OperaMailFiles found = COperaMail::FindFiles(c.folder.string(), c.mozilla);
        std::vector<std::string> mail, books;
        for (const std::string& file : found.arrMail)
            mail.push_back(fs::relative(file, c.folder).string());
        for (const std::string& file : found.arrAddressBooks)
            books.push_back(fs::relative(file, c.folder).string());
        EXPECT_EQ(mail, c.mail);
        EXPECT_EQ(books, c.books);
    }
    // The default folder ~/.opera/mail: the book one level above it.
    fs::remove(root / "mail" / "old.adr");
    const OperaMailFiles fromMail = COperaMail::FindFiles((root / "mail").string() + "/", false);
    EXPECT_EQ(fromMail.arrAddressBooks, std::vector<std::string>{(root / "contacts.adr").string()});
}

TEST(OperaMailTest, ScanMakesTheMailNodeAndTheEngineReadsItsRows)
{
    TempDir dir;
    const fs::path root = dir / "Mozilla";
    WriteFixtureFile(root / "Inbox" / "a.txt", Mail("Received: x", "first"));
    WriteFixtureFile(root / "Sent" / "b.txt", Mail("Return-Path: <me@x>", "second"));

    ConversionState state;
    ProfileTestFrame frame{state};
    state.m_selection.m_nChosenClient = kClientMozillaMail;
    state.m_selection.m_strSelectedPath = root.string();
    frame.AddScanRootItem();
    SourceOnState<COperaMail>(state, frame).StartScan(root.string());

    const auto children = frame.m_tree.GetChildren(state.m_scan.m_hScanRootItem);
    ASSERT_EQ(children.size(), 1u); // no address book: no contacts node
    const auto node = frame.m_tree.GetNode(children[0]);
    EXPECT_EQ(node->text, "MozillaMail");
    EXPECT_EQ(state.m_scan.m_hInitialFolderItem, children[0]);
    ASSERT_EQ(state.m_scan.m_arrMessageFiles.size(), 2u);

    state.m_scan.m_pSelectedFolder = node->data;
    SourceOnState<COperaMail>(state, frame).LoadFolderItems(children[0]);
    ASSERT_EQ(frame.m_rows.size(), 2u);
    EXPECT_EQ(frame.m_rows[0].strSubject, "first");
    EXPECT_EQ(frame.m_rows[1].strSourceFile, (root / "Sent" / "b.txt").string());
    // A row's preview reads its own file.
    MailItemDetail row = frame.m_rows[1];
    state.m_preview.m_pPreviewItem = &row;
    SourceOnState<COperaMail>(state, frame).PreviewMessage();
    EXPECT_NE(state.m_preview.m_strPreviewRaw.find("Return-Path: <me@x>"), std::string::npos);
}

// The scan counts the messages of the mail node as the save takes them: an .mbs file in mbox form is as
// many messages as its From_ lines start, in the scan's log row as in what the scan found.
TEST(OperaMailTest, ScanCountsTheMessagesOfAFileInMboxForm)
{
    class CountingFrame : public ProfileTestFrame
    {
    public:
        using ProfileTestFrame::ProfileTestFrame;
        void AddLogLine(const std::string& text) override
        {
            m_counts.push_back(m_state.m_outcome.m_nLogMailCount);
            ProfileTestFrame::AddLogLine(text);
        }
        std::vector<int64_t> m_counts;
    };
    TempDir dir;
    const fs::path root = dir / "mail";
    const std::string from = "From anna@example.org Mon Mar  4 10:00:00 2024";
    WriteFixtureFile(root / "1.mbs", Mail(from, "first") + Mail(from, "second") + Mail(from, "third"));
    WriteFixtureFile(root / "2.mbs", Mail("Received: x", "alone"));

    ConversionState state;
    CountingFrame frame{state};
    state.m_selection.m_nChosenClient = kClientOperaMail;
    state.m_selection.m_strSelectedPath = root.string();
    frame.AddScanRootItem();
    SourceOnState<COperaMail>(state, frame).StartScan(root.string());

    EXPECT_EQ(frame.m_counts, std::vector<int64_t>{4});
    ASSERT_EQ(state.m_scan.m_arrLogDetails.size(), 1u);
    EXPECT_EQ(state.m_scan.m_arrLogDetails[0].nCount, 4);
}

// An Opera address book: "Contacts" for the contacts outside folders, a node per folder nested as in
// the book (two folders of one name both shown, a folder named with "-" too); each node loads its own
// contacts through the address-book readers.
TEST(OperaMailTest, AddressBookFoldersAreNodesThatLoadTheirOwnContacts)
{
    TempDir dir;
    const fs::path root = dir / "Opera";
    WriteFixtureFile(root / "mail" / "1.mbs", Mail("Received: x", "first"));
    WriteFixtureFile(root / "contacts.adr",
                     "#CONTACT\nNAME=Ann\n\n#FOLDER\nNAME=Work-Private\n\n"
                     "#CONTACT\nNAME=Bob\n\n#FOLDER\nNAME=Team\n\n#CONTACT\nNAME=Cy\n\n-\n-\n"
                     "#FOLDER\nNAME=Team\n\n#CONTACT\nNAME=Di\n\n-\n");
    ConversionState state;
    ProfileTestFrame frame{state};
    state.m_selection.m_nChosenClient = kClientOperaMail;
    state.m_selection.m_strSelectedPath = root.string();
    frame.AddScanRootItem();
    SourceOnState<COperaMail>(state, frame).StartScan(root.string());
    EXPECT_EQ(frame.TreeText(), "OperaMail [1]\n"
                                "Contacts [3]\n"
                                "  Work-Private [3]\n"
                                "    Team [3]\n"
                                "  Team [3]\n");
    EXPECT_EQ(frame.ContactNodesText<SourceOnState<COperaMail>>(1),
              "Contacts: Ann\nWork-Private: Bob\nTeam: Cy\nTeam: Di\n");
    // The source loads a contacts node through the address-book readers, a mail node through the engine.
    const auto nodes = frame.m_tree.GetChildren(state.m_scan.m_hScanRootItem);
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(nodes[1])->data;
    SourceOnState<COperaMail>(state, frame).LoadFolderItems(nodes[1]);
    ASSERT_EQ(state.m_views.m_arrContacts.size(), 1u);
    EXPECT_EQ(state.m_views.m_arrContacts[0].m_strName, "Ann");
    EXPECT_TRUE(frame.m_rows.empty());
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(nodes[0])->data;
    SourceOnState<COperaMail>(state, frame).LoadFolderItems(nodes[0]);
    ASSERT_EQ(frame.m_rows.size(), 1u);
    EXPECT_EQ(frame.m_rows[0].strSubject, "first");
}

// Two Mozilla books: "Contacts" only holds them, one node each named by its file, each loading its own
// cards (an LDIF book with its mailing list); the group node loads and saves nothing of its own.
TEST(OperaMailTest, SeveralMozillaBooksEachAreANode)
{
    TempDir dir;
    const fs::path root = dir / "Mozilla";
    WriteFixtureFile(root / "Inbox" / "a.txt", Mail("Received: x", "first"));
    WriteFixtureFile(root / "abook.ldif",
                     "dn: cn=Ann,mail=a@x\ncn: Ann\nmail: a@x\n\n"
                     "dn: cn=Pals\nobjectclass: groupOfNames\ncn: Pals\nmember: cn=Ann,mail=a@x\n");
    WriteFixtureFile(root / "friends.txt", "Bo\tB" + std::string(35, '\t') + "\n");
    ConversionState state;
    ProfileTestFrame frame{state};
    state.m_selection.m_nChosenClient = kClientMozillaMail;
    state.m_selection.m_strSelectedPath = root.string();
    frame.AddScanRootItem();
    SourceOnState<COperaMail>(state, frame).StartScan(root.string());
    EXPECT_EQ(frame.TreeText(), "MozillaMail [1]\n"
                                "Contacts [3 folder]\n"
                                "  abook.ldif [3]\n"
                                "  friends.txt [3]\n");
    EXPECT_EQ(frame.ContactNodesText<SourceOnState<COperaMail>>(),
              "Contacts:\nabook.ldif: Ann Pals\nfriends.txt: Bo B\n");
}

TEST(OperaMailTest, FileNameFromPath)
{
    EXPECT_EQ(FileNameFromPath("/a/b/c.mbs"), "c.mbs");
    EXPECT_EQ(FileNameFromPath("c.mbs"), "c.mbs");
    EXPECT_EQ(FileNameFromPath("/a/b/"), "");
}

} // namespace
} // namespace velquin::test
