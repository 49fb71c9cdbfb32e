// Nothing outside the input is read. Every road is given a chosen folder with links below it (to a file
// and to a folder outside it) and calendars whose attachments name files of the computer; each row scans
// the folder through the program's own worker, saves everything into a new PST through the real writers
// and checks the counts, the named items and the log. A canary file outside the input, which every link
// and attachment leads to, must reach no output file (read back by pffexport) and no log line, and
// nothing outside the output folder may change.
#include "SaveTestFrame.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "pst/PstReadBack.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/CalendarFixtures.h"
#include "support/MailFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// Written into every file outside the input; found in any output, it was read.
constexpr const char* kCanary = "CANARY-OUTSIDE-5E1D";
// One date shared by every fixture message, kept and canary alike, so a message is told apart only
// by its sender, subject and body.
constexpr const char* kDate = "Mon, 04 Mar 2024 10:00:00 +0000";

// A message file without the mbox separator line.
std::string MessageFile(const std::string& subject)
{
    // FixtureMessage gives mbox text whose first line is the separator; cutting after the first
    // newline leaves a bare message file. If the text had no newline, npos + 1 wraps to 0 and the
    // whole text is returned.
    const std::string mbox = FixtureMessage("ann@example.org", subject, kDate, "Body of " + subject);
    return mbox.substr(mbox.find('\n') + 1);
}

// An .emlx as built here is the message's byte count on its own line, the message, then an empty
// plist. The count is message.size(), so for a 42-byte message the file starts "42\n" and the
// plist begins right after byte 42.
std::string Emlx(const std::string& message)
{
    return std::to_string(message.size()) + "\n" + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
}

// A partial .emlx whose second part ("notes.txt") Apple Mail keeps in Attachments/<id>/2.
std::string PartialEmlx(const std::string& subject)
{
    // The notes.txt part carries no bytes in the file, only a declared length of 20, so its
    // content could come only from the part folder, which the Apple Mail road makes a link to the
    // outside folder.
    return Emlx(
        "From: ann@example.org\nTo: bob@example.org\nSubject: " + subject + "\nDate: " + kDate +
        "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"p\"\n\n--p\n"
        "Content-Type: text/plain\n\nSee the notes.\n--p\nContent-Type: text/plain; name=\"notes.txt\"\n"
        "Content-Disposition: attachment; filename=\"notes.txt\"\nContent-Transfer-Encoding: base64\n"
        "X-Apple-Content-Length: 20\n\n\n--p--\n");
}

std::string VCard(const std::string& name)
{
    // The name fills both FN and N; only the canary card gets the canary address, so a kept card
    // and a canary card never share an email.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nN:" + name +
           ";;;;\r\nEMAIL:" + (name == kCanary ? std::string("canary") : std::string("kept")) +
           "@example.org\r\nEND:VCARD\r\n";
}

// The files outside the input that links and attachments lead to, each holding the canary.
void MakeOutside(const fs::path& outside)
{
    // The same canary mbox text is reused for the direct link and for the mailboxes inside the
    // outside folder.
    const std::string canaryMbox = FixtureMessage("eve@example.org", kCanary, kDate, kCanary);
    WriteFixtureFile(outside / "canary.mbox", canaryMbox);
    WriteFixtureFile(outside / "canary.eml", MessageFile(kCanary));
    WriteFixtureFile(outside / "canary.emlx", Emlx(MessageFile(kCanary)));
    WriteFixtureFile(outside / "canary.txt", std::string(kCanary) + "\n");
    WriteFixtureFile(outside / "canary.vcf", VCard(kCanary));
    std::string mork = kMorkBook;
    // 17 is the length of the searched text, so exactly that name is swapped for the canary. If
    // kMorkBook lacked the text, find would give npos and replace would throw std::out_of_range.
    mork.replace(mork.find("Bj$C3$B6rn $C3$9C"), 17, kCanary);
    WriteFixtureFile(outside / "canary.mab", mork);
    // A folder as each client would have one: mailboxes, message files, an .emlx, a contacts file.
    const fs::path folder = outside / "folder";
    WriteFixtureFile(folder / "Inbox", canaryMbox);
    WriteFixtureFile(folder / "In.mbx", canaryMbox);
    WriteFixtureFile(folder / "1", MessageFile(kCanary));
    WriteFixtureFile(folder / "1.mbs", MessageFile(kCanary));
    WriteFixtureFile(folder / "1.emlx", Emlx(MessageFile(kCanary)));
    WriteFixtureFile(folder / "notes.txt", std::string(kCanary) + "\n");
    WriteFixtureFile(folder / "canary.vcf", VCard(kCanary));
    // An event whose summary is the canary, there for calendar readers that would follow a linked
    // folder.
    WriteFixtureFile(folder / "canary.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:c\r\n"
                                            "DTSTART:20240305T090000Z\r\nSUMMARY:" +
                                                std::string(kCanary) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

// create_symlink makes `at` a link pointing to `to`, whether `to` is a file or a folder here. It
// throws filesystem_error if the parent folder is missing, hence the create_directories first.
void Link(const fs::path& at, const fs::path& to)
{
    fs::create_directories(at.parent_path());
    fs::create_symlink(to, at);
}

// A Thunderbird calendar database whose one event attaches a canary by a file: address and another by a
// plain path, registered in the profile's preference file.
void MakeProfileCalendar(const fs::path& profile, const fs::path& canary, const fs::path& other)
{
    fs::create_directories(profile / "calendar-data");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((profile / "calendar-data" / "local.sqlite").c_str(), &db), SQLITE_OK);
    const std::string sql =
        std::string(kCalendarSchema) +
        "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, event_start_tz, "
        "event_end_tz) VALUES ('h1', 'e1', 'Kept event', 0, 1709632800000000, 1709636400000000, 'UTC', "
        "'UTC');"
        "INSERT INTO cal_attachments (item_id, cal_id, icalString) VALUES"
        " ('e1', 'h1', 'ATTACH;FILENAME=by-address.txt:file://" +
        canary.string() + "'), ('e1', 'h1', 'ATTACH;FILENAME=by-path.txt:" + other.string() + "');";
    // sqlite3_exec sets error only on failure; sqlite3_free is a no-op on a null pointer, so it is
    // called either way, and "" is streamed when there is no message.
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    WriteFixtureFile(profile / "prefs.js", "user_pref(\"calendar.registry.h1.name\", \"Home\");\n");
}

// One row of the test: a client's input layout with its links, plus every count and text the save
// must yield.
struct Road
{
    const char* name;
    // Passed straight to ScanAndSaveIntoNewPst to pick the client's scanner.
    int client;
    std::function<void(const fs::path& in, const fs::path& outside)> make;
    // Compared with outcome.Written(); repaired with outcome.nRepaired.
    int64_t written;
    int64_t repaired;
    int64_t links;                  // passed over, counted and logged
    std::vector<std::string> kept;  // texts the saved PST holds
    std::vector<std::string> named; // texts of the log or the outcome's lines
    // Defaults to 0, so only rows that expect a failure spell it out; of these rows, only the
    // address-book write-ahead log row does.
    int64_t failed = 0;
};

// Each braced row fills Road in field order: name, client, make, written, repaired, links, kept,
// named and, optionally, failed. In most rows links equals the number of Link calls; the Apple
// Mail row makes two links but expects 1, since its part-folder link is reported as an unread
// attachment rather than passed over.
std::vector<Road> Roads()
{
    return {
        {"Thunderbird profile: links to a mailbox, a folder and a Mork book",
         kClientThunderbird,
         [](const fs::path& in, const fs::path& outside)
         {
             // Only the real Inbox is saved (written 1). The three links, two inside Local Folders
             // and the book at the profile root, give links 3.
             const fs::path local = in / "Mail" / "Local Folders";
             WriteFixtureFile(local / "Inbox", FixtureMessage("ann@example.org", "Kept mail", kDate, "Kept"));
             Link(local / "Linked", outside / "canary.mbox");
             Link(local / "Other", outside / "folder");
             Link(in / "abook.mab", outside / "canary.mab");
         },
         1,
         0,
         3,
         {"Kept mail"},
         {"Passed over IN/abook.mab: it is a link"}},
        {"Thunderbird address book whose write-ahead log is a link",
         kClientThunderbird,
         [](const fs::path& in, const fs::path& outside)
         {
             // The book itself is read (4 written), while the linked sidecar is passed over and
             // counted as one failure with its own SideFileIsLink line.
             MakeSqliteBook(in / "abook.sqlite");
             Link(in / "abook.sqlite-wal", outside / "canary.txt");
         },
         4,
         0,
         1,
         {"Zo\xC3\xAB \xC3\x98rsted"},
         {"Passed over IN/abook.sqlite-wal",
          "SideFileIsLink at byte 0: IN/abook.sqlite-wal is a link and was not followed"},
         1},
        {"Claws Mail: a linked message file and a linked folder",
         kClientClawsMail,
         [](const fs::path& in, const fs::path& outside)
         {
             // Message 1 is a real file and message 2 a link, so the scan must skip a link within
             // a folder it otherwise reads.
             WriteFixtureFile(in / "inbox" / "1", MessageFile("Kept mail"));
             Link(in / "inbox" / "2", outside / "canary.eml");
             Link(in / "linked", outside / "folder");
         },
         1,
         0,
         2,
         {"Kept mail"},
         {"Passed over IN/inbox/2", "Passed over IN/linked"}},
        {"Apple Mail: a linked .emlx, and a partial message whose part folder is a link",
         kClientAppleMail,
         [](const fs::path& in, const fs::path& outside)
         {
             // Message 3 is partial, so reading it fills its attachment from Attachments/3; that
             // folder's part 2 is a link, which yields the one repair and the attachment-not-read
             // line.
             const fs::path mailbox = in / "INBOX.mbox";
             WriteFixtureFile(mailbox / "Messages" / "1.emlx", Emlx(MessageFile("Kept mail")));
             Link(mailbox / "Messages" / "2.emlx", outside / "canary.emlx");
             WriteFixtureFile(mailbox / "Messages" / "3.partial.emlx", PartialEmlx("Kept partial"));
             Link(mailbox / "Attachments" / "3" / "2", outside / "folder");
         },
         2,
         1,
         1,
         {"Kept mail", "Kept partial"},
         {"Passed over IN/INBOX.mbox/Messages/2.emlx",
          "attachment-not-read: the attachment \"notes.txt\" of part 2 was not read, since "
          "IN/INBOX.mbox/Attachments/3/2 is a link"}},
        {"Mac MBOX: a linked mailbox and a linked folder",
         kClientEntourage,
         [](const fs::path& in, const fs::path& outside)
         {
             // The Mac MBOX road runs under kClientEntourage.
             WriteFixtureFile(in / "Inbox", FixtureMessage("ann@example.org", "Kept mail", kDate, "Kept"));
             Link(in / "Linked", outside / "canary.mbox");
             Link(in / "Sub", outside / "folder");
         },
         1,
         0,
         2,
         {"Kept mail"},
         {"Passed over IN/Linked", "Passed over IN/Sub"}},
        {"MBX: a linked mailbox and a linked folder",
         kClientPocoMail,
         [](const fs::path& in, const fs::path& outside)
         {
             // Both links are counted (links 2), but only the linked mailbox's line is checked by
             // name.
             WriteFixtureFile(in / "In.mbx", FixtureMessage("ann@example.org", "Kept mail", kDate, "Kept"));
             Link(in / "Out.mbx", outside / "canary.mbox");
             Link(in / "Sub", outside / "folder");
         },
         1,
         0,
         2,
         {"Kept mail"},
         {"Passed over IN/Out.mbx"}},
        {"Opera Mail: a linked message file and a linked folder",
         kClientOperaMail,
         [](const fs::path& in, const fs::path& outside)
         {
             // Like the Claws Mail road, with .mbs message files and a linked folder named store.
             WriteFixtureFile(in / "mail" / "1.mbs", MessageFile("Kept mail"));
             Link(in / "mail" / "2.mbs", outside / "canary.eml");
             Link(in / "store", outside / "folder");
         },
         1,
         0,
         2,
         {"Kept mail"},
         {"Passed over IN/mail/2.mbs", "Passed over IN/store"}},
        {"Google Takeout: a linked contacts file and a linked folder",
         kClientGoogleTakeout,
         [](const fs::path& in, const fs::path& outside)
         {
             // One real card is saved, and the linked card and the linked Calendar folder are both
             // passed over.
             WriteFixtureFile(in / "Contacts" / "kept.vcf", VCard("Kept Contact"));
             Link(in / "Contacts" / "linked.vcf", outside / "canary.vcf");
             Link(in / "Calendar", outside / "folder");
         },
         1,
         0,
         2,
         {"Kept Contact"},
         {"Passed over IN/Contacts/linked.vcf", "Passed over IN/Calendar"}},
        {"Thunderbird calendar: attachments that name a local file by address and by path",
         kClientThunderbird,
         [](const fs::path& in, const fs::path& outside)
         { MakeProfileCalendar(in, outside / "canary.txt", outside / "folder" / "notes.txt"); },
         1,
         1,
         0,
         {"Kept event"},
         {"attachment-local-file: the attachment \"by-address.txt\" names the file OUT/canary.txt",
          "attachment-local-file: the attachment \"by-path.txt\" names the file OUT/folder/notes.txt"}},
        {"Google Takeout calendar: the same attachments",
         kClientGoogleTakeout,
         [](const fs::path& in, const fs::path& outside)
         {
             // Same two attachments as the Thunderbird calendar row, written as ATTACH lines of an
             // .ics. Nothing in `in` is a link, so links is 0, and the outside paths appear only
             // in the attachment-local-file lines.
             const std::string canary = (outside / "canary.txt").string();
             const std::string other = (outside / "folder" / "notes.txt").string();
             WriteFixtureFile(in / "Calendar" / "me.ics",
                              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:k\r\n"
                              "DTSTART:20240305T090000Z\r\nDTEND:20240305T100000Z\r\nSUMMARY:Kept event\r\n"
                              "ATTACH;FILENAME=by-address.txt:file://" +
                                  canary + "\r\nATTACH;FILENAME=by-path.txt:" + other +
                                  "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
         },
         1,
         1,
         0,
         {"Kept event"},
         {"attachment-local-file: the attachment \"by-address.txt\" names the file OUT/canary.txt",
          "attachment-local-file: the attachment \"by-path.txt\" names the file OUT/folder/notes.txt"}},
    };
}

// Every byte of the files under folder, one after the other.
std::string AllBytes(const fs::path& folder)
{
    // A newline follows each file's text, so the canary, which holds no newline, cannot be matched
    // across the end of one file and the start of the next.
    std::string bytes;
    for (const fs::path& file : FilesUnder(folder, [](const fs::path&) { return true; }))
        bytes += ReadFileText(file) + "\n";
    return bytes;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes past the inserted text, so a replacement that itself holds `what` is not
    // replaced again. E.g. Replaced("IN/a IN/b", "IN/", "/t/in/") gives "/t/in/a" at 0, resumes at
    // 6, finds "IN/" at 8 and ends as "/t/in/a /t/in/b".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST(OutsideInputTest, NothingOutsideTheChosenFolderIsRead)
{
    for (const Road& road : Roads())
    {
        // Tags every failure below with the row's name, since all rows run in one test.
        SCOPED_TRACE(road.name);
        TempDir dir;
        const fs::path in = dir / "in", outside = dir / "outside", out = dir / "out";
        // Settings and temp folders are pointed into this row's own folder so the run writes
        // nowhere else; both are reset at the end of the row.
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        TempFolders::Instance().SetBase(dir / "tmp");
        fs::create_directories(in);
        fs::create_directories(out);
        fs::create_directories(dir / "tmp");
        MakeOutside(outside);
        road.make(in, outside);
        // Taken after the fixtures are built and before the scan, so any change the save makes to
        // either folder shows up in the compares at the end.
        const auto inBefore = Snapshot(in);
        const auto outsideBefore = Snapshot(outside);

        ConversionState state;
        RecordingFrame frame;
        ScanAndSaveIntoNewPst(state, frame, road.client, in, out);

        const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
        std::string said;
        for (const std::string& line : frame.log)
            said += line + "\n";
        EXPECT_EQ(outcome.Written(), road.written) << said;
        EXPECT_EQ(outcome.nRepaired, road.repaired) << said;
        EXPECT_EQ(outcome.nFailed, road.failed) << said;
        EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
        EXPECT_EQ(state.m_scan.m_nLinksPassedOver, road.links);
        // Each link passed over must log exactly one warning with this prefix; the
        // attachment-not-read and attachment-local-file lines do not start with it.
        EXPECT_EQ(std::count_if(frame.log.begin(), frame.log.end(),
                                [](const std::string& line)
                                { return line.starts_with("Warning: Passed over "); }),
                  road.links)
            << said;
        for (const std::string& text : road.named)
        {
            // IN/ stands for the input folder and OUT/ for the outside folder, not the output
            // folder.
            const std::string wanted =
                Replaced(Replaced(text, "IN/", in.string() + "/"), "OUT/", outside.string() + "/");
            EXPECT_NE(said.find(wanted), std::string::npos) << wanted << "\nnot in\n" << said;
        }

        // pffexport reads back what was saved: what was kept is there, the canary nowhere.
        const fs::path pst = out / "Outlook.pst";
        ASSERT_TRUE(fs::exists(pst));
        // Running pffexport from the row's folder with -t read puts its export in dir/read.export,
        // which is read back below.
        const CommandResult exported =
            RunCommand("cd " + Quote(dir.Path()) + " && pffexport -q -m all -f all -t read " + Quote(pst));
        ASSERT_EQ(exported.status, 0) << exported.output;
        const std::string readBack = AllBytes(dir / "read.export");
        for (const std::string& text : road.kept)
            EXPECT_NE(readBack.find(text), std::string::npos) << text;
        // The canary is looked for in three places: the PST as read back, any file in the output
        // folder, and the log.
        EXPECT_EQ(readBack.find(kCanary), std::string::npos) << "read back from the PST";
        EXPECT_EQ(AllBytes(out).find(kCanary), std::string::npos) << "in the output folder";
        EXPECT_EQ(said.find(kCanary), std::string::npos) << said;
        EXPECT_EQ(Snapshot(in), inBefore);
        EXPECT_EQ(Snapshot(outside), outsideBefore);
        // Clears the redirects so the next row starts from its own folders and no later test uses
        // a removed one.
        TempFolders::Instance().SetBase({});
        SettingsStore::Instance().SetFiles({}, {});
    }
}

} // namespace
} // namespace velquin::test::save
