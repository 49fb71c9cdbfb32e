// The MBX source (PocoMail, Eudora, Mulberry) on generated folders: which files are mailboxes, the two
// tree layouts, address books by their registered names, and every message of every node loaded by the
// source, as many as Python's mbox reader finds in the same file.
#include "profile/ProfileTestFrame.h"
#include "scan/MailSources.h"
#include "sources/CMbxFile.h"
#include "state/MailClientTable.h"
#include "support/FileModesApply.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

const char* const kEudoraFrom = "From ???@??? Mon Mar 04 10:00:00 2024";

std::string Message(const std::string& subject,
                    const std::string& separator = "From anna@example.org Mon Mar  4 10:00:00 2024")
{
    return (separator.empty() ? "" : separator + "\n") +
           "From: Anna <anna@example.org>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n\nBody of " + subject + "\n\n";
}

TEST(MbxFileNamesTest, DisplayNameDropsTheExtensionAndMarksBackups)
{
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Inbox.mbx", "Inbox"},
        {"Inbox.~mbx", "Inbox(backup)"},
        {"IN.~MBX", "IN(backup)"},
        {"Work.fol", "Work"},
        {"a.b.mbx", "a.b"},
        {"Inbox", "Inbox"},
        {".mbx", ".mbx"},
        {"", ""},
        {"Personal Address Book", "Personal Address Book"},
        {"Sent.~mbx.old", "Sent.~mbx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMbxFile::GetMbxDisplayName(c.name), c.shown) << c.name;
}

// A mailbox file begins with a From_ line or, holding one message, with its header; of any size.
TEST(MbxFileNamesTest, MailboxFilesStartWithAFromLineOrAHeader)
{
    TempDir dir;
    const struct
    {
        const char* name;
        std::string bytes;
        int mailbox;
    } cases[] = {
        {"separator", "From a@b Mon Mar  4 10:00:00 2024\n" + std::string(60, 'x'), 1},
        {"header", "From: a@b\n" + std::string(71, 'x'), 1},
        {"80 bytes", "From: a@b\n" + std::string(70, 'x'), 1},
        {"a short note", "From: a@b\nSubject: s\n\nHi\n", 1},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "From a@b Mon Mar  4 10:00:00 2024\n" +
             std::string(80, 'x'),
         1},
        {"prose", "From here on the notes are mine.\n" + std::string(80, 'x'), 0},
        {"other case", "from a@b\n" + std::string(80, 'x'), 0},
        {"tab", "From\ta@b\n" + std::string(80, 'x'), 0},
        {"binary toc", std::string("\0\0\x01\x02", 4) + std::string(100, 'x'), 0},
    };
    ConversionState state;
    ProfileTestFrame frame(state);
    SourceOnState<CMbxFile> source(state, frame);
    for (const auto& c : cases)
    {
        WriteFixtureFile(dir / c.name, c.bytes);
        EXPECT_EQ(source.IsMailboxFile((dir / c.name).string()), c.mailbox) << c.name;
        EXPECT_EQ(state.m_selection.m_nValidMailbox, c.mailbox) << c.name;
    }
    EXPECT_EQ(source.IsMailboxFile((dir / "missing").string()), 0);
    fs::create_directories(dir / "folder.mbx");
    EXPECT_EQ(source.IsMailboxFile((dir / "folder.mbx").string()), 0);
}

class MbxFileTest : public ::testing::Test
{
protected:
    void Scan(int client, bool morkBooks)
    {
        state.m_selection.m_nChosenClient = client;
        state.m_selection.m_bSecondaryClient = morkBooks;
        state.m_selection.m_strSelectedPath = root.string();
        frame.AddScanRootItem();
        SourceOnState<CMbxFile>(state, frame).StartScan(root.string());
    }

    // Each loadable mail node with the rows the source lists for it and the count Python's mbox
    // reader finds in its file (the message files of a folder, and a file without a separator line,
    // which is one message, are counted here).
    void ExpectEveryMessageLoads(size_t total)
    {
        WriteFixtureFile(dir / "count.py",
                         "import mailbox, sys\nprint(len(mailbox.mbox(sys.argv[1], create=False)))\n");
        size_t listed = 0;
        for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
        {
            const auto node = frame.m_tree.GetNode(item);
            if (item == state.m_scan.m_hScanRootItem || node->data.nEmpty || node->data.nKind != kFolderMail)
                continue;
            const std::string path = node->data.strPath;
            SCOPED_TRACE(path);
            size_t expected = 0;
            if (fs::is_directory(path))
            {
                const FolderEmlFiles* files = state.m_scan.m_lstFolderEmlFiles.FindFolderEmlFiles(path);
                expected = files ? files->arrFiles.size() : 0;
            }
            else if (ReadText(path).rfind("From ", 0) != 0)
                expected = 1;
            else
            {
                const ToolOutput python =
                    RunTool("python3 " + ShellQuote(dir / "count.py") + " " + ShellQuote(path));
                ASSERT_EQ(python.m_nExit, 0) << python.m_strOut;
                expected = std::stoul(python.m_strOut);
            }
            frame.m_rows.clear();
            state.m_scan.m_pSelectedFolder = node->data;
            SourceOnState<CMbxFile>(state, frame).LoadFolderItems(item);
            EXPECT_EQ(frame.m_rows.size(), expected);
            EXPECT_GT(expected, 0u);
            listed += frame.m_rows.size();
        }
        EXPECT_EQ(listed, total);
    }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string InitialFolder() const
    {
        const auto node = frame.m_tree.GetNode(state.m_scan.m_hInitialFolderItem);
        return node ? node->text : "";
    }

    TempDir dir;
    fs::path root = dir / "Mail";
    ConversionState state;
    ProfileTestFrame frame{state};
};

// PocoMail's layout: mailbox files and their backups, an upper-case X.MBX deep below folders that are
// shown only for it, a folder of ".eml" files, the address-book export, and what is not mail.
TEST_F(MbxFileTest, PocoMailTreeShowsMailboxesFoldersAndTheAddressBook)
{
    WriteFixtureFile(root / "In.mbx", Message("In 1", kEudoraFrom) + Message("In 2", kEudoraFrom));
    WriteFixtureFile(root / "In.~mbx", Message("Old 1"));
    WriteFixtureFile(root / "Out.mbx", Message("Out 1", ""));
    WriteFixtureFile(root / "Trash.mbx", Message("Trash 1") + Message("Trash 2") + Message("Trash 3"));
    WriteFixtureFile(root / "Folders" / "Work" / "Deep" / "X.MBX",
                     Message("Deep 1", kEudoraFrom) + Message("Deep 2"));
    WriteFixtureFile(root / "Saved" / "a.eml", Message("Saved 1", ""));
    WriteFixtureFile(root / "Saved" / "C.EML", Message("Saved 2", ""));
    WriteFixtureFile(root / "Address Book.ini", "[Contacts]\nAnna=anna@example.org\n");
    // A mailbox whose name starts with a dot is read like any other.
    WriteFixtureFile(root / ".hidden.mbx", Message("Hidden"));
    // No node: a folder with no ".mbx" below it (its mailbox goes under the root), a short file, a text
    // file, the client's attachments, and another client's ".mbox" mailbox folder.
    WriteFixtureFile(root / "NoMbx" / "Loose", Message("Loose 1"));
    WriteFixtureFile(root / "short.mbx", "From a@b\n" + std::string(60, 'x'));
    WriteFixtureFile(root / "notes.txt", std::string(100, 'x'));
    WriteFixtureFile(root / "Attachments" / "A.mbx", Message("Attachment"));
    WriteFixtureFile(root / "Apple.mbox" / "Inbox.mbx", Message("Apple"));
    Scan(kClientPocoMail, false);

    EXPECT_EQ(frame.TreeText(), ".hidden [1]\n"
                                "Address Book [3]\n"
                                "Folders [1 folder]\n"
                                "  Work [1 folder]\n"
                                "    Deep [1 folder]\n"
                                "      X [1]\n"
                                "In [1]\n"
                                "In(backup) [1]\n"
                                "Out [1]\n"
                                "Saved [1]\n"
                                "Trash [1]\n"
                                "Loose [1]\n");
    EXPECT_EQ(InitialFolder(), "In");
    ExpectEveryMessageLoads(13);
}

// PocoMail's address-book export: a node for the contacts outside every group, named like the file,
// with a node per group below it (a group without members too); each node loads and lists its own
// contacts, a second load does not add to the first.
TEST_F(MbxFileTest, AddressBookExportShowsANodePerGroup)
{
    const auto row = [](const std::string& display, const std::string& email)
    { return "," + display + "," + email + std::string(58, ',') + "0,0,1,"; };
    WriteFixtureFile(root / "In.mbx", Message("In 1"));
    WriteFixtureFile(root / "Address Book.ini", row("Ann", "ann@x") + "\r\n" + ",Friends,\"" +
                                                    row("Bo", "bo@x") + row("\"\"Cy, C\"\"", "cy@x") +
                                                    "\",1,0,1,\r\n" + ",Empty,,1,0,1,\r\n");
    Scan(kClientPocoMail, false);
    EXPECT_EQ(frame.TreeText(), "Address Book [3]\n"
                                "  Friends [3]\n"
                                "  Empty [3]\n"
                                "In [1]\n");
    EXPECT_EQ(frame.ContactNodesText<SourceOnState<CMbxFile>>(2),
              "Address Book: Ann\nFriends: Bo Cy, C\nEmpty:\n");
}

// Eudora keeps Mork books registered in a preference file: they are shown by their registered names,
// read from prefs.js although other scripts lie beside it; a folder whose name holds "Address" is mail.
TEST_F(MbxFileTest, EudoraBooksTakeTheirRegisteredNames)
{
    WriteFixtureFile(root / "In.mbx", Message("In 1", kEudoraFrom));
    WriteFixtureFile(root / "Address Books" / "Friends.mbx", Message("Friend 1") + Message("Friend 2"));
    WriteFixtureFile(root / "abook.mab", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    WriteFixtureFile(root / "custom.mab", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    WriteFixtureFile(root / "prefs.js", "user_pref(\"ldap_2.servers.Team.filename\", \"custom.mab\");\n");
    WriteFixtureFile(root / "zz.js", "user_pref(\"ldap_2.servers.Other.filename\", \"custom.mab\");\n");
    Scan(kClientEudora, true);

    EXPECT_EQ(frame.TreeText(), "Address Books [1 folder]\n"
                                "  Friends [1]\n"
                                "In [1]\n"
                                "Personal Address Book [3]\n"
                                "Team [3]\n");
    EXPECT_EQ(state.m_selection.m_strPrefsPath, (root / "prefs.js").string());
    ExpectEveryMessageLoads(3);
}

// A preference file that cannot be read costs the books their registered names, not the books: they are
// shown under their file names, and the log says why.
TEST_F(MbxFileTest, EudoraBooksKeepTheirFileNamesWhenThePreferenceFileCannotBeRead)
{
    WriteFixtureFile(root / "In.mbx", Message("In 1", kEudoraFrom));
    WriteFixtureFile(root / "custom.mab", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    WriteFixtureFile(root / "prefs.js", "user_pref(\"ldap_2.servers.Team.filename\", \"custom.mab\");\n");
    ::chmod((root / "prefs.js").c_str(), 0);
    {
        FileModesApply modes;
        ASSERT_TRUE(modes.Applied());
        Scan(kClientEudora, true);
    }
    ::chmod((root / "prefs.js").c_str(), 0600);
    EXPECT_EQ(frame.TreeText(), "In [1]\ncustom [3]\n");
    EXPECT_NE(std::find(frame.m_warnings.begin(), frame.m_warnings.end(),
                        "Preference file " + (root / "prefs.js").string() +
                            " could not be read (Permission denied); the address books are shown under their "
                            "file names"),
              frame.m_warnings.end());
}

// Mulberry: a mailbox Lists.mbx beside the folder Lists is one node, which loads the mailbox and holds
// the folder's mailboxes; the initial folder is the last "Inbox" or "Sent Mail".
TEST_F(MbxFileTest, MulberryJoinsAMailboxAndItsFolder)
{
    WriteFixtureFile(root / "Inbox.mbx", Message("In 1") + Message("In 2"));
    WriteFixtureFile(root / "Lists.mbx", Message("Lists 1", kEudoraFrom));
    WriteFixtureFile(root / "Lists" / "Friends.mbx", Message("Friends 1"));
    WriteFixtureFile(root / "Lists" / "Family.MBX", Message("Family 1") + Message("Family 2"));
    WriteFixtureFile(root / "Archive" / "2023.mbx", Message("Old 1"));
    WriteFixtureFile(root / "Sent Mail.mbx", Message("Sent 1"));
    Scan(kClientMulberry, true);

    EXPECT_EQ(frame.TreeText(), "Archive [1 folder]\n"
                                "  2023 [1]\n"
                                "Inbox [1]\n"
                                "Lists [1]\n"
                                "  Family [1]\n"
                                "  Friends [1]\n"
                                "Sent Mail [1]\n");
    EXPECT_EQ(InitialFolder(), "Sent Mail");
    ExpectEveryMessageLoads(8);
}

// An ".eml" folder that also has MBX files below it is one node that loads its message files.
TEST_F(MbxFileTest, FolderOfMessageFilesWithMailboxesBelowIsOneNode)
{
    WriteFixtureFile(root / "Box" / "one.eml", Message("One", ""));
    WriteFixtureFile(root / "Box" / "Sub.mbx", Message("Sub 1"));
    Scan(kClientPocoMail, false);

    EXPECT_EQ(frame.TreeText(), "Box [1]\n"
                                "  Sub [1]\n");
    ExpectEveryMessageLoads(2);
}

} // namespace
} // namespace velquin::test
