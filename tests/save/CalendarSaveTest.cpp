// A profile's calendars and task lists saved with its mail into a new PST: every event and to-do is
// counted in the outcome, and what was written comes back through readpst's iCalendar output,
// pffexport's item dumps and libpff's Python binding. A database that cannot be read is one named
// failure, and the rest of the save goes on; the profile's files are never changed.
#include "SaveTestFrame.h"
#include "output/CSavetoAll.h"
#include "profile/CProfileReader.h"
#include "pst/PstReadBack.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/CalendarFixtures.h"
#include "support/MailFixtures.h"
#include "support/MsgItemFacts.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

const fs::path kFacts = fs::path(VELQUIN_SOURCE_DIR) / "tests" / "store_items" / "pst_item_facts.py";

// Every file under the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::path& f : FilesUnder(folder, [](const fs::path&) { return true; }))
        files[f.string()] = ReadFileText(f);
    return files;
}

// A profile with one mail and the calendar fixture, scanned and saved into out/Outlook.pst.
struct ProfileSave
{
    ProfileSave()
    {
        frame.state = &state;
        profile = dir / "profile";
        WriteFixtureFile(
            profile / "Mail" / "Local Folders" / "Inbox",
            FixtureMessage("anna@example.org", "Agenda", "Mon, 04 Mar 2024 10:00:00 +0000", "See you"));
        std::ofstream(profile / "prefs.js") << "// Mozilla User Preferences\n";
        AddCalendarFixture(profile);
    }
    void Scan()
    {
        state.m_selection.m_strSelectedPath = profile.string();
        state.m_selection.m_nChosenClient = kClientThunderbird;
        frame.AddScanRootItem();
        CProfileReader(state, frame).StartScan(profile.string());
    }
    // Ticks everything and saves it; prepare, when given, is handed the saver first.
    void Save(const std::function<void(CSavetoAll&)>& prepare = {}, int output = kOutputPst)
    {
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        fs::create_directories(dir / "out");
        state.m_output.m_nOutputType = output;
        state.m_output.m_bNewPst = output == kOutputPst;
        state.m_output.m_strOutputFolder = (dir / "out").string();
        ASSERT_TRUE(RunClientSaveJob(state, frame, prepare));
    }

    TempDir dir;
    fs::path profile;
    ConversionState state;
    RecordingFrame frame;
};

// Under each zone the same profile: floating and all-day times keep their wall time, instants keep their
// moment, and the readers see rules, weekdays, exceptions, reminders and task fields as the database
// holds them.
TEST(CalendarSave, CalendarsAndTasksComeBackThroughIndependentReaders)
{
    struct ZoneCase
    {
        const char* zone;
        std::vector<std::pair<std::string, std::string>> readpst; // subject, line
        std::vector<std::pair<std::string, std::string>> pffexport;
    } zones[] = {
        {"Europe/Berlin",
         {{"Allday trip", "DTSTART;VALUE=DATE-TIME:20240630T220000Z"},
          {"Floating coffee", "DTSTART;VALUE=DATE-TIME:20240305T090000Z"},
          {"Floating coffee", "DTEND;VALUE=DATE-TIME:20240305T100000Z"}},
         {{"Urgent", "Reminder time: Mar 08, 2024 07:30:00.000000000 UTC"}}},
        {"America/New_York",
         {{"Allday trip", "DTSTART;VALUE=DATE-TIME:20240701T040000Z"},
          {"Floating coffee", "DTSTART;VALUE=DATE-TIME:20240305T150000Z"},
          {"Floating coffee", "DTEND;VALUE=DATE-TIME:20240305T160000Z"}},
         {{"Urgent", "Reminder time: Mar 08, 2024 13:30:00.000000000 UTC"}}},
    };
    for (const ZoneCase& z : zones)
    {
        SCOPED_TRACE(z.zone);
        ScopedTimeZone zone(z.zone);
        ProfileSave run;
        const TempDir& dir = run.dir;
        const auto before = Snapshot(run.profile);
        run.Scan();
        run.Save();
        EXPECT_EQ(Snapshot(run.profile), before) << "the profile was changed";
        const ConversionState& state = run.state;

        const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        EXPECT_EQ(outcome.nFailed, 0) << (outcome.arrLines.empty() ? "" : outcome.arrLines[0].strText);
        EXPECT_EQ(outcome.nUnsupported, 0);
        EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
        const int64_t items =
            1 + kFixtureHomeEvents + kFixtureWorkEvents + kFixtureHomeTodos + kFixtureWorkTodos;
        EXPECT_EQ(outcome.Written(), items);
        // The events that name files of the computer (a file beside the profile, a device) are saved
        // without them, and say so: a file named by a calendar is never read.
        const std::vector<std::string> repaired = outcome.Lines(ItemFate::Repaired);
        ASSERT_EQ(repaired.size(), 2u);
        EXPECT_NE(repaired[0].find("attachment-local-file: the attachment \"agenda.txt\" names the file " +
                                   (run.profile / "attachments" / "agenda.txt").string()),
                  std::string::npos)
            << repaired[0];
        EXPECT_NE(repaired[1].find("\"zero\" names the file /dev/zero of this computer"), std::string::npos)
            << repaired[1];

        const fs::path pst = dir / "out" / "Outlook.pst";
        const std::string calendar = ReadpstCalendar(pst, dir.Path());
        const std::pair<std::string, std::string> common[] = {
            {"Floating coffee", "LOCATION:Café Zoë"},
            {"Floating coffee", "DESCRIPTION:Beans & <milk>"},
            {"Floating coffee", "TRIGGER:-PT15M"},
            {"Daily across DST", "DTSTART;VALUE=DATE-TIME:20240329T080000Z"},
            {"Daily across DST", "RRULE:FREQ=DAILY;COUNT=5"},
            {"Daily across DST", "TRIGGER:-PT0M"},
            {"Team sync", "DTSTART;VALUE=DATE-TIME:20240108T090000Z"},
            {"Team sync", "RRULE:FREQ=WEEKLY;COUNT=11;BYDAY=MO;WE;FR"},
            {"Team sync (moved)", "DTSTART;VALUE=DATE-TIME:20240112T130000Z"},
            {"Review", "DTSTART;VALUE=DATE-TIME:20240402T120000Z"},
        };
        std::vector<std::pair<std::string, std::string>> expected(std::begin(common), std::end(common));
        expected.insert(expected.end(), z.readpst.begin(), z.readpst.end());
        ExpectEventLines(calendar, expected);

        // pffexport: the task fields and the appointments' attachments.
        std::map<std::string, fs::path> items_ =
            PffexportItemFiles(pst, dir.Path(), {"Task.txt", "Appointment.txt"});
        const std::pair<std::string, std::string> tasks[] = {
            {"Urgent", "Importance: High"},
            {"Urgent", "Status: 0x00000001"},
            {"Urgent", "Percentage complete: 5.000000e-01"},
            {"Urgent", "Start date: Mar 08, 2024 00:00:00.000000000 UTC"},
            {"Urgent", "Due date: Mar 10, 2024 00:00:00.000000000 UTC"},
            {"Urgent", "Is a reminder: yes"},
            {"Someday", "Importance: Low"},
            {"Someday", "Status: 0x00000002"},
            {"Someday", "Is complete: yes"},
        };
        std::vector<std::pair<std::string, std::string>> taskLines(std::begin(tasks), std::end(tasks));
        taskLines.insert(taskLines.end(), z.pffexport.begin(), z.pffexport.end());
        for (const auto& [subject, line] : taskLines)
        {
            ASSERT_TRUE(items_.count(subject)) << subject;
            const std::string text = FoldTabs(ReadFileText(items_[subject]));
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << text;
        }
        for (const char* normal : {"Normal", "Home chore"})
        {
            ASSERT_TRUE(items_.count(normal)) << normal;
            const std::string text = FoldTabs(ReadFileText(items_[normal]));
            EXPECT_EQ(text.find("Importance: High"), std::string::npos) << text;
            EXPECT_EQ(text.find("Importance: Low"), std::string::npos) << text;
        }
        ASSERT_TRUE(items_.count("Floating coffee"));
        const fs::path attachments = items_["Floating coffee"].parent_path() / "Attachments";
        EXPECT_FALSE(fs::exists(attachments / "1_agenda.txt"));
        EXPECT_NE(ReadFileText(attachments / "1_slides.pdf.url").find("URL=https://example.org/slides.pdf"),
                  std::string::npos);

        // libpff: the recurrence bytes, with the weekdays and the days taken out of the series.
        const CommandResult facts = RunCommand("/usr/bin/python3 " + Quote(kFacts) + " " + Quote(pst));
        ASSERT_EQ(facts.status, 0) << facts.output;
        for (const char* fact :
             {"Team sync\trecurrence=FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE,FR;UNTIL=20240131;START=20240108;"
              "EXDATE=20240110,20240112",
              "Daily across DST\trecurrence=FREQ=DAILY;INTERVAL=1;COUNT=5;START=20240329",
              "Floating coffee\tcategories=Food,Friends"})
            EXPECT_NE(facts.output.find(std::string(fact) + "\n"), std::string::npos) << fact << "\nin\n"
                                                                                      << facts.output;
    }
}

// Saved as MSG files, every event and to-do is one .msg in the folder of its calendar or task list, the
// same item the store gets: olefile reads its times, rule, exceptions, reminder, attachment and task
// fields, and msgconvert converts every file with its subject.
TEST(CalendarSave, CalendarsAndTasksAsMsgFilesComeBackThroughIndependentReaders)
{
    ScopedTimeZone zone("Europe/Berlin");
    ProfileSave run;
    run.Scan();
    run.Save({}, kOutputMsg);
    const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nFailed, 0) << (outcome.arrLines.empty() ? "" : outcome.arrLines[0].strText);
    EXPECT_EQ(outcome.nUnsupported, 0);
    EXPECT_EQ(outcome.Written(),
              1 + kFixtureHomeEvents + kFixtureWorkEvents + kFixtureHomeTodos + kFixtureWorkTodos);

    const std::multiset<std::string> facts = MsgItemFacts(run.dir / "out");
    std::string all;
    for (const std::string& line : facts)
        all += line + "\n";
    // One file per item, in the folder of its node; each converts with its own subject.
    std::map<std::string, int> perFolder;
    for (const std::string& line : facts)
        if (const size_t at = line.find("\tfile="); at != std::string::npos)
        {
            const std::string subject = line.substr(0, at), file = line.substr(at + 6);
            perFolder[file.substr(0, file.rfind('/'))] += 1;
            EXPECT_EQ(facts.count(subject + "\tmsgconvert=" + subject), facts.count(line)) << subject << "\n"
                                                                                           << all;
        }
    EXPECT_EQ(perFolder, (std::map<std::string, int>{{"Home", kFixtureHomeEvents},
                                                     {"Work", kFixtureWorkEvents},
                                                     {"Home Task", kFixtureHomeTodos},
                                                     {"Work Task", kFixtureWorkTodos},
                                                     {"Local Folders/Inbox", 1}}))
        << all;
    for (const char* fact : {
             "Team sync\tclass=IPM.Appointment",
             "Team sync\tstart=20240108T090000Z",
             "Team sync\tend=20240108T100000Z",
             "Team sync\trecurrence=FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE,FR;UNTIL=20240131;START=20240108;"
             "EXDATE=20240110,20240112",
             "Team sync (moved)\tstart=20240112T130000Z",
             "Daily across DST\trecurrence=FREQ=DAILY;INTERVAL=1;COUNT=5;START=20240329",
             "Floating coffee\tstart=20240305T090000Z",
             "Floating coffee\tlocation=Café Zoë",
             "Floating coffee\treminder=15",
             "Floating coffee\tattachment=slides.pdf.url (56 bytes)",
             "Urgent\tclass=IPM.Task",
             "Urgent\tstatus=1",
             "Urgent\tpercent=0.5",
             "Urgent\tdue=20240310T000000Z",
             "Urgent\timportance=2",
             "Someday\tcomplete=yes",
         })
        EXPECT_EQ(facts.count(fact), 1u) << fact << "\nin\n" << all;
    // The file of this computer that the event names is never read: saved without it, with a repair.
    EXPECT_EQ(all.find("attachment=agenda.txt"), std::string::npos) << all;
    EXPECT_EQ(outcome.nRepaired, 2);
}

// Two calendars registered under one name each get their calendar and task nodes and show their own items;
// a PST or MSG save writes every item of both once, each calendar into a folder of its own (the second
// named with its id, as a store keeps one folder per name), as the independent readers of
// check_saved_mail.py find them.
TEST(CalendarSave, TwoCalendarsOfOneNameEachShowAndSaveTheirOwnItems)
{
    ScopedTimeZone zone("UTC");
    for (const auto& [kind, output] : {std::pair{"pst", kOutputPst}, std::pair{"msg", kOutputMsg}})
    {
        SCOPED_TRACE(kind);
        ProfileSave run;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((run.profile / "calendar-data" / "local.sqlite").c_str(), &db), SQLITE_OK);
        const char* rows =
            "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
            "event_end_tz) VALUES ('h3', 'dinner', 'Other dinner', 0, 1709658000000000, 1709661600000000, "
            "'UTC', 'UTC');"
            "INSERT INTO cal_todos (cal_id, id, title) VALUES ('h3', 't5', 'Other chore');";
        EXPECT_EQ(sqlite3_exec(db, rows, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::ofstream(run.profile / "prefs.js", std::ios::app)
            << "user_pref(\"calendar.registry.h3.name\", \"Home\");\n";
        run.Scan();

        // Each node of the name shows its own calendar's items.
        std::set<std::vector<std::string>> shown;
        for (TreeItem item : run.frame.tree.Walk(run.state.m_scan.m_hScanRootItem))
        {
            const auto node = run.frame.tree.GetNode(item);
            if (!node || node->data.nKind != kFolderCalendar)
                continue;
            std::vector<std::string> subjects;
            for (const CalendarItem& item :
                 CProfileReader(run.state, run.frame).LoadCalendarEvents(node->data))
                subjects.push_back(item.strSubject);
            std::sort(subjects.begin(), subjects.end());
            shown.insert(subjects);
        }
        const std::vector<std::string> home = {"Allday trip",     "Daily across DST", "Device attachment",
                                               "Floating coffee", "Team sync",        "Team sync (moved)"};
        EXPECT_EQ(shown, (std::set<std::vector<std::string>>{home, {"Other dinner"}, {"Review"}}));

        run.Save({}, output);
        const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
        EXPECT_EQ(outcome.nFailed, 0) << (outcome.arrLines.empty() ? "" : outcome.arrLines[0].strText);
        const int64_t items =
            1 + kFixtureHomeEvents + kFixtureWorkEvents + kFixtureHomeTodos + kFixtureWorkTodos + 2;
        EXPECT_EQ(outcome.Written(), items);
        std::string homeJson;
        for (const std::string& subject : home)
            homeJson += "\"" + subject + "\",";
        WriteFileText(
            run.dir / "manifest.json",
            "[{\"folder\":\"Local Folders/Inbox\",\"label\":\"\",\"mbox\":\"" +
                (run.profile / "Mail" / "Local Folders" / "Inbox").string() +
                "\"},"
                "{\"folder\":\"Home\",\"items\":\"appointment\",\"subjects\":[" +
                homeJson.substr(0, homeJson.size() - 1) +
                "]},"
                "{\"folder\":\"Home (h3)\",\"items\":\"appointment\",\"subjects\":[\"Other dinner\"]},"
                "{\"folder\":\"Home Task\",\"items\":\"task\",\"subjects\":[\"Home chore\"]},"
                "{\"folder\":\"Home Task (h3)\",\"items\":\"task\",\"subjects\":[\"Other chore\"]},"
                "{\"folder\":\"Work\",\"items\":\"appointment\",\"subjects\":[\"Review\"]},"
                "{\"folder\":\"Work Task\",\"items\":\"task\",\"subjects\":[\"Urgent\","
                "\"Normal\",\"Someday\"]}]");
        const fs::path out = output == kOutputPst ? run.dir / "out" / "Outlook.pst" : run.dir / "out";
        const CommandResult check = RunCommand(
            "/usr/bin/python3 " + Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_mail.py") +
            " " + Quote(run.dir / "manifest.json") + " " + kind + " " + Quote(out));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("saved: " + std::to_string(items) + "\n"), std::string::npos)
            << check.output;
    }
}

// A database that cannot be read is one named failure for each of its ticked nodes, in a PST as in MSG
// files, and no empty folder stands in for a node; the mail and the profile's files stay as they are.
TEST(CalendarSave, ABrokenDatabaseIsNamedAndTheRestIsSaved)
{
    ScopedTimeZone zone("UTC");
    fs::path database;
    struct Case
    {
        const char* name;
        std::function<void()> damage;
        const char* reason;
    } cases[] = {
        {"truncated", [&] { fs::resize_file(database, 3000); }, "could not be read"},
        {"missing", [&] { fs::remove(database); }, "is missing"},
    };
    for (const Case& c : cases)
        for (const int output : {kOutputPst, kOutputMsg})
        {
            SCOPED_TRACE(std::string(c.name) + (output == kOutputMsg ? ", msg" : ", pst"));
            ProfileSave run;
            database = run.profile / "calendar-data" / "local.sqlite";
            // The tree is made from the sound database; it breaks before the save reads it.
            run.Scan();
            c.damage();
            const auto before = Snapshot(run.profile);
            run.Save({}, output);
            if (output == kOutputMsg)
                for (const char* folder : {"Home", "Work", "Home Task", "Work Task"})
                    EXPECT_FALSE(fs::exists(run.dir / "out" / folder)) << folder;
            EXPECT_EQ(Snapshot(run.profile), before);
            const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
            EXPECT_FALSE(outcome.Complete());
            EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
            EXPECT_EQ(outcome.Written(), 1); // the mail
            const auto failed = outcome.Lines(ItemFate::Failed);
            ASSERT_FALSE(failed.empty());
            for (const std::string& line : failed)
            {
                EXPECT_NE(line.find(database.string()), std::string::npos) << line;
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            }
            bool logged = false;
            for (const std::string& line : run.frame.log)
                logged = logged || line.find(database.string()) != std::string::npos;
            EXPECT_TRUE(logged);
        }
}

// A save reads the profile's calendar database once for all its ticked calendars and task lists: the
// file taken away after the first node was saved costs the later nodes nothing.
TEST(CalendarSave, TheDatabaseIsReadOncePerSave)
{
    ScopedTimeZone zone("UTC");
    ProfileSave run;
    const fs::path database = run.profile / "calendar-data" / "local.sqlite";
    run.Scan();
    int nodes = 0;
    // The profile's own source saves each node, then the database goes.
    struct ThenRemove : IMailSource
    {
        IMailSource* inner = nullptr;
        std::function<void()> after;
        NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                                const std::atomic<bool>* stop) const override
        {
            return inner->ListNodeMails(node, name, stop);
        }
        bool SavesNodeKind(int kind) const override { return inner->SavesNodeKind(kind); }
        void ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink) override
        {
            inner->ReadNodeItems(node, sink);
            after();
        }
    } thenRemove;
    thenRemove.after = [&]
    {
        ++nodes;
        fs::remove(database);
    };
    run.Save(
        [&](CSavetoAll& saver)
        {
            thenRemove.inner = saver.Source();
            saver.SetSource(&thenRemove);
        });
    EXPECT_EQ(nodes, 4);
    EXPECT_FALSE(fs::exists(database));
    const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nFailed, 0) << (outcome.arrLines.empty() ? "" : outcome.arrLines[0].strText);
    EXPECT_EQ(outcome.Written(),
              1 + kFixtureHomeEvents + kFixtureWorkEvents + kFixtureHomeTodos + kFixtureWorkTodos);
}

// Series on the nth weekday of the month or of a month a year come back from the PST on the days the
// database names; a rule no Outlook series holds is saved as the series of its start's weekday, and the
// outcome names it as a repair.
TEST(CalendarSave, SeriesOnTheNthWeekdayKeepTheirDays)
{
    ScopedTimeZone zone("Europe/Berlin");
    ProfileSave run;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((run.profile / "calendar-data" / "local.sqlite").c_str(), &db), SQLITE_OK);
    const std::string s = "000000"; // seconds to microseconds
    const std::string rows =
        "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
        "event_end_tz)"
        " VALUES ('h1', 'board', 'Board meeting', 16, 1704794400" +
        s + ", 1704798000" + s +
        ", 'floating', 'floating'),"
        " ('h1', 'thanks', 'Thanksgiving', 16, 1732795200" +
        s + ", 1732798800" + s +
        ", 'floating', 'floating'),"
        " ('h1', 'drinks', 'Last Friday drinks', 16, 1706288400" +
        s + ", 1706295600" + s +
        ", 'floating', 'floating'),"
        " ('h1', 'odd', 'Second to last Friday', 16, 1705654800" +
        s + ", 1705658400" + s +
        ", 'floating', 'floating');"
        "INSERT INTO cal_todos (cal_id, id, title, flags, todo_entry, todo_entry_tz) VALUES"
        " ('w2', 'close', 'Month-end close', 16, 1706659200" +
        s +
        ", 'floating');"
        "INSERT INTO cal_recurrence (item_id, cal_id, icalString) VALUES"
        " ('board', 'h1', 'RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=2TU'),"
        " ('thanks', 'h1', 'RRULE:FREQ=YEARLY;COUNT=3;BYMONTH=11;BYDAY=4TH'),"
        " ('drinks', 'h1', 'RRULE:FREQ=MONTHLY;COUNT=4;BYDAY=FR;BYSETPOS=-1'),"
        " ('odd', 'h1', 'RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=-2FR'),"
        " ('close', 'w2', 'RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1');";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    run.Scan();
    run.Save();

    const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nFailed, 0);
    EXPECT_EQ(outcome.Written(),
              1 + kFixtureHomeEvents + kFixtureWorkEvents + kFixtureHomeTodos + kFixtureWorkTodos + 5);
    // The fixture's two local-file attachments and the rule that has no series.
    const std::vector<std::string> repaired = outcome.Lines(ItemFate::Repaired);
    ASSERT_EQ(repaired.size(), 3u);
    const std::string named = repaired[0] + "\n" + repaired[1] + "\n" + repaired[2];
    EXPECT_NE(named.find("Second to last Friday"), std::string::npos) << named;
    EXPECT_NE(
        named.find("recurrence-dropped: the rule \"RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=-2FR\" was not kept "
                   "(no Outlook series holds it); saved as a single appointment"),
        std::string::npos)
        << named;

    const fs::path pst = run.dir / "out" / "Outlook.pst";
    const CommandResult facts = RunCommand("/usr/bin/python3 " + Quote(kFacts) + " " + Quote(pst));
    ASSERT_EQ(facts.status, 0) << facts.output;
    for (const char* fact : {
             "Board meeting\trecurrence=FREQ=MONTHLY;INTERVAL=1;BYDAY=2TU;COUNT=6;START=20240109",
             "Thanksgiving\trecurrence=FREQ=YEARLY;INTERVAL=1;BYDAY=4TH;BYMONTH=11;COUNT=3;START=20241128",
             "Last Friday drinks\trecurrence=FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR;COUNT=4;START=20240126",
             "Month-end close\trecurrence=FREQ=MONTHLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=3;"
             "START=20240131",
         })
        EXPECT_NE(facts.output.find(std::string(fact) + "\n"), std::string::npos) << fact << "\nin\n"
                                                                                  << facts.output;
    // A second-to-last Friday is no series Outlook holds: the item stands alone, not as another series.
    EXPECT_EQ(facts.output.find("Second to last Friday\trecurrence="), std::string::npos) << facts.output;

    const std::string calendar = ReadpstCalendar(pst, run.dir.Path());
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Board meeting", "RRULE:FREQ=MONTHLY;COUNT=6;BYSETPOS=2;BYDAY=TU"},
        {"Thanksgiving", "RRULE:FREQ=YEARLY;COUNT=3;BYMONTH=11;BYSETPOS=4;BYDAY=TH"},
        // readpst prints the pattern's N as it stands: 5 is the last.
        {"Last Friday drinks", "RRULE:FREQ=MONTHLY;COUNT=4;BYSETPOS=5;BYDAY=FR"},
    };
    ExpectEventLines(calendar, lines);
}

} // namespace
} // namespace velquin::test::save
