// Plain MBOX files, chosen one by one or as a folder, scan into the tree and load their messages; the
// counts are checked against python3's mailbox module, an independent reader.
#include "profile/CProfileReader.h"
#include "scan/CProgressThread.h"
#include "state/MailClientTable.h"
#include "tests/profile/ProfileTestFrame.h"
#include "tests/support/AddressBookFixtures.h"
#include "tests/support/CalendarFixtures.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

// Writes mbox files with python's own writer (which escapes body lines that begin with "From ") and
// prints "name<TAB>count" for each file as python reads it back.
const char* kPythonMboxes = R"PY(
import email.message, mailbox, os, sys
folder = sys.argv[1]
for name, count in (("Work", 5), ("Family", 3), ("Single", 1)):
    box = mailbox.mbox(os.path.join(folder, name))
    for i in range(count):
        m = email.message.EmailMessage()
        m["From"] = "a@example.com"
        m["To"] = "b@example.com"
        m["Subject"] = "%s %d" % (name, i)
        m["Date"] = "Mon, 01 Jan 2024 10:00:00 +0000"
        m.set_content("Hello,\nFrom here on the body has a line that starts like a separator.\n")
        box.add(m)
    box.flush()
    box.close()
for name in sorted(os.listdir(folder)):
    print("%s\t%d" % (name, len(mailbox.mbox(os.path.join(folder, name)))))
)PY";

std::map<std::string, size_t> MakePythonMboxes(const fs::path& folder)
{
    const auto out = velquin::test::RunTool("python3 -c " + velquin::test::ShellQuote(kPythonMboxes) + " " +
                                            velquin::test::ShellQuote(folder));
    std::map<std::string, size_t> counts;
    std::istringstream lines(out.m_strOut);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            counts[line.substr(0, tab)] = std::stoul(line.substr(tab + 1));
    }
    return counts;
}

// A Thunderbird scan of path, made by the profile reader as the scan job makes it.
struct ScannedProfile
{
    explicit ScannedProfile(const fs::path& path)
    {
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_selection.m_strSelectedPath = path.string();
        frame.AddScanRootItem();
        CProfileReader(state, frame).StartScan(state.m_selection.m_strSelectedPath);
    }
    ConversionState state;
    velquin::test::ProfileTestFrame frame{state};
};

// Loads every node below the scan root and returns the number of rows per node name.
std::map<std::string, size_t> LoadAll(ConversionState& state, velquin::test::ProfileTestFrame& frame)
{
    std::map<std::string, size_t> rows;
    for (const TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
    {
        if (item == state.m_scan.m_hScanRootItem)
            continue;
        const auto node = frame.m_tree.GetNode(item);
        state.m_scan.m_pSelectedFolder = node->data;
        frame.m_rows.clear();
        CProfileReader loader(state, frame);
        loader.LoadFolderItems(item);
        rows[node->text] = frame.m_rows.size();
    }
    return rows;
}

} // namespace

TEST(ProfileLoad, MboxFolderAndFileMatchPython)
{
    velquin::test::TempDir dir;
    const fs::path folder = dir / "mboxes";
    fs::create_directory(folder);
    const auto python = MakePythonMboxes(folder);
    ASSERT_EQ(python.size(), 3u) << "python3 could not write the mailboxes";

    // The folder chosen: its own mailbox files are the folders of the tree.
    {
        ScannedProfile scan(folder);
        ConversionState& state = scan.state;
        velquin::test::ProfileTestFrame& frame = scan.frame;
        EXPECT_EQ(frame.TreeText(), "Family [1]\nSingle [1]\nWork [1]\n");
        EXPECT_EQ(LoadAll(state, frame), python);
    }
    // One file chosen.
    {
        ScannedProfile scan(folder / "Work");
        ConversionState& state = scan.state;
        velquin::test::ProfileTestFrame& frame = scan.frame;
        EXPECT_EQ(frame.TreeText(), "Work [1]\n");
        EXPECT_EQ(LoadAll(state, frame), (std::map<std::string, size_t>{{"Work", python.at("Work")}}));
    }
}

// The messages of the profile's Inbox load from the node the scan made; a folder node lists nothing.
TEST(ProfileLoad, ProfileNodesLoadTheirOwnFile)
{
    velquin::test::TempDir dir;
    const fs::path local = dir / "p" / "Mail" / "Local Folders";
    fs::create_directories(local / "Inbox.sbd");
    const auto python = MakePythonMboxes(local / "Inbox.sbd");
    ASSERT_EQ(python.size(), 3u);
    fs::rename(local / "Inbox.sbd" / "Work", local / "Inbox");

    ScannedProfile scan(dir / "p");
    ConversionState& state = scan.state;
    velquin::test::ProfileTestFrame& frame = scan.frame;
    EXPECT_EQ(frame.TreeText(), "Local Folders [1 folder]\n"
                                "  Inbox [1]\n"
                                "    Family [1]\n"
                                "    Single [1]\n");
    EXPECT_EQ(LoadAll(state, frame), (std::map<std::string, size_t>{{"Local Folders", 0},
                                                                    {"Inbox", python.at("Work")},
                                                                    {"Family", python.at("Family")},
                                                                    {"Single", python.at("Single")}}));
}

// The program's workers reach the profile reader: a scan job on a folder of MBOX files builds the tree,
// and a load job on its first folder lists that file's messages.
TEST(ProfileLoad, WorkerJobsReachTheReader)
{
    velquin::test::TempDir dir;
    const fs::path folder = dir / "mboxes";
    fs::create_directory(folder);
    const auto python = MakePythonMboxes(folder);
    ASSERT_EQ(python.size(), 3u);

    ConversionState state;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_selection.m_strSelectedPath = folder.string();
    velquin::test::ProfileTestFrame frame(state);
    CProgressThread scan(state, frame);
    scan.m_nMode = kModeScan;
    scan.Run();
    EXPECT_EQ(frame.TreeText(), "Family [1]\nSingle [1]\nWork [1]\n");
    EXPECT_EQ(frame.m_logLines.size(), 3u);

    const TreeItem first = frame.m_tree.GetChildren(state.m_scan.m_hScanRootItem).front();
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(first)->data;
    state.m_scan.m_hSelectedFolderItem = first;
    CProgressThread load(state, frame);
    load.m_nMode = kModeLoadFolder;
    load.Run();
    EXPECT_EQ(frame.m_rows.size(), python.at("Family"));
}

// Selecting a calendar or a task node fills its view with that calendar's own items, and the next node
// replaces them rather than adding to them.
TEST(ProfileLoad, CalendarAndTaskNodesFillTheirViews)
{
    velquin::test::TempDir dir;
    const fs::path profile = dir / "p";
    fs::create_directories(profile / "Mail" / "Local Folders");
    velquin::test::AddCalendarFixture(profile);

    ScannedProfile scan(profile);
    ConversionState& state = scan.state;
    velquin::test::ProfileTestFrame& frame = scan.frame;

    std::map<std::string, size_t> loaded;
    for (const TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
    {
        const auto node = frame.m_tree.GetNode(item);
        if (!node || (node->data.nKind != kFolderCalendar && node->data.nKind != kFolderTasks))
            continue;
        state.m_scan.m_pSelectedFolder = node->data;
        CProfileReader(state, frame).LoadFolderItems(item);
        loaded[node->text] = node->data.nKind == kFolderTasks ? state.m_views.m_arrTasks.size()
                                                              : state.m_views.m_arrCalendarItems.size();
    }
    EXPECT_EQ(loaded, (std::map<std::string, size_t>{{"Home", velquin::test::kFixtureHomeEvents},
                                                     {"Work", velquin::test::kFixtureWorkEvents},
                                                     {"Home Task", velquin::test::kFixtureHomeTodos},
                                                     {"Work Task", velquin::test::kFixtureWorkTodos}}))
        << frame.TreeText();
}

// Selecting an address-book node of a profile fills the contacts view with that book's cards and lists,
// whichever format it is; loading it again, or another book, shows that book alone (a second read once
// added the same cards again). A book that breaks off says so in the log.
TEST(ProfileLoad, AddressBookNodesFillTheContactsView)
{
    velquin::test::TempDir dir;
    const fs::path profile = dir / "p";
    velquin::test::MakeAddressBooks(profile);
    ScannedProfile scan(profile);
    ConversionState& state = scan.state;
    velquin::test::ProfileTestFrame& frame = scan.frame;
    EXPECT_EQ(frame.TreeText(), "Personal Address Book [3]\nhistory [3]\n");
    // The Thunderbird line registers history.sqlite, not history.mab: the scan names the book it shows,
    // in a warning of its own (no file row).
    EXPECT_TRUE(frame.m_logLines.empty());
    ASSERT_EQ(frame.m_warnings.size(), 1u);
    EXPECT_EQ(frame.m_warnings[0],
              "Address book " + (profile / "history.mab").string() +
                  " is not registered in the profile's preference file; shown as \"history\"");
    frame.m_warnings.clear();

    const auto load = [&](size_t node)
    {
        const TreeItem item = frame.m_tree.GetChildren(state.m_scan.m_hScanRootItem).at(node);
        state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(item)->data;
        CProfileReader(state, frame).LoadFolderItems(item);
        std::string names;
        for (const ContactsDetailsData& card : state.m_views.m_arrContacts)
            names += (card.m_bIsGroup ? "list " : "") + card.m_strName + "\n";
        return names;
    };
    const std::string sqlite = "Zo\xC3\xAB \xC3\x98rsted\nAnn Lee\nNo Mail\nlist Freunde\n";
    EXPECT_EQ(load(0), sqlite);
    EXPECT_EQ(load(0), sqlite);
    EXPECT_EQ(load(1), "Bj\xC3\xB6rn \xC3\x9C\nCarol\nlist Team\n");
    EXPECT_EQ(state.m_views.m_arrContacts.back().m_strDetails, "Email Address : bjoern@example.org\r\n"
                                                               "Email Address : carol@example.org\r\n");
    EXPECT_TRUE(frame.m_warnings.empty());

    const std::string mork = velquin::test::kMorkBook;
    std::ofstream(profile / "history.mab", std::ios::binary) << mork.substr(0, mork.find("@$${2{@") + 4);
    EXPECT_EQ(load(1), "Bj\xC3\xB6rn \xC3\x9C\nCarol\nlist Team\n");
    // A warning of its own, not a file's row.
    EXPECT_TRUE(frame.m_logLines.empty());
    ASSERT_EQ(frame.m_warnings.size(), 1u);
    EXPECT_EQ(frame.m_warnings[0], "Address book " + (profile / "history.mab").string() +
                                       ": BadGroup at byte " + std::to_string(mork.find("@$${2{@")) +
                                       ": a group start without its \"{@\"");
}
