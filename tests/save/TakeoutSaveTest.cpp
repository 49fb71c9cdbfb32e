// A Google Takeout mailbox saved as files: every message lands once in the folder of each of its labels,
// and mail whose labels make none in "All mail" alone; labels that look like paths stay
// single folders inside the output folder and write their message once. A Takeout export's contacts
// and tasks saved into a PST come back through pffexport and libpff's Python binding, its calendar and
// tasks saved as MSG files through olefile and msgconvert.
#include "SaveTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "pst/PstReadBack.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/LocalHttpsServer.h"
#include "support/MailFixtures.h"
#include "support/MsgItemFacts.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "takeout/CGoogleTakeOutReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

TEST(TakeoutSave, EveryMessageOnceInEachFolderOfItsLabels)
{
    const struct
    {
        const char* subject;
        const char* labels;
        std::vector<std::string> files;
    } messages[] = {
        {"m0", "Inbox,Important", {"Inbox/m0.eml"}},
        {"m1", "Important,Opened,Category Updates", {}},
        {"m2", "", {}},
        {"m3", "..", {"_/m3.eml"}},
        {"m4", "../../x", {"_/_/x/m4.eml"}},
        {"m5", "/abs", {"abs/m5.eml"}},
        {"m6", "Work/Inbox,Inbox", {"Inbox/m6.eml", "Work/Inbox/m6.eml"}},
        {"m7", "SENT,Sent", {"Sent/m7.eml"}},
    };
    TempDir dir;
    const fs::path mbox = dir / "Takeout" / "Mail" / "All mail Including Spam and Trash.mbox";
    std::string bytes;
    std::set<std::string> expected;
    for (const auto& m : messages)
    {
        bytes += FixtureMessage("a@example.org", m.subject, "Mon, 04 Mar 2024 10:00:00 +0000", "text", "",
                                m.labels);
        expected.insert(m.files.begin(), m.files.end());
        if (m.files.empty())
            expected.insert("All mail/" + std::string(m.subject) + ".eml"); // what no label folder holds
    }
    WriteFixtureFile(mbox, bytes);

    ConversionState state;
    RecordingFrame frame;
    frame.state = &state;
    state.m_selection.m_strSelectedPath = mbox.string();
    frame.AddScanRootItem();
    state.m_selection.m_nChosenClient = kClientGoogleTakeout;
    CMailboxEngine(state, frame).ScanGmailLabels(mbox.string(), "", 0);

    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    state.m_output.m_nOutputType = kOutputEml;
    state.m_output.m_strOutputFolder = (dir / "out").string();
    fs::create_directories(dir / "out");
    ASSERT_TRUE(RunClientSaveJob(state, frame));

    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), dir / "out").string());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 0);
    // The .eml files hold the message alone: no separator line in front of its header.
    EXPECT_TRUE(ReadFileText(dir / "out" / "Inbox" / "m0.eml").starts_with("X-Gmail-Labels: Inbox"));
}

// Scans a Takeout folder, ticks everything and saves it into dir/out/Outlook.pst (or, as output asks, as
// files into dir/out).
void SaveTakeoutToPst(const fs::path& takeout, const fs::path& out, ConversionState& state,
                      RecordingFrame& frame, int output = kOutputPst)
{
    frame.state = &state;
    state.m_selection.m_strSelectedPath = takeout.string();
    state.m_selection.m_nChosenClient = kClientGoogleTakeout;
    frame.AddScanRootItem();
    SourceOnState<CGoogleTakeOutReader>(state, frame).StartScan(takeout.string());
    frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
    fs::create_directories(out);
    state.m_output.m_nOutputType = output;
    state.m_output.m_bNewPst = output == kOutputPst;
    state.m_output.m_strOutputFolder = out.string();
    ASSERT_TRUE(RunClientSaveJob(state, frame));
}

// A Takeout save that left out one attachment it could not download: nothing failed, written items
// were saved, the one repair names the attachment, the log names it with its event, and the downloaded
// copies were attached and removed (the run's lock stays while it runs).
void ExpectOneDownloadLeftOut(const ConversionState& state, const RecordingFrame& frame, const fs::path& tmp,
                              int64_t written, const std::string& repair, const std::string& logged)
{
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nFailed, 0) << (outcome.arrLines.empty() ? "" : outcome.arrLines[0].strText);
    EXPECT_EQ(outcome.Written(), written);
    const std::vector<std::string> repaired = outcome.Lines(ItemFate::Repaired);
    ASSERT_EQ(repaired.size(), 1u);
    EXPECT_NE(repaired[0].find(repair), std::string::npos) << repaired[0];
    EXPECT_TRUE(std::any_of(frame.log.begin(), frame.log.end(),
                            [&](const std::string& line) { return line.find(logged) != std::string::npos; }))
        << ::testing::PrintToString(frame.log);
    EXPECT_EQ(FilesUnder(tmp, [](const fs::path& p) { return p.filename() != ".run-lock"; }),
              std::vector<fs::path>{});
}

// A Takeout calendar and task list saved as MSG files: one .msg per event and task in the folder of its
// node, read back by olefile with its times, rule, reminder and task fields, and converted by msgconvert.
TEST(TakeoutSave, CalendarAndTasksAsMsgFilesComeBackThroughIndependentReaders)
{
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const fs::path takeout = dir / "Takeout";
    WriteFixtureFile(
        takeout / "Calendar" / "Family.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20240305T090000Z\r\nDTEND:20240305T093000Z\r\nSUMMARY:Standup\r\n"
        "UID:a@google.com\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240701\r\nDTEND;VALUE=DATE:20240703\r\n"
        "SUMMARY:Trip\r\nUID:c@google.com\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20240304T080000\r\n"
        "DTEND;TZID=Europe/Berlin:20240304T083000\r\n"
        "RRULE:FREQ=WEEKLY;UNTIL=20240331T215959Z;BYDAY=MO,WE\r\nSUMMARY:Gym\r\n"
        "UID:d@google.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    WriteFixtureFile(takeout / "Tasks" / "Tasks.json", R"({"items": [{"title": "Work", "items": [
          {"title": "Done", "status": "completed", "due": "2024-05-01T00:00:00.000Z",
           "completed": "2024-05-03T10:00:00.000Z"},
          {"title": "Todo", "status": "needsAction", "notes": "Ask Bob"}]}]})");
    ConversionState state;
    RecordingFrame frame;
    SaveTakeoutToPst(takeout, dir / "out", state, frame, kOutputMsg);
    for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
        ADD_FAILURE() << SaveOutcomeLogLine(line);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 5);

    const std::multiset<std::string> facts = MsgItemFacts(dir / "out");
    std::string all;
    for (const std::string& line : facts)
        all += line + "\n";
    for (const char* fact : {
             "Standup\tfile=Family.ics/Standup.msg",
             "Standup\tclass=IPM.Appointment",
             "Standup\tstart=20240305T090000Z",
             "Standup\tend=20240305T093000Z",
             "Standup\treminder=30",
             "Standup\tmsgconvert=Standup",
             "Trip\tfile=Family.ics/Trip.msg",
             "Trip\tallday=yes",
             "Trip\tstart=20240630T220000Z",
             "Gym\tfile=Family.ics/Gym.msg",
             "Gym\tstart=20240304T070000Z",
             "Gym\trecurrence=FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;UNTIL=20240327;START=20240304",
             "Gym\tmsgconvert=Gym",
             "Done\tfile=Work Task/Done.msg",
             "Done\tclass=IPM.Task",
             "Done\tstatus=2",
             "Done\tdue=20240501T000000Z",
             "Done\tmsgconvert=Done",
             "Todo\tfile=Work Task/Todo.msg",
             "Todo\tbody=Ask Bob",
             "Todo\tmsgconvert=Todo",
         })
        EXPECT_EQ(facts.count(fact), 1u) << fact << "\nin\n" << all;
    EXPECT_EQ(std::count_if(facts.begin(), facts.end(),
                            [](const std::string& line)
                            { return line.find("\tfile=") != std::string::npos; }),
              5)
        << all;
}

// Every mail of an export as libpff reads it: the path of its folder below the store's root and its
// subject, one line each.
const char* const kMailFolders = R"(
import sys, pypff
f = pypff.file()
f.open(sys.argv[1])
def walk(folder, path):
    for m in folder.sub_messages:
        print("%s\t%s" % ("/".join(path), m.subject))
    for sub in folder.sub_folders:
        walk(sub, path + [sub.name])
walk(f.get_root_folder(), [])
)";

// An export's folder tree in a PST, as libpff reads it: a folder of mailbox files without an extension
// keeps its level ("Old/Inbox" beside "New/Inbox"), and the labels keep their own names ("Junk", "Draft",
// "sent"). "Work" and "work" are one folder in a store, whose folder names differ by more than case.
TEST(TakeoutSave, AnExportKeepsItsFoldersAndItsLabelNames)
{
    TempDir dir;
    const fs::path takeout = dir / "Takeout";
    const auto mail = [](const std::string& subject, const std::string& labels = "") {
        return FixtureMessage("a@example.org", subject, "Mon, 04 Mar 2024 10:00:00 +0000", "text", "",
                              labels);
    };
    WriteFixtureFile(takeout / "Old" / "Inbox", mail("Old inbox"));
    WriteFixtureFile(takeout / "New" / "Inbox", mail("New inbox"));
    WriteFixtureFile(takeout / "Mail" / "All mail.mbox",
                     mail("Junk mail", "Junk") + mail("Draft mail", "Draft") + mail("Lower sent", "sent") +
                         mail("Upper work", "Work") + mail("Lower work", "work"));
    ConversionState state;
    RecordingFrame frame;
    SaveTakeoutToPst(takeout, dir / "out", state, frame);
    for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
        ADD_FAILURE() << SaveOutcomeLogLine(line);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 7);

    const CommandResult facts =
        RunCommand("/usr/bin/python3 -c " + Quote(kMailFolders) + " " + Quote(dir / "out" / "Outlook.pst"));
    ASSERT_EQ(facts.status, 0) << facts.output;
    std::multiset<std::string> lines;
    for (const std::string& line : Lines(facts.output))
        if (!line.empty())
            lines.insert(line.substr(line.find('/') + 1)); // below the store's top folder
    const std::multiset<std::string> want = {
        "All mail/Draft\tDraft mail", "All mail/Junk\tJunk mail",  "All mail/Work\tLower work",
        "All mail/Work\tUpper work",  "All mail/sent\tLower sent", "New/Inbox\tNew inbox",
        "Old/Inbox\tOld inbox",
    };
    EXPECT_EQ(lines, want) << facts.output;
}

// Tasks keep their status as Google means it (completed is complete at 100 %, in progress at none; no
// status is not started and not done), their due day (else the day of the scheduled start, never the
// day of the last change) and the day they were made as their start, in any zone. Contacts keep
// birthdays in every form Google writes (one without a year in the year that stands for none),
// anniversary, nickname, manager, child and the other address.
TEST(TakeoutSave, ContactsAndTasksComeBackThroughIndependentReaders)
{
    for (const char* zoneName : {"Europe/Berlin", "America/New_York"})
    {
        SCOPED_TRACE(zoneName);
        ScopedTimeZone zone(zoneName);
        TempDir dir;
        const fs::path takeout = dir / "Takeout";
        WriteFixtureFile(
            takeout / "Contacts" / "Friends" / "Friends.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\nNICKNAME:Annie\r\n"
            "BDAY:1990-05-17\r\nitem1.X-ABDATE:2015-06-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
            "ADR;TYPE=OTHER:;;Nebenweg 3;Graz;;8010;Austria\r\n"
            "item2.X-ABRELATEDNAMES:Bob Boss\r\nitem2.X-ABLabel:_$!<Manager>!$_\r\n"
            "item3.X-ABRELATEDNAMES:Clara\r\nitem3.X-ABLabel:_$!<Child>!$_\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No Year\r\nBDAY:--05-17\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Leap Day\r\nBDAY:19800229\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad Month\r\nBDAY:1990-13-01\r\nEND:VCARD\r\n");
        WriteFixtureFile(takeout / "Tasks" / "Tasks.json", R"({"items": [{"title": "Work", "items": [
          {"title": "Done", "status": "completed", "due": "2024-05-01T00:00:00.000Z",
           "created": "2024-04-01T08:00:00.000Z", "completed": "2024-05-03T10:00:00.000Z"},
          {"title": "Doing", "status": "inProgress", "updated": "2024-04-21T08:00:00.000Z",
           "scheduled_time": [{"start": "2024-05-02T14:30:00.000Z", "current": true}]},
          {"title": "Todo", "status": "needsAction", "updated": "2024-04-22T08:00:00.000Z"},
          {"title": "No status", "due": "2024-06-01T00:00:00.000Z"},
          {"title": "Odd case", "status": "Completed"}]}]})");
        ConversionState state;
        RecordingFrame frame;
        SaveTakeoutToPst(takeout, dir / "out", state, frame);
        for (const SaveOutcomeLine& line : state.m_outcome.m_saveOutcome.arrLines)
            ADD_FAILURE() << SaveOutcomeLogLine(line);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 4 + 5);
        const fs::path pst = dir / "out" / "Outlook.pst";

        std::map<std::string, std::string> items;
        for (const auto& [subject, file] : PffexportItemFiles(pst, dir.Path(), {"Task.txt", "Contact.txt"}))
            items[subject] = FoldTabs(ReadFileText(file));
        const struct
        {
            const char* subject;
            std::vector<std::string> present, absent;
        } expected[] = {
            {"Done",
             {"Status: 0x00000002", "Percentage complete: 1", "Is complete: yes",
              "Due date: May 01, 2024 00:00:00.000000000 UTC",
              "Start date: Apr 01, 2024 00:00:00.000000000 UTC"},
             {}},
            {"Doing",
             {"Status: 0x00000001", "Due date: May 02, 2024 00:00:00.000000000 UTC"},
             {"Percentage complete:", "Is complete: yes", "Start date:"}},
            {"Todo", {}, {"Status:", "Percentage complete:", "Due date:", "Start date:"}},
            {"No status",
             {"Due date: Jun 01, 2024 00:00:00.000000000 UTC"},
             {"Status:", "Percentage complete:", "Is complete: yes"}},
            {"Odd case", {}, {"Status:", "Percentage complete:", "Is complete: yes"}},
        };
        for (const auto& e : expected)
        {
            ASSERT_TRUE(items.count(e.subject)) << e.subject;
            const std::string& text = items.at(e.subject);
            for (const std::string& line : e.present)
                EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << text;
            for (const std::string& line : e.absent)
                EXPECT_EQ(text.find("\n" + line), std::string::npos) << line << "\nin\n" << text;
        }

        // Birthday and anniversary are stored as the UTC time of local midnight.
        const auto midnight = [](int y, int m, int d)
        {
            const std::time_t t = OleDate::FromLocal(y, m, d).ToTimeT();
            std::tm utc{};
            gmtime_r(&t, &utc);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
            return std::string(text);
        };
        const CommandResult facts =
            RunCommand("/usr/bin/python3 " +
                       Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/store_items/pst_item_facts.py") + " " +
                       Quote(pst) + " --contacts");
        ASSERT_EQ(facts.status, 0) << facts.output;
        std::multiset<std::string> lines;
        for (const std::string& line : Lines(facts.output))
            lines.insert(line);
        const std::multiset<std::string> want = {
            "Anna Berg\tnickname=Annie",
            "Anna Berg\tmanager=Bob Boss",
            "Anna Berg\tchildren=Clara",
            "Anna Berg\tother street=Nebenweg 3",
            "Anna Berg\tother city=Graz",
            "Anna Berg\tother country=Austria",
            "Anna Berg\tbirthday=" + midnight(1990, 5, 17),
            "Anna Berg\tanniversary=" + midnight(2015, 6, 1),
            "No Year\tbirthday=" + midnight(1604, 5, 17),
            "Leap Day\tbirthday=" + midnight(1980, 2, 29),
        };
        EXPECT_EQ(lines, want) << facts.output;
        // What a date of the contact could not hold is in its notes as written.
        ASSERT_TRUE(items.count("No Year") && items.count("Bad Month"));
        EXPECT_NE(items.at("No Year").find("Birthday: --05-17"), std::string::npos) << items.at("No Year");
        EXPECT_NE(items.at("Bad Month").find("Birthday: 1990-13-01"), std::string::npos)
            << items.at("Bad Month");
    }
}

// The attachments of every item as libpff reads them: per item subject, each attachment's
// long file name, whether PR_ATTACHMENT_CONTACTPHOTO is set, and its bytes in hex.
const char* const kAttachmentFacts = R"(
import sys, pypff
f = pypff.file()
f.open(sys.argv[1])
def walk(folder):
    for m in folder.sub_messages:
        for a in m.attachments:
            props = {e.entry_type: e.data for rs in a.record_sets for e in rs.entries}
            name = (props.get(0x3707) or b"").decode("utf-16-le")
            photo = (props.get(0x7FFF) or b"\0")[0] != 0
            print("%s	%s	%s	%s" % (m.subject, name, "photo" if photo else "file", a.read_buffer(a.size).hex()))
    for sub in folder.sub_folders:
        walk(sub)
walk(f.get_root_folder())
)";

// A contact's photo is its picture (vCard 2.1 and 3.0 base64, a vCard 4.0 data: URI): the contact photo
// attachment with its flag and the has-picture property, as libpff and pffexport read them, and never
// base64 text in the notes. A second photo and a photo that is only a link are left out and named.
TEST(TakeoutSave, ContactPhotosArePicturesNeverText)
{
    TempDir dir;
    const fs::path takeout = dir / "Takeout";
    WriteFixtureFile(
        takeout / "Contacts" / "Friends" / "Friends.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\nNOTE:Met in Graz\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\r\n"
        "PHOTO;VALUE=URI:https://photos.example/anna2.jpg\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Lee\r\nPHOTO:data:image/png;base64,iVBORw0KGgo=\r\n"
        "PHOTO:data:image/png;base64,R0lGODlh\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy Link\r\nPHOTO:https://photos.example/cy.jpg\r\n"
        "END:VCARD\r\n");
    ConversionState state;
    RecordingFrame frame;
    SaveTakeoutToPst(takeout, dir / "out", state, frame);
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nFailed, 0);
    EXPECT_EQ(outcome.nSaved, 0);
    const std::vector<std::string> repaired = outcome.Lines(ItemFate::Repaired);
    ASSERT_EQ(repaired.size(), 3u) << ::testing::PrintToString(repaired);
    EXPECT_NE(repaired[0].find("Anna Berg"), std::string::npos) << repaired[0];
    EXPECT_NE(repaired[0].find("photo-left-out: the contact's photo \"https://photos.example/anna2.jpg\""),
              std::string::npos)
        << repaired[0];
    EXPECT_NE(repaired[1].find("photo-left-out: the card holds a second photo (6 bytes)"), std::string::npos)
        << repaired[1];
    EXPECT_NE(repaired[2].find("\"https://photos.example/cy.jpg\""), std::string::npos) << repaired[2];

    const fs::path pst = dir / "out" / "Outlook.pst";
    const CommandResult facts =
        RunCommand("/usr/bin/python3 -c " + Quote(kAttachmentFacts) + " " + Quote(pst));
    ASSERT_EQ(facts.status, 0) << facts.output;
    EXPECT_EQ(facts.output, "Anna Berg\tContactPicture.jpg\tphoto\tffd8ffe000104a464946000101\n"
                            "Bob Lee\tContactPicture.jpg\tphoto\t89504e470d0a1a0a\n")
        << facts.output;
    std::map<std::string, std::string> items;
    for (const auto& [subject, file] : PffexportItemFiles(pst, dir.Path(), {"Contact.txt"}))
        items[subject] = ReadFileText(file.parent_path() / "ItemValues.txt");
    for (const char* subject : {"Anna Berg", "Bob Lee", "Cy Link"})
    {
        ASSERT_TRUE(items.count(subject)) << subject;
        EXPECT_EQ(NamedValueBytes(items.at(subject), "0x00008015"),
                  std::string(subject) == "Cy Link" ? "" : "01")
            << subject;
        EXPECT_EQ(items.at(subject).find("/9j/"), std::string::npos) << subject;
    }
}

// Events as RFC 5545 means them: one without DTEND ends at its start, or a day after it all day long; a
// changed occurrence written before its series takes its day out of the series and is saved beside it;
// a rule no Outlook series holds is saved as the nearest one and named; a reply or a cancellation (RFC
// 5546) is no event and is named, not saved as an appointment without subject or time. Read back by
// readpst and libpff.
TEST(TakeoutSave, EventsEndAndChangedOccurrencesJoinTheirSeries)
{
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const fs::path takeout = dir / "Takeout";
    WriteFixtureFile(
        takeout / "Calendar" / "Family.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VEVENT\r\nUID:call\r\nSUMMARY:Call\r\nDTSTART:20240305T090000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:fair\r\nSUMMARY:Fair\r\nDTSTART;VALUE=DATE:20240701\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:20240306T070000Z\r\nSUMMARY:Gym moved\r\n"
        "DTSTART:20240306T150000Z\r\nDTEND:20240306T160000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nDTSTART:20240304T070000Z\r\n"
        "DTEND:20240304T080000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:close\r\nSUMMARY:Close\r\nDTSTART:19970929T130000Z\r\n"
        "DTEND:19970929T140000Z\r\nRRULE:FREQ=MONTHLY;COUNT=10;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
        // Scheduling messages about the series, no events: named, not saved empty.
        "BEGIN:VCALENDAR\r\nMETHOD:REPLY\r\nBEGIN:VEVENT\r\nUID:gym\r\n"
        "ATTENDEE;PARTSTAT=ACCEPTED:mailto:b@example.org\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
        "BEGIN:VCALENDAR\r\nMETHOD:CANCEL\r\nBEGIN:VEVENT\r\nUID:gym\r\n"
        "RECURRENCE-ID:20240307T070000Z\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ConversionState state;
    RecordingFrame frame;
    SaveTakeoutToPst(takeout, dir / "out", state, frame);
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nFailed, 0);
    EXPECT_EQ(outcome.Written(), 5);
    EXPECT_EQ(outcome.nUnsupported, 2);
    const std::vector<std::string> unsupported = outcome.Lines(ItemFate::Unsupported);
    ASSERT_EQ(unsupported.size(), 1u);
    EXPECT_NE(unsupported[0].find("2 scheduling messages (CANCEL 1, REPLY 1) answer for events by their UID"),
              std::string::npos)
        << unsupported[0];
    const std::vector<std::string> repaired = outcome.Lines(ItemFate::Repaired);
    ASSERT_EQ(repaired.size(), 1u) << ::testing::PrintToString(repaired);
    EXPECT_NE(repaired[0].find("\"Close\""), std::string::npos) << repaired[0];
    EXPECT_NE(repaired[0].find(
                  "recurrence-dropped: the rule \"RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=MO,TU,WE,TH,FR;"
                  "BYSETPOS=-2\" was not kept (no Outlook series holds it); saved as a single appointment"),
              std::string::npos)
        << repaired[0];

    const fs::path pst = dir / "out" / "Outlook.pst";
    const std::string calendar = ReadpstCalendar(pst, dir.Path());
    ExpectEventLines(calendar, {
                                   {"Call", "DTSTART;VALUE=DATE-TIME:20240305T090000Z"},
                                   {"Call", "DTEND;VALUE=DATE-TIME:20240305T090000Z"},
                                   {"Fair", "DTSTART;VALUE=DATE-TIME:20240630T220000Z"},
                                   {"Fair", "DTEND;VALUE=DATE-TIME:20240701T220000Z"},
                                   {"Gym moved", "DTSTART;VALUE=DATE-TIME:20240306T150000Z"},
                               });
    const CommandResult facts = RunCommand(
        "/usr/bin/python3 " + Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/store_items/pst_item_facts.py") +
        " " + Quote(pst));
    ASSERT_EQ(facts.status, 0) << facts.output;
    EXPECT_NE(
        facts.output.find("Gym\trecurrence=FREQ=DAILY;INTERVAL=1;COUNT=5;START=20240304;EXDATE=20240306\n"),
        std::string::npos)
        << facts.output;
    // The second-to-last weekday is no series Outlook holds; the last Monday would be another one.
    EXPECT_EQ(facts.output.find("Close\trecurrence="), std::string::npos) << facts.output;
}

// The machine's settings name a local HTTPS server as the file-hosting service and trust its
// certificate, and the run's folders are inside dir; both as they were at the end.
struct LocalAttachmentService
{
    LocalAttachmentService(const test::LocalHttpsServer& server, const fs::path& dir)
    {
        fs::create_directories(dir / "tmp");
        TempFolders::Instance().SetBase(dir / "tmp");
        const std::string host = server.Url().substr(std::string("https://").size());
        WriteFixtureFile(dir / "system.ini", "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin]\n"
                                             "AttachmentCaFile=sz:" +
                                                 server.CaFile().string() + "\nAttachmentShareHost=sz:" +
                                                 host + "\nAttachmentDownloadHost=sz:" + host + "\n");
        SettingsStore::Instance().SetFiles(dir / "user.ini", dir / "system.ini");
    }
    ~LocalAttachmentService()
    {
        SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(),
                                           SettingsStore::DefaultSystemFile());
        TempFolders::Instance().SetBase({});
    }
};

// A Takeout calendar into a PST under two zones: readpst gives each event's moment (UTC and zoned times
// as instants, all-day dates as the local midnights of their days), its rule with weekdays, count and
// end, its alarm; pffexport gives the all-day flag of the all-day event alone, and the bytes the server
// sent for each attachment, two of one name apart; an attachment whose download failed is logged, left
// out, and named by the save; no downloaded file is left behind.
TEST(TakeoutSave, CalendarComesBackThroughIndependentReaders)
{
    test::LocalHttpsServer server;
    if (!server.Running())
        GTEST_SKIP() << "no local HTTPS server (python3 and openssl are installed by scripts/setup)";
    server.Put(server.Root() / "files" / "a" / "lease.pdf", std::string("%PDF lease\0one", 14));
    server.Put(server.Root() / "files" / "b" / "lease.pdf", "%PDF lease two");
    server.Put(server.Root() / "u" / "0" / "uc", "share link bytes");
    const std::string url = server.Url();
    const std::string ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\n"
        "X-WR-CALNAME:Family\r\nX-WR-TIMEZONE:Europe/Berlin\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20240305T090000Z\r\nDTEND:20240305T093000Z\r\nSUMMARY:Standup\r\n"
        "DESCRIPTION:Line one\\nDTSTART:20990101T000000Z\r\nLOCATION:Room 4\\, east\r\nUID:a@google.com\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nDESCRIPTION:x\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20240310T100000\r\n"
        "DTEND;TZID=America/New_York:20240310T110000\r\nSUMMARY:Brunch\r\nUID:b@google.com\r\n"
        "ATTACH;FILENAME=menu.txt;FMTTYPE=text/plain:" +
        url +
        "/open?id=7Xy&authuser=0\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240701\r\nDTEND;VALUE=DATE:20240703\r\nSUMMARY:Trip\r\n"
        "UID:c@google.com\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20240304T080000\r\n"
        "DTEND;TZID=Europe/Berlin:20240304T083000\r\n"
        "RRULE:FREQ=WEEKLY;UNTIL=20240331T215959Z;BYDAY=MO,WE\r\nSUMMARY:Gym\r\nUID:d@google.com\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20240115T120000Z\r\nDTEND:20240115T130000Z\r\n"
        "RRULE:FREQ=MONTHLY;COUNT=6;INTERVAL=2\r\nSUMMARY:Rent\r\nUID:e@google.com\r\n"
        "ATTACH;FILENAME=lease.pdf;FMTTYPE=application/pdf:" +
        url +
        "/files/a/lease.pdf\r\n"
        "ATTACH;FILENAME=lease.pdf;FMTTYPE=application/pdf:" +
        url +
        "/files/b/lease.pdf\r\n"
        "ATTACH;FILENAME=gone.pdf;FMTTYPE=application/pdf:" +
        url +
        "/files/gone.pdf\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const struct
    {
        const char* zone;
        const char* tripStart; // all-day: local midnight
        const char* tripEnd;
    } zones[] = {
        {"Europe/Berlin", "20240630T220000Z", "20240702T220000Z"},
        {"America/New_York", "20240701T040000Z", "20240703T040000Z"},
    };
    for (const auto& z : zones)
    {
        SCOPED_TRACE(z.zone);
        ScopedTimeZone zone(z.zone);
        TempDir dir;
        LocalAttachmentService service(server, dir.Path());
        const fs::path takeout = dir / "Takeout";
        WriteFixtureFile(takeout / "Calendar" / "Family.ics", ics);
        ConversionState state;
        RecordingFrame frame;
        SaveTakeoutToPst(takeout, dir / "out", state, frame);
        ExpectOneDownloadLeftOut(state, frame, dir / "tmp", 5,
                                 "attachment-not-downloaded: the attachment \"gone.pdf\" (" + url +
                                     "/files/gone.pdf) was not downloaded (the server answered with an "
                                     "error (404)); it was left out",
                                 "\"gone.pdf\" of event \"Rent\" not downloaded");

        const fs::path pst = dir / "out" / "Outlook.pst";
        const std::string calendar = ReadpstCalendar(pst, dir.Path());
        ExpectEventLines(calendar, {
                                       {"Standup", "DTSTART;VALUE=DATE-TIME:20240305T090000Z"},
                                       {"Standup", "DTEND;VALUE=DATE-TIME:20240305T093000Z"},
                                       {"Standup", "DESCRIPTION:Line one\\nDTSTART:20990101T000000Z"},
                                       {"Standup", "LOCATION:Room 4\\, east"},
                                       {"Standup", "TRIGGER:-PT30M"},
                                       {"Brunch", "DTSTART;VALUE=DATE-TIME:20240310T140000Z"},
                                       {"Brunch", "DTEND;VALUE=DATE-TIME:20240310T150000Z"},
                                       {"Trip", std::string("DTSTART;VALUE=DATE-TIME:") + z.tripStart},
                                       {"Trip", std::string("DTEND;VALUE=DATE-TIME:") + z.tripEnd},
                                       {"Gym", "DTSTART;VALUE=DATE-TIME:20240304T070000Z"},
                                       // readpst gives an end date as the count of occurrences up to it.
                                       {"Gym", "RRULE:FREQ=WEEKLY;COUNT=8;BYDAY=MO;WE"},
                                       {"Rent", "DTSTART;VALUE=DATE-TIME:20240115T120000Z"},
                                       {"Rent", "RRULE:FREQ=MONTHLY;COUNT=6;INTERVAL=2;BYMONTHDAY=15"},
                                   });
        // pffexport: only the all-day event says it is one.
        const std::map<std::string, fs::path> items =
            PffexportItemFiles(pst, dir.Path(), {"Appointment.txt"});
        for (const char* subject : {"Standup", "Brunch", "Trip", "Gym", "Rent"})
        {
            ASSERT_TRUE(items.count(subject)) << subject;
            const std::string values = ReadFileText(items.at(subject).parent_path() / "ItemValues.txt");
            EXPECT_EQ(NamedValueBytes(values, "0x00008215"), subject == std::string("Trip") ? "01" : "")
                << subject;
        }
        const auto attachments = [&](const char* subject)
        {
            std::map<std::string, std::string> files;
            for (const fs::path& f :
                 FilesUnder(items.at(subject).parent_path() / "Attachments",
                            [](const fs::path& p) { return p.filename() != "ItemValues.txt"; }))
                files[f.filename().string()] = ReadFileText(f);
            return files;
        };
        EXPECT_EQ(attachments("Rent"),
                  (std::map<std::string, std::string>{{"1_lease.pdf", std::string("%PDF lease\0one", 14)},
                                                      {"2_lease.pdf", "%PDF lease two"}}));
        EXPECT_EQ(attachments("Brunch"),
                  (std::map<std::string, std::string>{{"1_menu.txt", "share link bytes"}}));
        // libpff: the patterns as stored, the weekly one ending on the day of its last occurrence.
        const CommandResult facts = RunCommand(
            "/usr/bin/python3 " +
            Quote(fs::path(VELQUIN_SOURCE_DIR) / "tests/store_items/pst_item_facts.py") + " " + Quote(pst));
        ASSERT_EQ(facts.status, 0) << facts.output;
        EXPECT_EQ(facts.output,
                  "Gym\trecurrence=FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;UNTIL=20240327;START=20240304\n"
                  "Rent\trecurrence=FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15;COUNT=6;START=20240115\n");
    }
}

// A download cut off mid-way during a save: that attachment is left out and named with the reason, the
// event and its other attachment are saved, and no part of the cut file stays behind.
TEST(TakeoutSave, ADownloadCutOffMidSaveLeavesNothingBehind)
{
    test::LocalHttpsServer server;
    if (!server.Running())
        GTEST_SKIP() << "no local HTTPS server (python3 and openssl are installed by scripts/setup)";
    server.Put(server.Root() / "files" / "truncated-plan.pdf", std::string(20000, 'p'));
    server.Put(server.Root() / "files" / "notes.txt", "whole notes");
    const std::string url = server.Url();
    TempDir dir;
    LocalAttachmentService service(server, dir.Path());
    const fs::path takeout = dir / "Takeout";
    WriteFixtureFile(
        takeout / "Calendar" / "Family.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:p@google.com\r\nSUMMARY:Planning\r\n"
        "DTSTART:20240305T090000Z\r\nDTEND:20240305T100000Z\r\n"
        "ATTACH;FILENAME=plan.pdf;FMTTYPE=application/pdf:" +
            url + "/files/truncated-plan.pdf\r\nATTACH;FILENAME=notes.txt;FMTTYPE=text/plain:" + url +
            "/files/notes.txt\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ConversionState state;
    RecordingFrame frame;
    SaveTakeoutToPst(takeout, dir / "out", state, frame);
    ExpectOneDownloadLeftOut(state, frame, dir / "tmp", 1,
                             "attachment-not-downloaded: the attachment \"plan.pdf\"",
                             "\"plan.pdf\" of event \"Planning\" not downloaded");
    const CommandResult facts = RunCommand("/usr/bin/python3 -c " + Quote(kAttachmentFacts) + " " +
                                           Quote(dir / "out" / "Outlook.pst"));
    ASSERT_EQ(facts.status, 0) << facts.output;
    EXPECT_EQ(facts.output, "Planning\tnotes.txt\tfile\t77686f6c65206e6f746573\n");
}

} // namespace
} // namespace velquin::test::save
