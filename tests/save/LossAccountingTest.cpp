// Every way a save can lose, cut or repair something, driven through a real save: each ends counted in
// the outcome (saved, saved with repairs, failed, not supported, filtered), said by the completion
// dialog's text, and written to the conversion log, with nothing outside the output folder changed; a
// save that lost anything is never "successful".
#include "SaveTestFrame.h"
#include "output/SaveCompletion.h"
#include "platform/SettingsStore.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <new>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// One save's world: a folder tree under a root, the mailboxes in dir, in-memory stores.
struct LossRun
{
    // Each case builds a fresh world. The settings files, the output folder and the mailboxes all
    // live under the run's temporary directory, and the root tree item is recorded as the scan
    // root that every case hangs its folders under.
    LossRun()
    {
        // The settings store is pointed at files inside the temporary directory for this run only.
        // The destructor sets empty paths again, so the next case does not inherit this run's
        // files.
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        // Thunderbird is the default client. The MBX case switches to PocoMail in its own setUp,
        // after this constructor has run.
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_output.m_strOutputFolder = (dir / "out").string();
        // The output folder exists before the save starts. The snapshot comparison in the test
        // excludes "out", so anything written there is allowed.
        fs::create_directories(dir / "out");
        // The root is added under parent 0 with an empty path. That one handle is both the scan
        // root and the parent that Mailbox and the cases' setUp add children to.
        root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    }
    // Resets the settings store to empty paths so later tests do not read or write this run's
    // temporary files.
    ~LossRun() { SettingsStore::Instance().SetFiles({}, {}); }

    // A mail folder of the given mbox bytes.
    void Mailbox(const std::string& name, const std::string& bytes)
    {
        // The mbox bytes are written first, so the tree node added next points at a file that
        // already exists. The name is both the file name in dir and the node's label.
        WriteFile(dir / name, bytes);
        frame.Add(root, name, (dir / name).string());
    }

    // The members are built in the order declared, so dir, state and frame all exist before the
    // constructor body uses them.
    TempDir dir;
    ConversionState state;
    RecordingFrame frame;
    StoreRecorder stores;
    // The opener is declared after stores because its initializer reads stores.
    ScopedOpener opener{stores.Opener()};
    TreeItem root = 0;
};

// Joins one MboxMessage per subject, in the order given. An empty list gives an empty mailbox.
std::string Mails(std::initializer_list<const char*> subjects)
{
    std::string mbox;
    for (const char* subject : subjects)
        mbox += MboxMessage("a@example.org", subject);
    return mbox;
}

// A message holding a message holding a message... depth levels down.
std::string NestedMessage(int depth)
{
    // The innermost message carries the highest level number. With depth 2, "level 2" is wrapped
    // by "level 1" and then by "level 0", each wrapper as message/rfc822. The outer subject is
    // therefore "level 0", which is what the nesting case expects in the Inbox.
    std::string inner = "From: x@example.org\nSubject: level " + std::to_string(depth) + "\n\ninnermost\n";
    // Counts down so each pass wraps the message built so far. Depth 20 gives 20 wrappers around
    // the innermost message.
    for (int level = depth - 1; level >= 0; --level)
        inner = "From: x@example.org\nSubject: level " + std::to_string(level) +
                "\nMIME-Version: 1.0\nContent-Type: message/rfc822\n\n" + inner;
    // Only the outermost message gets the From_ line and the trailing blank line that ends it in
    // the mbox.
    return "From a@example.org Mon Mar  4 10:00:00 2024\n" + inner + "\n";
}

// A multipart message of parts leaf parts.
std::string ManyPartsMessage(int parts)
{
    // Every part uses the boundary "p". With parts of 10002 the message exceeds the 10,000-part
    // limit named in the expected log.
    std::string m = "From a@example.org Mon Mar  4 10:00:00 2024\nFrom: a@example.org\nSubject: many parts\n"
                    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"p\"\n\n";
    for (int i = 0; i < parts; ++i)
        m += "--p\nContent-Type: text/plain\n\npart " + std::to_string(i) + "\n";
    // The closing delimiter "--p--" ends the multipart, followed by the blank line that ends the
    // mbox entry.
    return m + "--p--\n\n";
}

std::string WithCrLineEnds(std::string text)
{
    // Every LF becomes a lone CR, giving CR-only line ends with no CRLF pairs.
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

// Holds the expected values of the outcome's five counters. Designated initializers in the cases
// leave the unnamed counters at zero.
struct Counts
{
    int64_t saved = 0, repaired = 0, failed = 0, unsupported = 0, filtered = 0;
};

struct Case
{
    const char* name;
    // One of the kOutput constants; it is stored into m_nOutputType before setUp runs.
    int output;
    std::function<void(LossRun&)> setUp;
    std::function<void(CSavetoAll&)> prepare; // replaces operations; empty: the program's own
    Counts expected;
    // The expected bEndedOnError; only the disk-full PST case sets it.
    bool endedOnError;
    std::vector<std::string> dialog;            // texts the completion dialog says
    std::vector<std::string> notInDialog;       // texts it must not say
    std::vector<std::string> log;               // texts of conversion log lines, each in some line
    std::vector<std::string> inboxInStore = {}; // subjects the store's Inbox must hold (PST only)
};

// The dialog fragments are matched with find, so each only has to appear somewhere in the message.
const char* const kSuccess = "saved successfully";
const char* const kUnsupported = "Items of a kind not supported (listed in the log report): ";
const char* const kRepaired = "Items saved with repairs (listed in the log report): ";
const char* const kFailed = "Items not saved (listed in the log report): ";

std::vector<Case> Cases()
{
    // Builds a prepare callback that forces a single writer thread and replaces the import. The
    // new import throws the given exception for the one matching subject and imports the others
    // headers-only, so only that mail should be lost.
    const auto importThrowingOn = [](const std::string& subject, auto exception)
    {
        return [subject, exception](CSavetoAll& saver)
        {
            saver.SetWriterThreads(1); // the walking thread's own road
            saver.Operations().import = [subject, exception](const std::string& message)
            {
                // The headers-only import runs before the subject test because the subject is read
                // from the imported item.
                MapiMessage item = ImportHeadersOnly(message);
                // The exception is captured by value and rethrown as a copy on each match. It can
                // be a std::bad_alloc or a std::runtime_error.
                if (item.Subject() == subject)
                    throw exception;
                return item;
            };
        };
    };
    return {
        {"address book ticked into an EML save: counted as not supported, with the reason",
         kOutputEml,
         [](LossRun& r)
         {
             r.Mailbox("Inbox", Mails({"one"}));
             // The book file is never written here. For an EML save the expected count is one
             // unsupported item, with the reason that EML holds mail only.
             r.frame.Add(r.root, "Personal Address Book", (r.dir / "abook.sqlite").string(), kFolderContacts);
         },
         {},
         {.saved = 1, .unsupported = 1},
         false,
         {"Items saved: 1", kUnsupported + std::string("1")},
         {kSuccess},
         {"Not saved (not supported): address book \"Personal Address Book\"",
          "EML files hold mail only; address books are saved into a PST or as MSG files"}},
        {"address book that cannot be read, ticked into a PST: counted as failed with its reason, no empty "
         "folder",
         kOutputPst,
         [](LossRun& r)
         {
             r.Mailbox("Inbox", Mails({"one"}));
             // The same missing book in a PST save is read, so it fails with the "not read" line.
             // The inbox check also confirms that no empty contacts folder is left in its place.
             r.frame.Add(r.root, "Personal Address Book", (r.dir / "abook.sqlite").string(), kFolderContacts);
         },
         {},
         {.saved = 1, .failed = 1},
         false,
         {"Items saved: 1", kFailed + std::string("1")},
         {kSuccess},
         {"Not saved: address book \"Personal Address Book\"", "not read: the book is missing or no file"},
         {"one"}},
        {"calendar and task list ticked in a file save",
         kOutputEml,
         [](LossRun& r)
         {
             r.Mailbox("Inbox", Mails({"one"}));
             // Both nodes name a local.sqlite that is never written. Each counts as one
             // unsupported item, giving two in total.
             r.frame.Add(r.root, "Home", (r.dir / "local.sqlite").string(), kFolderCalendar);
             r.frame.Add(r.root, "To Do", (r.dir / "local.sqlite").string(), kFolderTasks);
         },
         {},
         {.saved = 1, .unsupported = 2},
         false,
         {kUnsupported + std::string("2")},
         {kSuccess},
         {"calendar \"Home\"", "task list \"To Do\"",
          "EML files hold mail only; calendars are saved into a PST or as MSG files",
          "EML files hold mail only; task lists are saved into a PST or as MSG files"}},
        {"message nested deeper than the importer goes: saved with the cut named",
         kOutputPst,
         [](LossRun& r) { r.Mailbox("Inbox", NestedMessage(20)); },
         {},
         {.repaired = 1},
         false,
         {kSuccess, kRepaired + std::string("1"), "Items saved: 0"},
         {},
         {"Saved with repairs: ", "nesting-cut"},
         {"level 0"}},
        {"message of more than 10,000 parts: saved with the cut named",
         kOutputHtml,
         [](LossRun& r) { r.Mailbox("Inbox", ManyPartsMessage(10002)); },
         {},
         {.repaired = 1},
         false,
         {kRepaired + std::string("1")},
         {},
         {"part-limit: more than 10000 MIME parts"}},
        {"unknown charset: saved with the fallback named",
         kOutputPst,
         [](LossRun& r)
         {
             // The second message declares an unknown charset over Latin-1 bytes. It still reaches
             // the Inbox, counted as repaired, while "plain" counts as saved.
             r.Mailbox("Inbox", Mails({"plain"}) +
                                    "From a@example.org Mon Mar  4 10:00:00 2024\nFrom: a@example.org\n"
                                    "Subject: odd\nMIME-Version: 1.0\n"
                                    "Content-Type: text/plain; charset=x-unknown-cs\n\nCaf\xE9 cr\xE8me\n\n");
         },
         {},
         {.saved = 1, .repaired = 1},
         false,
         {kSuccess, "Items saved: 1", kRepaired + std::string("1")},
         {},
         {"\"odd\": charset-fallback: charset \"x-unknown-cs\""},
         {"plain", "odd"}},
        {"NUL characters in a header and a body: the text after them kept, the replacement named",
         kOutputPst,
         [](LossRun& r)
         {
             using namespace std::string_literals;
             // The s suffix makes a std::string that keeps the embedded NUL bytes. Without it the
             // literal would end at the first NUL and the test would lose everything after it.
             r.Mailbox("Inbox", "From a@example.org Mon Mar  4 10:00:00 2024\nFrom: a@example.org\n"
                                "Subject: Report \0after\n\nbody \0after\n\n"s);
         },
         {},
         {.repaired = 1},
         false,
         {kSuccess, kRepaired + std::string("1")},
         {},
         {"nul-replaced: 1 NUL bytes in headers became U+FFFD",
          "nul-replaced: 1 NUL characters of a text body"},
         {"Report \xEF\xBF\xBD"
          "after"}},
        {"MIME parts nested deeper than the parser follows: read on below, saved as it was",
         kOutputPst,
         [](LossRun& r) { r.Mailbox("Inbox", NestedMultipartMessage(1100, "deep body")); },
         {},
         {.saved = 1},
         false,
         {kSuccess, "Items saved: 1"},
         {kRepaired},
         {},
         {"Deep"}},
        {"MIME parts nested deeper than any re-read: the rest kept as an attached message, named",
         kOutputMsg,
         [](LossRun& r) { r.Mailbox("Inbox", NestedMultipartMessage(5000, "deep body")); },
         {},
         {.repaired = 1},
         false,
         {kSuccess, kRepaired + std::string("1")},
         {},
         {"nesting-cut: MIME parts nested more than 4096 levels deep were kept as an attached message"}},
        {"multipart whose boundary never occurs: kept as text, named",
         kOutputRtf,
         [](LossRun& r) { r.Mailbox("Inbox", NestedMultipartMessage(0, "all of it")); },
         {},
         {.repaired = 1},
         false,
         {kSuccess, kRepaired + std::string("1")},
         {},
         {"multipart-unsplit: a multipart/alternative whose boundary never occurs was kept as text"}},
        {"From_ line the cut refuses joins the message before it, named",
         kOutputPst,
         [](LossRun& r)
         {
             // The second separator carries an ISO date, which the expected log says is not a
             // From_ line's sender and date. Its text joins "first", so the Inbox holds "first"
             // alone.
             r.Mailbox("Inbox", Mails({"first"}) +
                                    "From bob@example.org 2024-03-05 10:00\nFrom: bob@example.org\n"
                                    "Subject: second\n\nhidden\n\n");
         },
         {},
         {.repaired = 1},
         false,
         {kRepaired + std::string("1")},
         {},
         {"from-line-joined: the line \"From bob@example.org 2024-03-05 10:00\" at offset",
          "its sender and date are not those of a From_ line"},
         {"first"}},
        // Python's mailbox sees three messages (first, empty, third): the empty one must neither take the
        // third into its body nor vanish.
        {"empty message between two separators: saved empty and named, the next keeps its header",
         kOutputPst,
         [](LossRun& r)
         { r.Mailbox("Inbox", Mails({"first"}) + "From - Mon Mar  4 10:00:00 2024\n\n" + Mails({"third"})); },
         {},
         {.saved = 2, .repaired = 1},
         false,
         {kRepaired + std::string("1"), "Items saved: 2"},
         {},
         {"empty-message: the message holds no header and no body; saved as an empty item"},
         {"first", "", "third"}},
        {"separator right after another: an empty message of its own",
         kOutputPst,
         [](LossRun& r) { r.Mailbox("Inbox", "From - \n" + Mails({"only"})); },
         {},
         {.saved = 1, .repaired = 1},
         false,
         {kRepaired + std::string("1")},
         {},
         {"at offset 0 (8 bytes)", "empty-message"},
         {"", "only"}},
        {"message file of no bytes in an MBX folder: saved empty and named",
         kOutputPst,
         [](LossRun& r)
         {
             // For PocoMail the folder's messages come from m_lstFolderEmlFiles, keyed by the
             // folder path, and not from an mbox file.
             r.state.m_selection.m_nChosenClient = kClientPocoMail;
             // Cuts the mbox From_ line off, so 1.eml starts at its headers. 2.eml is written with
             // no bytes at all.
             WriteFile(r.dir / "Saved" / "1.eml", Mails({"one"}).substr(Mails({"one"}).find('\n') + 1));
             WriteFile(r.dir / "Saved" / "2.eml", "");
             const std::string folder = (r.dir / "Saved").string();
             // Both files are registered under the same folder key, in the order the Inbox is
             // expected to hold them: "one", then the empty item.
             r.state.m_scan.m_lstFolderEmlFiles.AddKeyedValue(folder, (r.dir / "Saved" / "1.eml").string());
             r.state.m_scan.m_lstFolderEmlFiles.AddKeyedValue(folder, (r.dir / "Saved" / "2.eml").string());
             // The node's path is the folder itself, matching the key used above.
             r.frame.Add(r.root, "Inbox", folder);
         },
         {},
         {.saved = 1, .repaired = 1},
         false,
         {kRepaired + std::string("1")},
         {},
         {"2.eml at offset 0 (0 bytes)", "empty-message"},
         {"one", ""}},
        {"mailbox with carriage-return line ends is read whole",
         kOutputPst,
         [](LossRun& r) {
             // The two messages use CR-only line ends and must still split into two items.
             r.Mailbox("Inbox", WithCrLineEnds(Mails({"mac one", "mac two"})));
         },
         {},
         {.saved = 2},
         false,
         {kSuccess, "Items saved: 2"},
         {},
         {},
         {"mac one", "mac two"}},
        {"mailbox without any message start",
         kOutputPst,
         [](LossRun& r) { r.Mailbox("Inbox", "Subject: loose\n\nno From_ line anywhere\n"); },
         {},
         {.failed = 1},
         false,
         {"No item was saved.", kFailed + std::string("1")},
         {kSuccess},
         {"Not saved: no message: ", "nothing of it was saved"}},
        {"mailbox that cannot be opened",
         kOutputPst,
         [](LossRun& r) { r.frame.Add(r.root, "Gone", (r.dir / "gone").string()); },
         {},
         {.failed = 1},
         false,
         {kFailed + std::string("1")},
         {kSuccess},
         {"Not saved: open failed: ", "gone: mailbox could not be opened (No such file or directory)"}},
        {"mailbox that cannot be read (EIO at offset 0)",
         kOutputPst,
         [](LossRun& r) { r.frame.Add(r.root, "Unreadable", "/proc/self/mem"); },
         {},
         {.failed = 1},
         false,
         {"No item was saved.", kFailed + std::string("1")},
         {kSuccess},
         {"Not saved: read failed: /proc/self/mem at offset 0 (Input/output error): the rest of the mailbox "
          "was not saved"}},
        {"PST that cannot be completed (disk full): what it held is lost",
         kOutputPst,
         [](LossRun& r)
         {
             // Making the log-off of Outlook.pst fail means both mails already written are lost.
             // That gives failed 2, saved 0 and a save that ended on error.
             r.Mailbox("Inbox", Mails({"one", "two"}));
             r.stores.failingLogOff = {"Outlook.pst"};
         },
         [](CSavetoAll& saver) { saver.Operations().import = ImportHeadersOnly; },
         {.failed = 2},
         true,
         {"No item was saved.", "Items saved: 0", kFailed + std::string("2"),
          "The save ended early: the PST ", "No space left on device"},
         {kSuccess, "Items saved: 2"},
         {"Not saved: 2 items written into the PST ", "Save ended: the PST "}},
        {"a mail that runs out of memory is that mail lost, not the save",
         kOutputPst,
         [](LossRun& r) {
             // The middle mail throws std::bad_alloc on import. The mails before and after it must
             // still reach the Inbox.
             r.Mailbox("Inbox", Mails({"small", "huge", "after"}));
         },
         importThrowingOn("huge", std::bad_alloc()),
         {.saved = 2, .failed = 1},
         false,
         {"Items saved: 2", kFailed + std::string("1")},
         {kSuccess},
         {"not enough memory for this mail"},
         {"small", "after"}},
        {"an exception on the walking thread of a file save is that mail lost",
         kOutputEml,
         [](LossRun& r) {
             // The same per-mail loss holds for a file save, with a runtime error on the walking
             // thread.
             r.Mailbox("Inbox", Mails({"small", "bad", "after"}));
         },
         importThrowingOn("bad", std::runtime_error("broken parser")),
         {.saved = 2, .failed = 1},
         false,
         {kFailed + std::string("1")},
         {kSuccess},
         {"the message could not be handled: broken parser"}},
        {"filtered mail is counted apart and the save is complete",
         kOutputPst,
         [](LossRun& r) {
             // "skip" is left out by the filter and counted apart. The save is still complete and
             // says success.
             r.Mailbox("Inbox", Mails({"keep", "skip"}));
         },
         [](CSavetoAll& saver)
         {
             saver.Operations().import = ImportHeadersOnly;
             // The predicate sees the raw message text and matches on its Subject header line.
             saver.Operations().filteredOut = [](const std::string& message)
             { return message.find("Subject: skip") != std::string::npos; };
         },
         {.saved = 1, .filtered = 1},
         false,
         {kSuccess, "Items saved: 1", "Items left out by the filter: 1"},
         {},
         {},
         {"keep"}},
    };
}

// Runs every case through a real client save and checks four things against the case: the
// counters, the dialog text, the log lines and the store contents.
TEST(LossAccountingTest, EveryLossIsCountedShownAndLogged)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // A fresh LossRun per case keeps settings, stores and temporary files from carrying over.
        LossRun run;
        run.state.m_output.m_nOutputType = c.output;
        // New-PST is set for every case, file outputs included.
        run.state.m_output.m_bNewPst = 1;
        c.setUp(run);
        // The root is checked only after setUp has added the folders beneath it.
        run.frame.tree.SetCheck(run.root, CheckState::Checked);

        // Takes the snapshot of everything in the temporary directory outside "out" before the
        // save, so the two can be compared after it.
        const auto outsideBefore = Snapshot(run.dir.Path(), "out");
        ASSERT_TRUE(RunClientSaveJob(run.state, run.frame, c.prepare));
        EXPECT_EQ(Snapshot(run.dir.Path(), "out"), outsideBefore)
            << "something outside the output folder changed";

        const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
        // The outcome must be internally consistent before its separate counters are compared.
        EXPECT_TRUE(outcome.IsConsistent());
        EXPECT_EQ(outcome.nSaved, c.expected.saved);
        EXPECT_EQ(outcome.nRepaired, c.expected.repaired);
        EXPECT_EQ(outcome.nFailed, c.expected.failed);
        EXPECT_EQ(outcome.nUnsupported, c.expected.unsupported);
        EXPECT_EQ(outcome.nFiltered, c.expected.filtered);
        EXPECT_EQ(outcome.bEndedOnError, c.endedOnError) << outcome.strError;
        // Repairs and filtered items do not stop a save from being complete. The filter case, with
        // filtered 1, still expects Complete.
        EXPECT_EQ(outcome.Complete(),
                  c.expected.failed == 0 && c.expected.unsupported == 0 && !c.endedOnError);

        const SaveCompletionText text = DescribeSaveCompletion(run.state);
        // A warning is expected when the save is incomplete or when Written is zero.
        EXPECT_EQ(text.bWarning, !outcome.Complete() || outcome.Written() == 0);
        // Only repaired, failed or unsupported items make the list show; filtered items alone do
        // not.
        EXPECT_EQ(text.bShowList, c.expected.repaired + c.expected.failed + c.expected.unsupported > 0);
        for (const std::string& part : c.dialog)
            EXPECT_NE(text.strMessage.find(part), std::string::npos) << part << " in\n" << text.strMessage;
        for (const std::string& part : c.notInDialog)
            EXPECT_EQ(text.strMessage.find(part), std::string::npos) << part << " in\n" << text.strMessage;

        // Every line of the outcome reaches the log, each once, and the expected words are there.
        EXPECT_EQ(run.frame.log.size(), outcome.arrLines.size() + (outcome.bEndedOnError ? 1 : 0));
        // Each expected fragment has to appear in some log line, not in a given one.
        for (const std::string& part : c.log)
            EXPECT_TRUE(std::any_of(run.frame.log.begin(), run.frame.log.end(),
                                    [&](const std::string& line)
                                    { return line.find(part) != std::string::npos; }))
                << part << " in\n"
                << ::testing::PrintToString(run.frame.log);

        // The store is checked only for cases that list the Inbox's subjects, which are PST cases.
        if (!c.inboxInStore.empty())
        {
            ASSERT_TRUE(run.stores.stores.count("Outlook.pst"));
            const MemoryMessageFolder& root = run.stores.stores.at("Outlook.pst")->Root();
            // The subjects are compared in order, including the empty subjects the empty-message
            // cases must save.
            EXPECT_EQ(Subjects(FindFolder(root, "Inbox")), c.inboxInStore);
            // No contact, appointment or task folder may exist, because a folder left standing for
            // a lost source would hide the loss.
            for (const auto& folder : root.Subfolders())
                for (const char* kind : {"IPF.Contact", "IPF.Appointment", "IPF.Task"})
                    EXPECT_NE(folder->ContainerClass(), kind) << "no empty folder stands for a lost one";
        }
    }
}

// An address book ticked into a save of documents is counted by its items, not as one: a book of 512
// cards and a list is 513 items left out, in the dialog and in View List's row, and the row says why in
// words true of every output kind (a PST holds them as well as MSG files do). Every file kind but MSG
// leaves the book's lists out with its cards.
TEST(LossAccountingTest, ABookLeftOutOfADocumentSaveCountsItsItems)
{
    // PDF and EML are both document saves, and both must leave the book out by its items.
    for (const auto& [output, kind] : {std::pair{kOutputPdf, "PDF"}, std::pair{kOutputEml, "EML"}})
    {
        SCOPED_TRACE(kind);
        LossRun run;
        run.state.m_output.m_nOutputType = output;
        run.state.m_output.m_bNewPst = 1;
        run.Mailbox("Inbox", Mails({"one"}));
        std::vector<std::pair<std::string, std::string>> cards;
        // 512 vCard 4.0 cards, each with its own name and address.
        for (int i = 1; i <= 512; ++i)
            cards.emplace_back("c" + std::to_string(i),
                               "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Person " + std::to_string(i) +
                                   "\r\nEMAIL:p" + std::to_string(i) + "@example.org\r\nEND:VCARD\r\n");
        // The single list row makes 513 items: 512 cards plus 1 list.
        test::MakeSqliteBook(run.dir / "abook.sqlite", cards,
                             "INSERT INTO lists VALUES ('l1', 1, 'Team', '', '');");
        run.frame.Add(run.root, "Personal Address Book", (run.dir / "abook.sqlite").string(),
                      kFolderContacts);
        run.frame.tree.SetCheck(run.root, CheckState::Checked);
        // No prepare callback is passed, so the program's own operations run.
        ASSERT_TRUE(RunClientSaveJob(run.state, run.frame));
        const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
        // Only the one Inbox mail is written.
        EXPECT_EQ(outcome.Written(), 1);
        EXPECT_EQ(outcome.nUnsupported, 513);
        // The whole book is a single line that counts 513, not 513 separate lines.
        ASSERT_EQ(outcome.arrLines.size(), 1u);
        EXPECT_EQ(SaveListCell(outcome, 0, SaveListColumn::Items), "513");
        EXPECT_EQ(SaveListCell(outcome, 0, SaveListColumn::Result), "Not supported");
        const std::string row = SaveListCell(outcome, 0, SaveListColumn::Text);
        EXPECT_NE(row.find("513 items: " + std::string(kind) +
                           " files hold mail only; address books are saved into a PST or as MSG files"),
                  std::string::npos)
            << row;
        const std::string said = DescribeSaveCompletion(run.state).strMessage;
        EXPECT_NE(said.find(kUnsupported + std::string("513")), std::string::npos) << said;
        // No output folder is made for the book that was left out.
        EXPECT_FALSE(fs::exists(run.dir / "out" / "Personal Address Book"));
    }
}

// The log gets every line however many there are: a save that lost thousands of mails lists each one.
TEST(LossAccountingTest, TheLogIsNotCut)
{
    // Every one of 1500 mails fails on import, and each must reach the log.
    LossRun run;
    run.state.m_output.m_nOutputType = kOutputPst;
    run.state.m_output.m_bNewPst = 1;
    std::string mbox;
    for (int i = 0; i < 1500; ++i)
        mbox += MboxMessage("a@example.org", "m" + std::to_string(i));
    run.Mailbox("Inbox", mbox);
    run.frame.tree.SetCheck(run.root, CheckState::Checked);
    ASSERT_TRUE(RunClientSaveJob(run.state, run.frame,
                                 [](CSavetoAll& saver)
                                 {
                                     // The explicit MapiMessage return type lets a lambda that
                                     // only throws fit the import signature.
                                     saver.Operations().import = [](const std::string&) -> MapiMessage {
                                         throw CRdoError(CRdoError::Code::ImportFailed, "Import", "bad MIME");
                                     };
                                 }));
    EXPECT_EQ(run.state.m_outcome.m_saveOutcome.nFailed, 1500);
    // Exactly one log line per failed mail, with no end-on-error line since the save itself did
    // not end early.
    ASSERT_EQ(run.frame.log.size(), 1500u);
    // The final line is still a mail's own line, carrying the import error's text.
    EXPECT_NE(run.frame.log.back().find("bad MIME"), std::string::npos);
}

} // namespace
} // namespace velquin::test::save
