// Address books, calendars and task lists as users bring them, scanned by the real sources and saved by
// the real writers into a PST that libpff's Python binding (and readpst, for times) reads back: nothing
// of the input may be missing from the PST without the outcome naming it, and the conversion log report
// lists what the scan found. One row per input that once lost items or named them wrongly.
#include "SaveTestFrame.h"
#include "frame/ConversionLog.h"
#include "profile/CProfileReader.h"
#include "pst/PstReadBack.h"
#include "scan/MailSources.h"
#include "sources/COperaMail.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/CalendarFixtures.h"
#include "support/MailFixtures.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "takeout/CGoogleTakeOutReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <map>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// The window's log as the main frame keeps it, so that the test reads the log report's own lines.
class LoggingFrame : public RecordingFrame
{
public:
    void AddLogLine(const std::string& text) override
    {
        RecordingFrame::AddLogLine(text);
        AddJobLogLine(*state, text, "Mon Mar  4 10:00:00 2024");
    }
    void AddLogWarning(const std::string& text) override
    {
        RecordingFrame::AddLogWarning(text);
        AddLogWarningLine(*state, text);
    }
    void AddLogItemsLine(const LogItemsRow& row) override
    {
        RecordingFrame::AddLogItemsLine(row);
        AddLogItemsEntry(*state, row, "Mon Mar  4 10:00:00 2024");
    }
};

void Exec(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A calendar database of the schema Thunderbird writes, with the rows given.
void MakeCalendar(const fs::path& database, const std::string& rows)
{
    fs::create_directories(database.parent_path());
    Exec(database, std::string(kCalendarSchema) + rows);
}

std::string Mail(const std::string& subject)
{
    return FixtureMessage("anna@example.org", subject, "Mon, 04 Mar 2024 10:00:00 +0000", "Hello");
}

// Thunderbird's folder of profiles ("~/.thunderbird"): profiles.ini and two profiles, each with its own
// preference file naming its book and its calendars. Both have a calendar named "Home" (Thunderbird's
// default), under ids of their own.
fs::path TwoProfiles(const fs::path& dir)
{
    const fs::path root = dir / "thunderbird";
    WriteFixtureFile(root / "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=a1.default\n\n"
                                            "[Profile1]\nName=work\nIsRelative=1\nPath=b2.work\n");
    const fs::path a = root / "a1.default", b = root / "b2.work";
    WriteFixtureFile(a / "Mail" / "Local Folders" / "Inbox", Mail("Private mail"));
    WriteFixtureFile(b / "Mail" / "Local Folders" / "Inbox", Mail("Work mail"));
    MakeSqliteBook(a / "abook.sqlite"); // three cards and a list
    MakeSqliteBook(b / "abook.sqlite");
    Exec(b / "abook.sqlite", "DELETE FROM lists; DELETE FROM list_cards; DELETE FROM cards WHERE uid = 'c3';"
                             "DELETE FROM properties WHERE card = 'c3';");
    WriteFixtureFile(a / "prefs.js", "user_pref(\"ldap_2.servers.pab.description\", \"Friends\");\n"
                                     "user_pref(\"ldap_2.servers.pab.filename\", \"abook.sqlite\");\n");
    WriteFixtureFile(b / "prefs.js", "user_pref(\"ldap_2.servers.pab.description\", \"Colleagues\");\n"
                                     "user_pref(\"ldap_2.servers.pab.filename\", \"abook.sqlite\");\n"
                                     "user_pref(\"calendar.registry.b-home.name\", \"Home\");\n"
                                     "user_pref(\"calendar.registry.b-office.name\", \"Office\");\n");
    AddCalendarFixture(a); // "Home" and "Work": 7 events, 4 to-dos
    MakeCalendar(b / "calendar-data" / "local.sqlite",
                 "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz,"
                 " event_end_tz) VALUES"
                 " ('b-home', 'e1', 'Gym', 0, 1709632800000000, 1709636400000000, 'UTC', 'UTC'),"
                 " ('b-office', 'e2', 'Board meeting', 0, 1709719200000000, 1709722800000000, 'UTC', 'UTC'),"
                 " ('b-office', 'e3', 'Retro', 0, 1709805600000000, 1709809200000000, 'UTC', 'UTC');"
                 "INSERT INTO cal_todos (cal_id, id, title) VALUES ('b-office', 't1', 'File expenses'),"
                 " ('b-office', 't2', 'Book travel');");
    return root;
}

// A Mozilla Mail folder: two mails, the LDIF export and the tab-separated export, whose rows end at
// their last value (80 bytes for two cards).
fs::path MozillaFolder(const fs::path& dir)
{
    const fs::path root = dir / "Mozilla";
    const auto own = [](const std::string& mbox) { return mbox.substr(mbox.find('\n') + 1); };
    WriteFixtureFile(root / "mail" / "1.txt", own(Mail("First")));
    WriteFixtureFile(root / "mail" / "2.txt", own(Mail("Second")));
    WriteFixtureFile(root / "abook.ldif", "version: 1\n\ndn: cn=Ann Lee,mail=ann@example.org\ncn: Ann Lee\n"
                                          "mail: ann@example.org\n\ndn: cn=Bo Chen,mail=bo@example.org\n"
                                          "cn: Bo Chen\nmail: bo@example.org\n");
    WriteFixtureFile(root / "friends.txt", "Max\tMuster\tMax Muster\t\tmax@example.org\n"
                                           "Zo\xEB\tSalda\xF1"
                                           "a\tZo\xEB Salda\xF1"
                                           "a\t\tzoe@example.org\n");
    EXPECT_EQ(fs::file_size(root / "friends.txt"), 80u);
    return root;
}

// A Takeout calendar file of three calendars: an old Mozilla calendar's export, which wrote every
// property as its name, an empty line and " :value"; an ordinary one of two events; and one that keeps
// an event inside a component of its own, where no reader takes events.
fs::path TakeoutCalendars(const fs::path& dir)
{
    const fs::path root = dir / "Takeout";
    WriteFixtureFile(
        root / "Calendar" / "Holidays.ics",
        "BEGIN:VCALENDAR\r\nVERSION\r\n\r\n :2.0\r\nPRODID\r\n\r\n"
        " :-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN\r\nBEGIN:VEVENT\r\nUID\r\n\r\n"
        " :d8f1a7c0-1dd1-11b2-8f02-e5d6b7a1c0de\r\nSUMMARY\r\n\r\n :Christmas Day\r\nDTSTART\r\n\r\n"
        " ;VALUE=DATE\r\n\r\n :20241225\r\nDTEND\r\n\r\n ;VALUE=DATE\r\n\r\n :20241226\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:n1\r\nSUMMARY:New Year\r\n"
        "DTSTART;VALUE=DATE:20250101\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:n2\r\n"
        "SUMMARY:Standup\r\nDTSTART:20240305T090000Z\r\nDTEND:20240305T093000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n"
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:X-ARCHIVE\r\nBEGIN:VEVENT\r\nUID:x1\r\n"
        "SUMMARY:Kept aside\r\nDTSTART:20240306T090000Z\r\nEND:VEVENT\r\nEND:X-ARCHIVE\r\n"
        "END:VCALENDAR\r\n");
    return root;
}

// A Takeout export with an address book, a calendar and a task file of two lists.
fs::path TakeoutBooksCalendarsTasks(const fs::path& dir)
{
    const fs::path root = dir / "Takeout";
    WriteFixtureFile(root / "Contacts" / "Friends.vcf",
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
    WriteFixtureFile(root / "Calendar" / "Home.ics",
                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s1\r\nSUMMARY:Standup\r\n"
                     "DTSTART:20240305T090000Z\r\nDTEND:20240305T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    WriteFixtureFile(root / "Tasks" / "Tasks.json", R"({"items": [
        {"title": "Work", "items": [{"title": "File expenses"}, {"title": "Book travel"}]},
        {"title": "Home", "items": [{"title": "Home chore"}]}]})");
    return root;
}

// A profile whose calendar holds an event without start or end (a damaged row), one whose start lies
// beyond the years Outlook keeps, and a sound one.
fs::path UntimedEvents(const fs::path& dir)
{
    const fs::path profile = dir / "profile";
    WriteFixtureFile(profile / "Mail" / "Local Folders" / "Inbox", Mail("Hello"));
    WriteFixtureFile(profile / "prefs.js", "user_pref(\"calendar.registry.h1.name\", \"Home\");\n");
    MakeCalendar(profile / "calendar-data" / "local.sqlite",
                 "INSERT INTO cal_events (cal_id, id, title, flags, time_created, event_start, event_end,"
                 " event_start_tz, event_end_tz) VALUES"
                 " ('h1', 'n', 'No times', 0, 1709632800000000, NULL, NULL, NULL, NULL),"
                 " ('h1', 'f', 'Far future', 0, 1709632800000000, 99999999999999999, 1709809200000000,"
                 " 'UTC', 'UTC'),"
                 " ('h1', 's', 'Sound', 0, 1709632800000000, 1709719200000000, 1709722800000000, 'UTC',"
                 " 'UTC');");
    return profile;
}

// A profile whose calendar database is in write-ahead-log mode, as Thunderbird keeps it, made read-only.
// The client has closed it (no "-wal", no "-shm"), or, when crashed, ended without closing it: its
// "-wal" holds a row the main file does not, and its "-shm" index is left over.
fs::path WalProfile(const fs::path& dir, bool crashed)
{
    const fs::path profile = dir / "profile";
    WriteFixtureFile(profile / "Mail" / "Local Folders" / "Inbox", Mail("Hello"));
    WriteFixtureFile(profile / "prefs.js", "user_pref(\"calendar.registry.h1.name\", \"Home\");\n");
    const fs::path database = profile / "calendar-data" / "local.sqlite";
    MakeCalendar(database, "PRAGMA journal_mode=WAL;"
                           "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end,"
                           " event_start_tz, event_end_tz) VALUES"
                           " ('h1', 'e1', 'Dentist', 0, 1709632800000000, 1709636400000000, 'UTC', 'UTC');"
                           "INSERT INTO cal_todos (cal_id, id, title) VALUES ('h1', 't1', 'Call back');");
    if (crashed)
    {
        sqlite3* client = nullptr;
        EXPECT_EQ(sqlite3_open(database.c_str(), &client), SQLITE_OK);
        sqlite3_exec(client,
                     "PRAGMA wal_autocheckpoint=0; INSERT INTO cal_events (cal_id, id, title, flags,"
                     " event_start, event_end, event_start_tz, event_end_tz) VALUES ('h1', 'e2', 'Only in the"
                     " log', 0, 1709719200000000, 1709722800000000, 'UTC', 'UTC');",
                     nullptr, nullptr, nullptr);
        // The files as the client left them; its closing would have folded the log into the main file.
        fs::create_directories(dir / "left");
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::copy_file(database.string() + suffix, (dir / "left" / "local.sqlite").string() + suffix);
        sqlite3_close(client);
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::copy_file((dir / "left" / "local.sqlite").string() + suffix, database.string() + suffix,
                          fs::copy_options::overwrite_existing);
    }
    for (const auto& entry : fs::recursive_directory_iterator(profile))
        fs::permissions(entry.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    fs::permissions(profile, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    return profile;
}

// A profile whose calendar database is damaged.
fs::path BrokenCalendar(const fs::path& dir)
{
    const fs::path profile = dir / "profile";
    WriteFixtureFile(profile / "Mail" / "Local Folders" / "Inbox", Mail("Hello"));
    WriteFixtureFile(profile / "prefs.js", "user_pref(\"calendar.registry.h1.name\", \"Home\");\n");
    WriteFixtureFile(profile / "calendar-data" / "local.sqlite",
                     "SQLite format 3" + std::string(2000, '\x7f'));
    return profile;
}

// Every file and folder under root with its size, modification time and permissions.
std::map<std::string, std::string> TreeFacts(const fs::path& root)
{
    std::map<std::string, std::string> facts;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        struct stat st
        {
        };
        ::lstat(entry.path().c_str(), &st);
        facts[fs::relative(entry.path(), root).string()] =
            std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
    }
    return facts;
}

// What a row expects of its save.
struct Expected
{
    int64_t saved = 0;               // items saved clean
    int64_t repaired = 0;            // saved with repairs
    int64_t failed = 0;              // named as not saved
    std::vector<std::string> named;  // each in one line of the outcome's list
    std::vector<std::string> report; // each in one line of the log report
    // Items in the PST by pypff: "folder path\tclass" -> subjects (or display names), in folder order.
    std::map<std::string, std::vector<std::string>> items;
    std::vector<std::pair<std::string, std::string>> readpst; // (subject, line of its VEVENT block)
};

struct Case
{
    const char* id;
    int client;
    std::function<fs::path(const fs::path&)> make; // the folder the user chooses
    Expected expected;
    bool unchanged = false; // the input tree must stay as it is, file for file
};

// The rows of the independent reader's listing, grouped as Expected::items holds them.
std::map<std::string, std::vector<std::string>> PstItems(const fs::path& pst)
{
    const CommandResult listed = RunCommand(
        "/usr/bin/python3 " + Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/pst_items_by_folder.py") +
        " " + Quote(pst));
    EXPECT_EQ(listed.status, 0) << listed.output;
    std::map<std::string, std::vector<std::string>> items;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t tab = line.rfind('\t');
        if (tab != std::string::npos && line.find("IPM.") != std::string::npos)
            items[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    return items;
}

void RunCase(const Case& c)
{
    SCOPED_TRACE(c.id);
    TempDir dir;
    const fs::path input = c.make(dir.Path());
    ConversionState state;
    LoggingFrame frame;
    frame.state = &state;
    ApplyClientCode(state, c.client, false);
    state.m_selection.m_strSelectedPath = input.string();
    const auto before = TreeFacts(input);

    frame.AddScanRootItem();
    if (c.client == kClientMozillaMail)
        SourceOnState<COperaMail>(state, frame).StartScan(input.string());
    else if (c.client == kClientGoogleTakeout)
        SourceOnState<CGoogleTakeOutReader>(state, frame).StartScan(input.string());
    else
        CProfileReader(state, frame).StartScan(input.string());

    fs::create_directories(dir / "out");
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    state.m_output.m_nOutputType = kOutputPst;
    state.m_output.m_bNewPst = true;
    state.m_output.m_strOutputFolder = (dir / "out").string();
    ASSERT_TRUE(RunClientSaveJob(state, frame));

    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    std::string lines;
    for (const SaveOutcomeLine& line : outcome.arrLines)
        lines += SaveOutcomeLogLine(line) + "\n";
    EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
    EXPECT_EQ(outcome.nSaved, c.expected.saved) << lines;
    EXPECT_EQ(outcome.nRepaired, c.expected.repaired) << lines;
    EXPECT_EQ(outcome.nFailed, c.expected.failed) << lines;
    for (const std::string& named : c.expected.named)
        EXPECT_NE(lines.find(named), std::string::npos) << named << "\nnot in\n" << lines;

    std::string report;
    for (const std::string& line : LogReportLines(state))
        report += line + "\n";
    for (const std::string& line : c.expected.report)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\nnot in the log report\n" << report;

    const fs::path pst = dir / "out" / "Outlook.pst";
    EXPECT_EQ(PstItems(pst), c.expected.items);
    if (!c.expected.readpst.empty())
        ExpectEventLines(ReadpstCalendar(pst, dir.Path()), c.expected.readpst);
    if (c.unchanged)
        EXPECT_EQ(TreeFacts(input), before) << "the input was changed";
}

const std::string kContact = "\tIPM.Contact";
const std::string kList = "\tIPM.DistList";
const std::string kAppointment = "\tIPM.Appointment";
const std::string kTask = "\tIPM.Task";

std::vector<std::string> BookCards()
{
    return {"Zo\xC3\xAB \xC3\x98rsted", "Ann Lee", "No Mail"};
}

} // namespace

TEST(ProfileItemsSave, NothingOfTheBooksCalendarsAndTaskListsIsLost)
{
    ScopedTimeZone zone("UTC");
    const std::string inbox = "Local Folders/Inbox\tIPM.Note";
    const std::vector<std::string> home = {"Allday trip", "Floating coffee",   "Daily across DST",
                                           "Team sync",   "Team sync (moved)", "Device attachment"};
    const Case cases[] = {
        {"two profiles: each book under its own registration, every calendar and task list of both",
         kClientThunderbird,
         TwoProfiles,
         {.saved = 2 + 4 + 2 + 5 + 3 + 4 + 2,
          .repaired = 2,
          .report = {"Address book \"Friends\"  (Contacts)  FilePath ", "Address book \"Colleagues\"  ",
                     "Calendar \"Home\"  (Calendar)  FilePath ", "Total events: 5",
                     "Calendar \"Home (b2.work)\"  ", "Task list \"Office Task\"  (Tasks)  FilePath ",
                     "Total tasks: 2"},
          .items = {{"Mail/Local Folders/Inbox\tIPM.Note", {"Private mail", "Work mail"}},
                    {"Friends" + kContact, BookCards()},
                    {"Friends" + kList, {"Freunde"}},
                    {"Colleagues" + kContact, {"Zo\xC3\xAB \xC3\x98rsted", "Ann Lee"}},
                    {"Home" + kAppointment, home},
                    {"Home Task" + kTask, {"Home chore"}},
                    {"Work" + kAppointment, {"Review"}},
                    {"Work Task" + kTask, {"Urgent", "Normal", "Someday"}},
                    {"Home (b2.work)" + kAppointment, {"Gym"}},
                    {"Office" + kAppointment, {"Board meeting", "Retro"}},
                    {"Office Task" + kTask, {"File expenses", "Book travel"}}}}},
        {"Mozilla Mail: the LDIF and the tab-separated export, whose rows end at their last value",
         kClientMozillaMail,
         MozillaFolder,
         {.saved = 2 + 2 + 2,
          .report = {"Address book \"friends.txt\"", "Format: tab-separated export",
                     "Address book \"abook.ldif\"", "Format: LDIF export"},
          .items = {{"MozillaMail\tIPM.Note", {"First", "Second"}},
                    {"Contacts/abook.ldif" + kContact, {"Ann Lee", "Bo Chen"}},
                    {"Contacts/friends.txt" + kContact,
                     {"Max Muster", "Zo\xC3\xAB Salda\xC3\xB1"
                                    "a"}}}}},
        {"a calendar file of an old Mozilla calendar (empty lines inside folds) and an event kept where no "
         "reader looks",
         kClientGoogleTakeout,
         TakeoutCalendars,
         {.saved = 3,
          .failed = 1,
          .named = {"an event (VEVENT at byte ", ") inside a X-ARCHIVE, where no calendar keeps events"},
          .items = {{"Holidays.ics" + kAppointment, {"Christmas Day", "New Year", "Standup"}}},
          .readpst = {{"Christmas Day", "DTSTART;VALUE=DATE-TIME:20241225T000000Z"}}}},
        {"a Takeout export: each address book, calendar and task list has its row in the log report",
         kClientGoogleTakeout,
         TakeoutBooksCalendarsTasks,
         {.saved = 1 + 1 + 3,
          .report = {"Address book \"Friends.vcf\"  ", "Format: vCard", "Calendar \"Home.ics\"  ",
                     "Task list \"Work Task\"  ", "Total tasks: 2", "Task list \"Home Task\"  ",
                     "Total tasks: 1"},
          .items = {{"Friends.vcf" + kContact, {"Ann Lee"}},
                    {"Home.ics" + kAppointment, {"Standup"}},
                    {"Work Task" + kTask, {"File expenses", "Book travel"}},
                    {"Home Task" + kTask, {"Home chore"}}}}},
        {"events without a start, or with one Outlook cannot hold, saved at a sound time of theirs",
         kClientThunderbird,
         UntimedEvents,
         {.saved = 1 + 1,
          .repaired = 2,
          .named = {"\"No times\"",
                    "time-replaced: the start is missing; saved at the time it was created, "
                    "2024-03-05 10:00",
                    "\"Far future\"", "time-replaced: the start (stored as 99999999999999999 microseconds",
                    "saved at its end, 2024-03-07 11:00"},
          .items = {{inbox, {"Hello"}}, {"Home" + kAppointment, {"No times", "Far future", "Sound"}}},
          .readpst = {{"No times", "DTSTART;VALUE=DATE-TIME:20240305T100000Z"},
                      {"Far future", "DTSTART;VALUE=DATE-TIME:20240307T110000Z"}}}},
        {"a read-only profile whose calendar database the client has closed in write-ahead-log mode",
         kClientThunderbird,
         [](const fs::path& dir) { return WalProfile(dir, false); },
         {.saved = 1 + 2,
          .report = {"Calendar \"Home\"  ", "Task list \"Home Task\"  "},
          .items = {{inbox, {"Hello"}},
                    {"Home" + kAppointment, {"Dentist"}},
                    {"Home Task" + kTask, {"Call back"}}}},
         true},
        {"a read-only profile whose calendar database the client left open when it crashed, a row only in "
         "its log",
         kClientThunderbird,
         [](const fs::path& dir) { return WalProfile(dir, true); },
         {.saved = 1 + 3,
          .items = {{inbox, {"Hello"}},
                    {"Home" + kAppointment, {"Dentist", "Only in the log"}},
                    {"Home Task" + kTask, {"Call back"}}}},
         true},
        {"a damaged calendar database: its nodes are kept and the save and the report give the real reason",
         kClientThunderbird,
         BrokenCalendar,
         {.saved = 1,
          .failed = 2,
          .named = {"calendar \"local.sqlite\": the calendar database ",
                    "task list \"local.sqlite Task\": the calendar database ", "could not be read"},
          .report = {"Calendar \"local.sqlite\"  ", "not read: Calendar database "},
          .items = {{inbox, {"Hello"}}}}},
    };
    for (const Case& c : cases)
        RunCase(c);
}

} // namespace velquin::test::save
