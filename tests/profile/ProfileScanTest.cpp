// Golden scans of generated profile trees: the walk, the depth table and the folder tree for every
// client of the Thunderbird and Evolution families.
#include "profile/CProfileReader.h"
#include "state/MailClientTable.h"
#include "tests/profile/ProfileTestFrame.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

const std::string kMessage = "From a@example.com Mon Jan  1 00:00:00 2024\n"
                             "From: a@example.com\nSubject: hello\n\nA body long enough for a mailbox.\n\n";

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteCalendarDatabase(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql = "CREATE TABLE cal_events (cal_id TEXT, id TEXT, title TEXT);"
                      "CREATE TABLE cal_todos (cal_id TEXT, id TEXT, title TEXT);"
                      "INSERT INTO cal_events VALUES ('a1', 'e1', 'Dentist'), ('c3', 'e2', 'Review');"
                      "INSERT INTO cal_todos VALUES ('c3', 't1', 'Report');";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A profile as the clients leave it: mailboxes with their index files and ".sbd" sub-folders, address
// books, the browser's databases, a calendar database, and a preference file whose names hold commas,
// quotes and parentheses.
void MakeProfile(const fs::path& profile)
{
    const fs::path local = profile / "Mail" / "Local Folders";
    WriteFile(local / "Inbox", kMessage + kMessage);
    WriteFile(local / "Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n" + std::string(100, ' '));
    WriteFile(local / "Inbox.sbd" / "Sub", kMessage);
    WriteFile(local / "Sent", kMessage);
    WriteFile(local / "Trash", ""); // an empty mailbox holds nothing to show
    WriteFile(local / "attachments" / "Saved", kMessage);
    fs::create_directory_symlink("..", local / "loop"); // a link loop the walk must not follow
    WriteFile(profile / "Unsorted", kMessage);          // a mailbox directly inside the profile
    for (const char* name : {"abook.sqlite", "abook-1.sqlite", "history.sqlite", "formhistory.sqlite",
                             "places.sqlite", "abook.mab", "ABOOK.SQLITE"})
        WriteFile(profile / name, "SQLite format 3");
    WriteCalendarDatabase(profile / "calendar-data" / "local.sqlite");
    WriteFile(profile / "extensions" / "addon.js",
              "user_pref(\"ldap_2.servers.x.filename\", \"abook.sqlite\");\n");
    WriteFile(profile / "prefs.js", R"P(// Mozilla User Preferences
/* user_pref("ldap_2.servers.fake.filename", "places.sqlite"); */
user_pref("ldap_2.servers.pab.filename", "abook.sqlite");
user_pref("ldap_2.servers.Team.description", "Team, \"Core\" (2024)");
user_pref("ldap_2.servers.Team.dirType", 101);
user_pref("ldap_2.servers.Team.filename", "abook-1.sqlite");
user_pref("calendar.registry.a1.name", "Home");
user_pref("calendar.registry.a1.uri", "moz-storage-calendar://");
user_pref("calendar.registry.c3.name", "Work, \"Shared\" (Office)");
user_pref("calendar.registry.c3.uri", "moz-storage-calendar://?id=c3");
)P");
}

struct ScanResult
{
    std::string tree;
    std::string initial;
    std::string prefsPath;
    std::vector<std::string> log;
    std::vector<std::string> warnings;
    size_t hierarchy = 0;
};

ScanResult Scan(int client, const fs::path& chosen, bool mork = false)
{
    ConversionState state;
    state.m_selection.m_nChosenClient = client;
    if (mork)
        state.m_selection.m_bSecondaryClient = 1;
    state.m_selection.m_strSelectedPath = chosen.string();
    velquin::test::ProfileTestFrame frame(state);
    frame.AddScanRootItem();
    CProfileReader reader(state, frame);
    reader.StartScan(state.m_selection.m_strSelectedPath);
    ScanResult result;
    result.tree = frame.TreeText();
    if (const auto node = frame.m_tree.GetNode(state.m_scan.m_hInitialFolderItem))
        result.initial = node->data.strPath.substr(chosen.string().size());
    result.prefsPath = state.m_selection.m_strPrefsPath;
    result.log = frame.m_logLines;
    result.warnings = frame.m_warnings;
    result.hierarchy = state.m_scan.m_arrHierarchy.size();
    return result;
}

} // namespace

// The profile folder itself is chosen: its Mail folder is not shown (Local Folders hangs under the
// scan root), its own files are; ".sbd" folders merge into their mailboxes; registered names are shown
// without quotes; the Thunderbird line shows books no registration names under their file names (and
// warns of each, the .mab and the .sqlite alike), drops extensions and makes calendar and task nodes per
// calendar of the database ("Home" included), an unregistered one under its id (Spicebird's pairing of
// ids registers no a1); the Mork line shows files as they are, a calendar database as one calendar and
// one task list.
TEST(ProfileScan, GoldenTreePerClient)
{
    velquin::test::TempDir dir;
    const fs::path profile = dir / "a.default";
    MakeProfile(profile);

    const std::string mail = "Local Folders [1 folder]\n"
                             "  Inbox [1]\n"
                             "    Sub [1]\n"
                             "  Sent [1]\n";
    struct Case
    {
        const char* client;
        int code;
        bool mork;
        std::string tree;
        size_t logLines;
    };
    const Case cases[] = {
        {"Thunderbird", kClientThunderbird, false,
         "Unsorted [1]\n"
         "Team, \"Core\" (2024) [3]\n"
         "abook [3]\n"
         "Personal Address Book [3]\n"
         "Collected Addresses [3]\n" +
             mail +
             "Home [2]\n"
             "Work, \"Shared\" (Office) [2]\n"
             "Work, \"Shared\" (Office) Task [4]\n",
         4},
        {"Spicebird", kClientSpicebird, false,
         "Unsorted [1]\n"
         "Team, \"Core\" (2024) [3]\n"
         "Personal Address Book [3]\n"
         "abook [3]\n"
         "history [3]\n" +
             mail +
             "Work, \"Shared\" (Office) [2]\n"
             "Work, \"Shared\" (Office) Task [4]\n"
             "Calendar a1 [2]\n",
         4},
        {"SeaMonkey", kClientSeaMonkey, true,
         "Unsorted [1]\n"
         "Team, \"Core\" (2024) [3]\n"
         "Personal Address Book [3]\n"
         "abook [3]\n"
         "history [3]\n" +
             mail +
             "Home [2]\n"
             "Work, \"Shared\" (Office) [2]\n"
             "Work, \"Shared\" (Office) Task [4]\n",
         4},
        {"Netscape", kClientNetscape, true,
         "Unsorted [1]\n"
         "Team, \"Core\" (2024) [3]\n"
         "abook.mab [3]\n"
         "abook.sqlite [3]\n"
         "history.sqlite [3]\n" +
             mail + "local.sqlite [2]\n" + "local.sqlite Task [4]\n",
         4},
        {"Evolution", kClientEvolution, false,
         "Unsorted [1]\n"
         "Team, \"Core\" (2024) [3]\n"
         "abook.mab [3]\n"
         "abook.sqlite [3]\n"
         "history.sqlite [3]\n" +
             mail + "local.sqlite [2]\n" + "local.sqlite Task [4]\n",
         4},
    };
    const std::string sep(1, fs::path::preferred_separator);
    for (const auto& c : cases)
    {
        const ScanResult result = Scan(c.code, profile, c.mork);
        EXPECT_EQ(result.tree, c.tree) << c.client;
        EXPECT_EQ(result.initial, sep + "Mail" + sep + "Local Folders" + sep + "Inbox") << c.client;
        EXPECT_EQ(result.prefsPath, (profile / "prefs.js").string()) << c.client;
        // One log row per mailbox file, the attachments folder's and the link loop's not among them. A
        // warning names the link loop as passed over.
        EXPECT_EQ(result.log.size(), c.logLines) << c.client;
        EXPECT_EQ(std::count_if(result.warnings.begin(), result.warnings.end(),
                                [](const std::string& line) { return line.starts_with("Passed over "); }),
                  1)
            << c.client;
    }
}

// The Profiles folder is chosen: the profile folders are not shown, their first levels merge by name,
// and the depths shift by one.
TEST(ProfileScan, ProfilesFolderMergesProfiles)
{
    velquin::test::TempDir dir;
    MakeProfile(dir / "a.default");
    WriteFile(dir / "b.default" / "Mail" / "Local Folders" / "Drafts", kMessage);
    WriteFile(dir / "b.default" / "Mail" / "pop.example.com" / "Inbox", kMessage);
    const ScanResult result = Scan(kClientThunderbird, dir.Path());
    EXPECT_EQ(result.tree, "Mail [1 folder]\n"
                           "  Local Folders [1 folder]\n"
                           "    Inbox [1]\n"
                           "      Sub [1]\n"
                           "    Sent [1]\n"
                           "  Local Folders [1 folder]\n"
                           "    Drafts [1]\n"
                           "  pop.example.com [1 folder]\n"
                           "    Inbox [1]\n"
                           "Unsorted [1]\n"
                           "Team, \"Core\" (2024) [3]\n"
                           "abook [3]\n"
                           "Personal Address Book [3]\n"
                           "Collected Addresses [3]\n"
                           "Home [2]\n"
                           "Work, \"Shared\" (Office) [2]\n"
                           "Work, \"Shared\" (Office) Task [4]\n");
    const std::string sep(1, fs::path::preferred_separator);
    EXPECT_EQ(result.initial, sep + "a.default" + sep + "Mail" + sep + "Local Folders" + sep + "Inbox");
}

// Mailboxes named like MBX files are mailboxes like any other: one or two of them, however deep, are
// read with the rest of the profile, never taken for a store the profile scan leaves alone.
TEST(ProfileScan, MailboxesNamedLikeMbxFilesAreRead)
{
    struct Case
    {
        const char* id;
        std::vector<const char*> files;
        size_t hierarchy;
        std::string tree;
    };
    const Case cases[] = {
        {"one deep", {"a/b/Inbox", "a/b/c/In.mbx"}, 4, "b [1 folder]\n  Inbox [1]\nIn.mbx [1]\n"},
        {"two", {"In.mbx", "sub/Out.MBX"}, 2, "In.mbx [1]\nOut.MBX [1]\n"},
    };
    for (const auto& c : cases)
    {
        velquin::test::TempDir dir;
        for (const char* file : c.files)
            WriteFile(dir / file, kMessage);
        const ScanResult result = Scan(kClientNetscape, dir.Path());
        EXPECT_EQ(result.hierarchy, c.hierarchy) << c.id;
        EXPECT_EQ(result.tree, c.tree) << c.id;
    }
}

// The preference file is the "prefs.js" nearest the chosen folder, whatever sorts first; without one,
// the first "*.js" of the walk.
TEST(ProfileScan, PreferenceFileChoice)
{
    struct Case
    {
        const char* id;
        std::vector<const char*> files;
        const char* expected;
    };
    const Case cases[] = {
        {"nearest prefs.js", {"a/prefs.js", "a/b/c/prefs.js", "Mail/user.js", "z/prefs.js"}, "a/prefs.js"},
        {"first script", {"b/user.js", "c/addon.js"}, "b/user.js"},
        {"none", {"notes.txt"}, ""},
    };
    for (const auto& c : cases)
    {
        velquin::test::TempDir dir;
        for (const char* file : c.files)
            WriteFile(dir / file, "user_pref(\"a\", 1);\n");
        const ScanResult result = Scan(kClientThunderbird, dir.Path());
        EXPECT_EQ(result.prefsPath, *c.expected ? (dir / c.expected).string() : std::string()) << c.id;
    }
}

// A stop requested before the scan leaves nothing; no work file is left in the current folder.
TEST(ProfileScan, StopAndNoWorkFiles)
{
    velquin::test::TempDir dir, cwd;
    MakeProfile(dir / "p");
    const fs::path before = fs::current_path();
    fs::current_path(cwd.Path());
    const ScanResult scanned = Scan(kClientThunderbird, dir / "p");
    fs::current_path(before);
    EXPECT_FALSE(scanned.tree.empty());
    EXPECT_TRUE(fs::is_empty(cwd.Path()));

    ConversionState state;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_job.m_bStopProcess = true;
    state.m_selection.m_strSelectedPath = (dir / "p").string();
    velquin::test::ProfileTestFrame frame(state);
    frame.AddScanRootItem();
    CProfileReader reader(state, frame);
    reader.StartScan(state.m_selection.m_strSelectedPath);
    EXPECT_TRUE(state.m_scan.m_arrHierarchy.empty());
    EXPECT_EQ(frame.TreeText(), "");
}

// A mailbox file chosen by itself becomes the one node of the tree (logged once); a chosen path with a
// trailing separator scans like the same path without it.
TEST(ProfileScan, ChosenFileAndTrailingSeparator)
{
    velquin::test::TempDir dir;
    WriteFile(dir / "box" / "Archive", kMessage);
    const ScanResult file = Scan(kClientThunderbird, dir / "box" / "Archive");
    EXPECT_EQ(file.tree, "Archive [1]\n");
    EXPECT_EQ(file.log.size(), 1u);

    // Picked with Select File, the worker logs the file: the scan adds no second row.
    ConversionState state;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_selection.m_bFileChosen = 1;
    velquin::test::ProfileTestFrame frame(state);
    frame.AddScanRootItem();
    CProfileReader(state, frame).StartScan((dir / "box" / "Archive").string());
    EXPECT_EQ(frame.TreeText(), "Archive [1]\n");
    EXPECT_TRUE(frame.m_logLines.empty());

    const ScanResult trailing =
        Scan(kClientThunderbird, (dir / "box").string() + std::string(1, fs::path::preferred_separator));
    EXPECT_EQ(trailing.tree, "Archive [1]\n");
}
