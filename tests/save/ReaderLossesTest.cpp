// What the readers of the address books, calendars, task lists and message-file folders meet on bad
// input, driven through a real scan by the source and a real save into a PST: every file or folder passed
// over is named in the log, every loss is counted and named in the outcome (failed, or not supported),
// and every item saved without something of it counts as saved with a repair that names what.
#include "SaveTestFrame.h"
#include "contacts/UserPrefs.h"
#include "engine/CMailboxEngine.h"
#include "platform/SettingsStore.h"
#include "profile/CProfileReader.h"
#include "scan/MailSources.h"
#include "sources/CClawsMail.h"
#include "sources/CMacLiveMail.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/CalendarFixtures.h"
#include "support/FileModesApply.h"
#include "support/MailFixtures.h"
#include "support/TempDir.h"
#include "takeout/CGoogleTakeOutReader.h"
#include "takeout/GoogleTasksJson.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <sys/stat.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// Picks which reader Scan starts and which client id it puts on the selection first. Thunderbird
// alone goes through CProfileReader rather than SourceOnState.
enum class Source
{
    Takeout,
    Claws,
    AppleMail,
    Thunderbird,
};

// One scan and save: the input under in, in-memory stores for the PST.
struct ReaderRun
{
    // Members are set up before this body runs, so dir already exists. The settings the run reads
    // or writes then live in the run's own temporary folder. Tying the frame to state lets the
    // reader's nodes and log reach this run's state.
    ReaderRun()
    {
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        frame.state = &state;
    }
    // The body runs before the members are destroyed. So the locked paths get mode 0700 back while
    // dir still exists, and TempDir can then descend into them. Resetting the store's files leaves
    // the singleton empty for the next case.
    ~ReaderRun()
    {
        // Folders of mode 0000 are given back their mode, so that they can be removed by any user.
        for (const fs::path& path : locked)
            ::chmod(path.c_str(), 0700);
        SettingsStore::Instance().SetFiles({}, {});
    }
    // Makes the file or folder unreadable for the run.
    void Lock(const fs::path& path)
    {
        ::chmod(path.c_str(), 0);
        // Recorded so the destructor can give the path its mode back; a path locked twice is
        // simply restored twice.
        locked.push_back(path);
    }

    // The selected path and the scan's root item are set before the reader starts, so every node
    // it adds hangs under m_hScanRootItem. The test later walks the tree from that item and checks
    // it for the save.
    void Scan(Source source)
    {
        state.m_selection.m_strSelectedPath = in.string();
        frame.AddScanRootItem();
        switch (source)
        {
        case Source::Takeout:
        {
            // The chosen client is set on the selection before StartScan in every branch, so the
            // reader and the later save job see the same client.
            state.m_selection.m_nChosenClient = kClientGoogleTakeout;
            SourceOnState<CGoogleTakeOutReader>(state, frame).StartScan(in.string());
            break;
        }
        case Source::Claws:
            state.m_selection.m_nChosenClient = kClientClawsMail;
            SourceOnState<CClawsMail>(state, frame).StartScan(in.string());
            break;
        case Source::AppleMail:
            state.m_selection.m_nChosenClient = kClientAppleMail;
            SourceOnState<CMacLiveMail>(state, frame).StartScan(in.string());
            break;
        case Source::Thunderbird:
            state.m_selection.m_nChosenClient = kClientThunderbird;
            CProfileReader(state, frame).StartScan(in.string());
            break;
        }
    }

    // Declared first because in and the constructor's settings paths are built from it. It is
    // destroyed last, after the destructor body has restored the modes.
    TempDir dir;
    // Each case's make fills this folder, and Scan passes it to the reader as both selected path
    // and scan root.
    fs::path in = dir / "in";
    // Every path Lock made unreadable, in the order locked.
    std::vector<fs::path> locked;
    ConversionState state;
    RecordingFrame frame;
    // In-memory stores keyed by file name; the checks below look the PST up as "Outlook.pst".
    StoreRecorder stores;
    // Built from stores' opener, so it must stay declared after stores. It is destroyed before
    // stores.
    ScopedOpener opener{stores.Opener()};
};

// The four totals compared one to one with the outcome's nSaved, nRepaired, nFailed and
// nUnsupported. An item saved with a repair counts in repaired and not in saved.
struct Counts
{
    int64_t saved = 0, repaired = 0, failed = 0, unsupported = 0;
};

// One row of the table: how to build the input, which reader scans it, and what the outcome, log,
// tree and PST must show afterwards.
struct Case
{
    const char* name;
    Source source;
    // Writes the input under r.in and may lock paths with r.Lock. It runs before the check that
    // file modes hold.
    std::function<void(ReaderRun&)> make;
    // A negative saved skips all four count comparisons, not just saved.
    Counts expected;                     // saved < 0: checked by check instead
    // Each string must be a substring of the outcome's lines, joined as SaveOutcomeLogLine renders
    // them.
    std::vector<std::string> named;      // each in some line of the outcome
    std::vector<std::string> log;        // each in some line of the log (the scan's or the save's)
    // Matched against every node's name at any depth below the scan root; the root itself is not
    // among them.
    std::vector<std::string> tree = {};  // nodes the scan shows
    // Searched at any depth of the PST's folders. When empty, the PST is not looked up at all, not
    // even checked to exist.
    std::vector<std::string> items = {}; // subjects the PST holds
    // Run last, after all the table-driven checks, for what the table cannot express.
    std::function<void(const ReaderRun&)> check = {};
};

// Builds a message with FixtureMessage and drops its first line.
std::string Message(const std::string& subject, const std::string& body = "Hello there.")
{
    const std::string mbox =
        FixtureMessage("a@example.org", subject, "Mon, 04 Mar 2024 10:00:00 +0000", body);
    // When the text holds no newline, find gives npos, npos + 1 wraps to 0 and the whole text is
    // kept.
    return mbox.substr(mbox.find('\n') + 1); // a message file holds no From_ line of its own
}

// An emlx is laid out as a byte-count line, the message, then a property list. declared is written
// as given, so a caller can make the count disagree with the message. For example, size() - 20
// makes the count end 20 bytes before the property list begins.
std::string Emlx(const std::string& message, size_t declared)
{
    return std::to_string(declared) + "\n" + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
           "1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>flags</key>\n\t<integer>8590195713</integer>\n</dict>\n</plist>\n";
}

// A lone well-formed card. Several cases add it beside the input that fails, so the save has one
// item to count as saved.
const char* const kOneCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Vera Card\r\nEMAIL:vera@example.org\r\nEND:VCARD\r\n";

// An address book of Thunderbird's schema (with its card index) holding count cards.
void MakeLargeSqliteBook(const fs::path& path, int count)
{
    // Each card takes three rows, and the 60-character note pads them. That way 400 cards spread
    // over more leaf pages than the four DamageTablePage requires. ASSERT_EQ in a void function
    // only returns from it, and the caller goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The trailing BEGIN opens one transaction for all the inserts, closed by the COMMIT appended
    // after the loop. sqlite3_exec then runs the statements in order.
    std::string sql = "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                      "CREATE INDEX properties_card ON properties(card);"
                      "CREATE INDEX properties_name ON properties(name);"
                      "CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT);"
                      "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));BEGIN;";
    for (int i = 0; i < count; ++i)
    {
        // "card-%04d" gives ids such as "card-0399": nine characters and the terminator. They fit
        // in 16 for every count below 100000.
        char id[16];
        std::snprintf(id, sizeof id, "card-%04d", i);
        sql += std::string("INSERT INTO properties VALUES ('") + id + "', 'DisplayName', 'Person " +
               std::to_string(i) + "'), ('" + id + "', 'PrimaryEmail', 'p" + std::to_string(i) +
               "@example.org'), ('" + id + "', 'Notes', '" + std::string(60, 'n') + "');";
    }
    sql += "COMMIT;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Overwrites the middle leaf page of the table with bytes no page has.
void DamageTablePage(const fs::path& path, const char* table)
{
    // Lists the table's leaf pages through SQLite's dbstat virtual table. Prepare fails with
    // SQLite's message when dbstat is not available.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT pageno FROM dbstat WHERE name = '") + table +
                            "' AND pagetype = 'leaf' ORDER BY pageno";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<int64_t> pages;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        pages.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    // The page size is taken as 4096, not read from the database. The byte offsets below land on
    // page boundaries only when the book uses that size.
    const int pageSize = 4096;
    // The connection is closed before the file is written through a plain stream.
    sqlite3_close(db);
    // More than four leaf pages keeps the damaged page in the middle of the table. With five
    // pages, index 2 is chosen.
    ASSERT_GT(pages.size(), 4u);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Page numbers start at 1. Page 10, for example, begins at byte (10 - 1) * 4096 = 36864.
    file.seekp((pages[pages.size() / 2] - 1) * pageSize);
    file << std::string(pageSize, '\xFF');
}

// Replaces the first occurrence of from in the file by to (of the same length).
void PatchFile(const fs::path& path, const std::string& from, const std::string& to)
{
    // The text replaced must have the same length, so every byte after it keeps its offset in the
    // file. The ASSERT stops the helper when from is missing.
    std::string bytes = ReadFileText(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    WriteFile(path, bytes);
}

// Depth first: a folder's own items, then each subfolder's, appended to subjects.
void AllSubjects(const MemoryMessageFolder& folder, std::vector<std::string>& subjects)
{
    for (const auto& [id, item] : folder.Items())
        subjects.push_back(item.Subject());
    for (const auto& sub : folder.Subfolders())
        AllSubjects(*sub, subjects);
}

// Depth first: each child's name is pushed before its own children's names. The starting item's
// name is not included.
void NodeNames(const FolderTreeModel& tree, TreeItem item, std::vector<std::string>& names)
{
    for (TreeItem child : tree.GetChildren(item))
    {
        names.push_back(tree.GetNode(child)->data.strName);
        NodeNames(tree, child, names);
    }
}

std::vector<Case> Cases()
{
    return {
        // --- Google Takeout ----------------------------------------------------------------------------
        {"contacts CSV with stray quotes: every later contact read, each damaged one saved with its record "
         "named",
         Source::Takeout,
         [](ReaderRun& r)
         {
             // Offsets from 0: the header takes bytes 0 to 27, so Ann's opening quote is byte 36.
             // The lines of Ann (31 bytes), Bob (31), Cid (30) and Dan (44, its quoted note
             // spanning two lines as one record) put Eve's quote at 172. Dan's record is the
             // fifth, so Eve's is record 6. Ann and Eve become the two repairs; Bob, Cid, Dan and
             // Fay are the four plain saves.
             WriteFile(r.in / "Contacts" / "contacts.csv",
                       "Name,E-mail 1 - Value,Notes\n"
                       "Ann Lee,\"ann@example.org,first\n" // its quote never closes before another field's
                       "Bob Ray,bob@example.org,second\n"
                       "Cid Moe,cid@example.org,third\n"
                       "Dan Fox,dan@example.org,\"line one\nline two\"\n"
                       "Eve Day,\"eve@example.org,fifth\n" // closes at the quote ending the next line
                       "Fay Ng,fay@example.org,5\"\n");
         },
         {.saved = 4, .repaired = 2},
         {"contact \"Ann Lee\"", "StrayQuote at byte 36: record 2 (the header counted)",
          "contact \"Eve Day\"", "StrayQuote at byte 172: record 6"},
         {},
         {"contacts.csv"},
         {"Ann Lee", "Bob Ray", "Cid Moe", "Dan Fox", "Eve Day", "Fay Ng"}},
        {"vCard file named .VCF with a line past the limit: read, the card saved without it and the repair "
         "named",
         Source::Takeout,
         [](ReaderRun& r)
         {
             // The PHOTO value is (64 << 20) + 1 = 67108865 bytes, one past 64 MiB. The upper-case
             // extension must still be taken as a vCard file, since Friends.VCF is expected as a
             // node with both of its cards saved.
             WriteFile(r.in / "Contacts" / "Friends.VCF",
                       std::string(kOneCard) + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Paul Photo\r\nPHOTO:" +
                           std::string((size_t(64) << 20) + 1, 'A') + "\r\nEND:VCARD\r\n");
         },
         {.saved = 1, .repaired = 1},
         {"contact \"Paul Photo\"", "LineTooLong at byte"},
         {},
         {"Friends.VCF"},
         {"Vera Card", "Paul Photo"}},
        {"labelled mailbox that cannot be read: named by the scan, a failure by name in the save",
         Source::Takeout,
         [](ReaderRun& r)
         {
             // The locked mailbox gives the failure. The readable card gives the one saved item.
             WriteFile(r.in / "Mail" / "All mail.mbox", MboxMessage("a@example.org", "locked away"));
             r.Lock(r.in / "Mail" / "All mail.mbox");
             WriteFile(r.in / "Contacts" / "one.vcf", kOneCard);
         },
         {.saved = 1, .failed = 1},
         {"open failed: ", "All mail.mbox: mailbox could not be opened (Permission denied)"},
         {"All mail.mbox could not be read (Permission denied)"},
         {"All mail.mbox"}},
        {"task file that is no JSON: a node of its own, failed by name",
         Source::Takeout,
         [](ReaderRun& r)
         {
             // The text breaks off inside the array, so the file yields no task at all. The
             // failure is counted once, against the file's own node.
             WriteFile(r.in / "Tasks" / "Tasks.json", "{\"items\": [ this is not JSON");
             WriteFile(r.in / "Contacts" / "one.vcf", kOneCard);
         },
         {.saved = 1, .failed = 1},
         {"task list \"Tasks.json\"", "Tasks.json): NotJson at byte 13: the text is no JSON here ("},
         {"Task file ", "Tasks.json: NotJson at byte 13: "},
         {"Tasks.json"}},
        {"task file that cannot be read: named with the system's reason by the scan and in the save",
         Source::Takeout,
         [](ReaderRun& r)
         {
             WriteFile(r.in / "Tasks" / "Tasks.json",
                       R"({"items": [{"title": "Work", "items": [{"title": "a"}]}]})");
             // The file holds valid JSON, so the only loss the case shows is that it cannot be
             // opened.
             r.Lock(r.in / "Tasks" / "Tasks.json");
             WriteFile(r.in / "Contacts" / "one.vcf", kOneCard);
         },
         {.saved = 1, .failed = 1},
         {"Tasks.json): not read: the file could not be read (Permission denied)"},
         {"Tasks.json not read: the file could not be read (Permission denied)"},
         {"Tasks.json"}},
        {"task file past the size a task file is read up to: named, not read",
         Source::Takeout,
         [](ReaderRun& r)
         {
             WriteFile(r.in / "Tasks" / "Tasks.json", "{}");
             // Grown to one byte past kMaxTasksJsonBytes by resizing, with no data written. The
             // expected text names 512 MiB, so it moves with that constant.
             fs::resize_file(r.in / "Tasks" / "Tasks.json", kMaxTasksJsonBytes + 1); // sparse
             WriteFile(r.in / "Contacts" / "one.vcf", kOneCard);
         },
         {.saved = 1, .failed = 1},
         {"Tasks.json): not read: the file is larger than 512 MiB, the most a task file is read up to"},
         {"Tasks.json not read: the file is larger than 512 MiB"},
         {"Tasks.json"}},
        {"task file with odd values and text that stops being JSON: every task before the break saved, an "
         "odd value named on its task; what is no task and the rest of the file named as lost",
         Source::Takeout,
         [](ReaderRun& r)
         {
             WriteFile(
                 r.in / "Tasks" / "Tasks.json",
                 R"({"items": [{"title": "Work", "items": [{"title": "Lone \ud800", "id": "x"},)"
                 R"( {"title": "Huge due", "id": "x", "due": 1e308}, {"title": {"o": 1}, "id": "x"},)"
                 R"( {"title": "Deep notes", "notes": )" +
                     std::string(5000, '[') + std::string(5000, ']') +
                     R"(}, 4242, {"title": "Good Task", "due": "2024-05-01T00:00:00.000Z"}]},)"
                     R"( {"title": "Home", "items": [{"title": "Home one"}, {"title": "cut" oops}]}]})");
         },
         {.saved = 2, .repaired = 4, .failed = 2},
         {"task \"Lone \xEF\xBF\xBD\"", "LoneSurrogate at byte 55: half a UTF-16 surrogate pair (\\ud800)",
          "task \"Huge due\"", "WrongType at byte 116: \"due\" is the number 1e308, not text: left empty",
          "\"title\" is an object, not text: left empty", "\"notes\" is an array, not text: left empty",
          "task list \"Work Task\" (",
          "NotAnObject at byte 10192: task 5 is the number 4242, not an object: not read",
          "NotJson at byte 10326: the text is no JSON here (",
          "the rest of the file is not read, from task 2 of task list \"Home\" on"},
         {"task list \"Work Task\": 4 tasks read with repairs; the first, at byte 39: LoneSurrogate at byte "
          "55",
          "Tasks.json: NotJson at byte 10326: "},
         {"Work Task", "Home Task"},
         {"Good Task", "Home one", "Huge due", "Lone \xEF\xBF\xBD"}},
        {"calendar with to-dos and a journal entry: named as not supported with their count; an event whose "
         "rule cannot be kept saved with a repair",
         Source::Takeout,
         [](ReaderRun& r)
         {
             // Plain is saved as is. Odd rule's RRULE has no FREQ, so it is saved without its rule
             // as a repair. The two VTODOs and one VJOURNAL make the three counted as not
             // supported.
             WriteFile(r.in / "Calendar" / "me.ics",
                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                       "BEGIN:VEVENT\r\nUID:e1\r\nSUMMARY:Plain\r\nDTSTART:20240304T100000Z\r\n"
                       "DTEND:20240304T110000Z\r\nEND:VEVENT\r\n"
                       "BEGIN:VEVENT\r\nUID:e2\r\nSUMMARY:Odd rule\r\nDTSTART:20240305T100000Z\r\n"
                       "DTEND:20240305T110000Z\r\nRRULE:COUNT=3\r\nEND:VEVENT\r\n"
                       "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Buy milk\r\nEND:VTODO\r\n"
                       "BEGIN:VTODO\r\nUID:t2\r\nSUMMARY:Call back\r\nEND:VTODO\r\n"
                       "BEGIN:VJOURNAL\r\nUID:j1\r\nSUMMARY:Diary\r\nEND:VJOURNAL\r\n"
                       "END:VCALENDAR\r\n");
         },
         {.saved = 1, .repaired = 1, .unsupported = 3},
         {"me.ics): its to-dos (VTODO, 2 of them): only the events of an iCalendar file are saved",
          "its journal entries (VJOURNAL, 1 of them)", "appointment \"Odd rule\"",
          "recurrence-dropped: the rule \"RRULE:COUNT=3\" was not kept (no frequency)"},
         {"its to-dos (VTODO, 2 of them) are not read"},
         {"me.ics"},
         {"Plain", "Odd rule"}},

        // --- Claws Mail ----------------------------------------------------------------------------------
        {"message files that begin with a From_ line, a byte order mark or blank lines are read; a file that "
         "is no message is named and counted",
         Source::Claws,
         [](ReaderRun& r)
         {
             // The first three files differ only in what precedes the header, each a prefix the
             // reader must step over. The fourth starts with neither, so it is the one failure.
             WriteFile(r.in / "inbox" / "1",
                       "From a@example.org Mon Mar  4 10:00:00 2024\n" + Message("After a From_ line"));
             WriteFile(r.in / "inbox" / "2", "\xEF\xBB\xBF" + Message("After a byte order mark"));
             WriteFile(r.in / "inbox" / "3", "\n\r\n" + Message("After blank lines"));
             WriteFile(r.in / "inbox" / "4", "Shopping list for the weekend, written by hand and kept with "
                                             "the mail by mistake.\n");
         },
         {.saved = 3, .failed = 1},
         {"passed over: ", "inbox/4: its start is neither a From_ line nor a message header"},
         {"inbox/4: its start is neither a From_ line nor a message header"},
         {"inbox"},
         {"After a From_ line", "After a byte order mark", "After blank lines"}},
        {"message file that cannot be read: named by the scan, a failure by name in the save",
         Source::Claws,
         [](ReaderRun& r)
         {
             WriteFile(r.in / "inbox" / "1", Message("readable"));
             WriteFile(r.in / "inbox" / "2", Message("locked"));
             // The readable sibling shows that one unreadable file costs only itself.
             r.Lock(r.in / "inbox" / "2");
         },
         {.saved = 1, .failed = 1},
         {"passed over: ", "inbox/2: it could not be read (Permission denied)"},
         {"inbox/2: it could not be read (Permission denied)"},
         {"inbox"},
         {"readable"}},
        {"folder that cannot be listed: named by the scan, a failure by name in the save",
         Source::Claws,
         [](ReaderRun& r)
         {
             WriteFile(r.in / "inbox" / "1", Message("readable"));
             WriteFile(r.in / "inbox" / "locked" / "1", Message("locked"));
             // Only the subfolder is locked. Its node is still expected in the tree, and inbox's
             // own message is still saved.
             r.Lock(r.in / "inbox" / "locked");
         },
         {.saved = 1, .failed = 1},
         {"passed over: ", "inbox/locked: the folder could not be listed (Permission denied)"},
         {"inbox/locked: the folder could not be listed (Permission denied)"},
         {"inbox", "locked"},
         {"readable"}},

        // --- Apple Mail ----------------------------------------------------------------------------------
        {"emlx whose byte count is short of its message: read whole, the repair named",
         Source::AppleMail,
         [](ReaderRun& r)
         {
             // The count stops 20 bytes short of the message. The check below shows the body was
             // read up to the property list, not up to the count, and took nothing of the list
             // itself.
             const std::string message = Message("Counted short", "The last words of the body.");
             WriteFile(r.in / "Inbox.mbox" / "Messages" / "1.emlx", Emlx(message, message.size() - 20));
         },
         {.repaired = 1},
         {"emlx-count-short: the file declares", "where its property list begins; read whole"},
         {},
         {"Inbox"},
         {"Counted short"},
         [](const ReaderRun& r)
         {
             // Gathers every message in the PST, depth first. The std::function lets the lambda
             // call itself.
             std::vector<const MapiMessage*> found;
             std::function<void(const MemoryMessageFolder&)> walk = [&](const MemoryMessageFolder& folder)
             {
                 for (const auto& [id, item] : folder.Items())
                     found.push_back(&item);
                 for (const auto& sub : folder.Subfolders())
                     walk(*sub);
             };
             walk(r.stores.stores.at("Outlook.pst")->Root());
             // Exactly one message, so the body checked is the short-counted one.
             ASSERT_EQ(found.size(), 1u);
             EXPECT_NE(found[0]->Body().find("The last words of the body."), std::string::npos)
                 << found[0]->Body();
             EXPECT_EQ(found[0]->Body().find("plist"), std::string::npos) << found[0]->Body();
         }},
        {"mailbox folder that cannot be listed: named by the scan, a failure by name in the save",
         Source::AppleMail,
         [](ReaderRun& r)
         {
             // The locked Work.mbox is empty. Its node shows as "Work", and the readable Inbox
             // still gives one saved message.
             const std::string message = Message("readable");
             WriteFile(r.in / "Inbox.mbox" / "Messages" / "1.emlx", Emlx(message, message.size()));
             fs::create_directories(r.in / "Work.mbox");
             r.Lock(r.in / "Work.mbox");
         },
         {.saved = 1, .failed = 1},
         {"passed over: ", "Work.mbox: the folder could not be listed (Permission denied)"},
         {"Work.mbox: the folder could not be listed (Permission denied)"},
         {"Work"},
         {"readable"}},

        // --- Thunderbird profile -------------------------------------------------------------------------
        {"calendar database with a damaged byte in its schema: a node of its own that fails by name",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             MakeThunderbirdProfile(r.in);
             AddCalendarFixture(r.in);
             // TABLE becomes TABLX in the schema text stored in the file, keeping its length. The
             // database fails both as a calendar and as a task list, which makes the two failures
             // beside the profile's 7 items.
             PatchFile(r.in / "calendar-data" / "local.sqlite", "CREATE TABLE cal_events",
                       "CREATE TABLX cal_events");
         },
         {.saved = 7, .failed = 2},
         {"calendar \"local.sqlite\": the calendar database ", "local.sqlite could not be read",
          "task list \"local.sqlite Task\": the calendar database "},
         {"Calendar database ", "local.sqlite could not be read: "},
         {"local.sqlite"}},
        {"truncated cache.sqlite beside a sound database: its node fails by name, the other calendars are "
         "saved",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             MakeThunderbirdProfile(r.in);
             AddCalendarFixture(r.in);
             // The copy is cut to 8192 bytes. Its calendar and task-list nodes fail, and the sound
             // local.sqlite gives the fixture's events and to-dos. Two of those are counted as
             // repaired rather than saved, hence the "- 2".
             fs::copy_file(r.in / "calendar-data" / "local.sqlite", r.in / "calendar-data" / "cache.sqlite");
             fs::resize_file(r.in / "calendar-data" / "cache.sqlite", 8192);
         },
         {.saved = 7 + kFixtureHomeEvents + kFixtureWorkEvents + kFixtureHomeTodos + kFixtureWorkTodos - 2,
          .repaired = 2, // the fixture's attachments that name files of the computer (one a device)
          .failed = 2},
         {"calendar \"cache.sqlite\": the calendar database ", "cache.sqlite could not be read",
          "task list \"cache.sqlite Task\": the calendar database "},
         {"Calendar database ", "cache.sqlite could not be read: "},
         {"cache.sqlite", "Home", "Work"}},
        {"address books the preference file does not name, of either kind: both saved, the log names each",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             // Neither book is named in a preference file. Both must still be read, and each is
             // shown under its file name without the extension.
             MakeThunderbirdProfile(r.in);
             MakeSqliteBook(r.in / "abook-2.sqlite");
             MakeMorkBook(r.in / "abook-3.mab");
         },
         {.saved = 7 + 3 + 1 + 2 + 1}, // the mail, each book's cards and its list
         {},
         {"abook-2.sqlite is not registered in the profile's preference file; shown as \"abook-2\"",
          "abook-3.mab is not registered in the profile's preference file; shown as \"abook-3\""},
         {"abook-2", "abook-3"},
         {"Ann Lee", "Carol"}},
        {"a preference file that cannot be read: named with the system's reason, the usual books saved",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             MakeThunderbirdProfile(r.in);
             MakeSqliteBook(r.in / "abook.sqlite");
             // prefs.js registers team.sqlite, which does not exist here, and is then made
             // unreadable. Only abook.sqlite, under its usual name, gives cards; the preference
             // file is the one failure.
             WriteFile(r.in / "prefs.js", "user_pref(\"ldap_2.servers.t.filename\", \"team.sqlite\");\n");
             r.Lock(r.in / "prefs.js");
         },
         {.saved = 7 + 3 + 1, .failed = 1},
         {"passed over: ", "prefs.js: prefs.js could not be read (Permission denied): the address books it "
                           "registers under other than their usual names are not known"},
         {"prefs.js: prefs.js could not be read (Permission denied)"},
         {"Personal Address Book"}},
        {"a preference file past the size one is read up to: named, the usual books saved",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             MakeThunderbirdProfile(r.in);
             MakeSqliteBook(r.in / "abook.sqlite");
             WriteFile(r.in / "prefs.js", "user_pref(\"ldap_2.servers.t.filename\", \"team.sqlite\");\n");
             // Grown to one byte past kMaxUserPrefsBytes by resizing; the expected text names 256
             // MiB, so it moves with that constant.
             fs::resize_file(r.in / "prefs.js", kMaxUserPrefsBytes + 1); // sparse
         },
         {.saved = 7 + 3 + 1, .failed = 1},
         {"passed over: ", "prefs.js: prefs.js could not be read (larger than 256 MiB): the address books it "
                           "registers under other than their usual names are not known"},
         {"prefs.js: prefs.js could not be read (larger than 256 MiB)"},
         {"Personal Address Book"}},
        {"Mork cells that refer to no dictionary entry cost what they held: a field of a card or a member of "
         "a list is a repair of it, a card of nothing else is lost, a bookkeeping value costs nothing",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             MakeThunderbirdProfile(r.in);
             // The dictionary holds A0 to A3, so every ^F reference is unresolved. Ann loses only
             // LastModifiedDate, a bookkeeping value that costs nothing. Bo loses PrimaryEmail, a
             // repair. Card 3 had only its name, so it is lost. Team is whole, while Other loses
             // Address2, a repair. That gives 7 + Ann + Team saved, two repaired, one failed.
             WriteFile(r.in / "history.mab",
                       "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
                       "< <(a=c)>(80=ns:addrbk:db:row:scope:card:all)(81=ns:addrbk:db:row:scope:list:all)\n"
                       "  (83=DisplayName)(84=PrimaryEmail)(85=LastModifiedDate)(88=ListName)(89=Address1)\n"
                       "  (8A=Address2)(8C=ns:addrbk:db:table:kind:pab)>\n"
                       "<(A0=Ann)(A1=ann@example.org)(A2=Bo)(A3=Team)>\n"
                       "{1:^80 {(k^8C:c)(s=9)}\n"
                       "  [1(^83^A0)(^84^A1)(^85^F0)]\n"
                       "  [2(^83^A2)(^84^F1)]\n"
                       "  [3(^83^F2)]\n"
                       "  [1:^81(^88^A3)(^89=1)(^8A=2)]\n"
                       "  [2:^81(^88=Other)(^89=1)(^8A^F3)]}\n");
         },
         {.saved = 7 + 1 + 1, .repaired = 2, .failed = 1},
         {"contact \"Bo\"",
          "UnresolvedReference at byte 350: 1 cell (PrimaryEmail) refers to dictionary "
          "entries the book does not have; their values are left empty on the card",
          "distribution list \"Other\"", "1 cell (Address2) refers to dictionary entries",
          "address book \"history\" (", "UnresolvedReference at byte 372: 1 card holds only values"},
         {"1 cells of columns that no card or list keeps refer to dictionary entries"},
         {"history"},
         {"Ann", "Team"}},
        {"address book with a damaged page: its other cards read one by one, the lost ones counted",
         Source::Thunderbird,
         [](ReaderRun& r)
         {
             MakeThunderbirdProfile(r.in);
             // 400 cards, so the damaged middle page holds a few of them while the rest of the
             // table stays readable.
             MakeLargeSqliteBook(r.in / "abook.sqlite", 400);
             DamageTablePage(r.in / "abook.sqlite", "properties");
         },
         {.saved = -1},
         {"address book \"Personal Address Book\"",
          "DatabaseError at byte 0: reading table properties stopped",
          "read again card by card: ", " of its 400 cards could not be read (card-"},
         {},
         {"Personal Address Book"},
         {"Person 0", "Person 399"},
         [](const ReaderRun& r)
         {
             // The lost count is known only after the save, so it is read from the one failed
             // line. Every other total is checked against it.
             const SaveOutcome& outcome = r.state.m_outcome.m_saveOutcome;
             const std::vector<std::string> failed = outcome.Lines(ItemFate::Failed);
             ASSERT_EQ(failed.size(), 1u);
             // The number follows "card by card: ". stoll reads its digits and stops at the space
             // before "of its 400".
             const size_t at = failed[0].find("card by card: ") + std::string("card by card: ").size();
             const int64_t lost = std::stoll(failed[0].substr(at));
             EXPECT_GT(lost, 0);
             EXPECT_LT(lost, 40) << "one page holds a few cards, not the rest of the book";
             EXPECT_EQ(outcome.nFailed, lost);
             // The profile's 7 items plus every card that could still be read.
             EXPECT_EQ(outcome.nSaved, 7 + 400 - lost);
         }},
    };
}

TEST(ReaderLossesTest, EverySkipIsNamedAndEveryLossCounted)
{
    // Each case gets a fresh ReaderRun, so its temporary folder, settings files, stores and locks
    // end with that case.
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        ReaderRun run;
        c.make(run);
        // make has already locked its paths. If file modes do not hold for this process, a locked
        // path would read normally and the expected losses could not appear, so the case is failed
        // and skipped. Cases that lock nothing run either way.
        FileModesApply modes;
        if (!run.locked.empty() && !modes.Applied())
        {
            ADD_FAILURE() << "file modes cannot be made to count for this process";
            continue;
        }
        run.Scan(c.source);
        std::vector<std::string> nodes;
        // The node names are gathered right after the scan, before the save.
        NodeNames(run.frame.tree, run.state.m_scan.m_hScanRootItem, nodes);
        for (const std::string& node : c.tree)
            EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end()) << "no node " << node;
        // Checking the root selects every node the scan added. The save writes a new PST, whose
        // output folder must exist before the job runs.
        run.frame.tree.SetCheck(run.state.m_scan.m_hScanRootItem, CheckState::Checked);
        run.state.m_output.m_nOutputType = kOutputPst;
        run.state.m_output.m_bNewPst = 1;
        run.state.m_output.m_strOutputFolder = (run.dir / "out").string();
        fs::create_directories(run.dir / "out");
        // An ASSERT here ends the whole test, not just this case.
        ASSERT_TRUE(RunClientSaveJob(run.state, run.frame));

        const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
        std::string lines;
        // The outcome is rendered exactly as the log gets it, so the named parts are matched
        // against that same text. The trace prints it with any failure that follows.
        for (const SaveOutcomeLine& line : outcome.arrLines)
            lines += SaveOutcomeLogLine(line) + "\n";
        SCOPED_TRACE(lines);
        EXPECT_TRUE(outcome.IsConsistent());
        EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
        // A negative saved leaves the counts to the case's check.
        if (c.expected.saved >= 0)
        {
            EXPECT_EQ(outcome.nSaved, c.expected.saved);
            EXPECT_EQ(outcome.nRepaired, c.expected.repaired);
            EXPECT_EQ(outcome.nFailed, c.expected.failed);
            EXPECT_EQ(outcome.nUnsupported, c.expected.unsupported);
        }
        for (const std::string& part : c.named)
            EXPECT_NE(lines.find(part), std::string::npos) << part;
        // Each part must appear in at least one log line, whether the scan or the save wrote it.
        for (const std::string& part : c.log)
            EXPECT_TRUE(std::any_of(run.frame.log.begin(), run.frame.log.end(),
                                    [&](const std::string& line)
                                    { return line.find(part) != std::string::npos; }))
                << part;
        // The outcome's lines reach the log as they stand.
        for (const SaveOutcomeLine& line : outcome.arrLines)
            EXPECT_NE(std::find(run.frame.log.begin(), run.frame.log.end(), SaveOutcomeLogLine(line)),
                      run.frame.log.end())
                << line.strText;
        if (!c.items.empty())
        {
            // An ASSERT here also ends the whole test. A case that lists items needs the PST to
            // have been written.
            ASSERT_TRUE(run.stores.stores.count("Outlook.pst"));
            std::vector<std::string> subjects;
            AllSubjects(run.stores.stores.at("Outlook.pst")->Root(), subjects);
            for (const std::string& subject : c.items)
                EXPECT_NE(std::find(subjects.begin(), subjects.end(), subject), subjects.end()) << subject;
        }
        // Runs after the common checks and may rely on the save having finished.
        if (c.check)
            c.check(run);
    }
}

} // namespace
} // namespace velquin::test::save
