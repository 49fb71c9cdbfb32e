// Every message of the input is saved or named, on every client's road. Each row makes a small input
// with one fault (a message or mailbox too short for the old size rule, a file or folder that cannot be
// read or lies past the path-length limit, a file that is no mail, a pipe, mail in UTF-16, a scan that
// ends on an error, a mailbox changed between the scan and the save: replaced by a pipe or a link, cut
// short, its folder renamed), scans it through the program's own worker as the start dialog
// does, saves it through the worker with the program's own writers, and checks the counts, the outcome's
// lines (what the completion dialog's View List shows) and the log, and reads the output back with a
// reader that is not ours (Python's email package for EML files, pffexport for a PST).
//
// Beside each row's own expectations, every row checks the promise of the save on its road: each message
// of the input is read back from the output, or a failure line of the outcome names its file; and the
// completion dialog says "saved successfully" only when every message was read back.
#include "SaveTestFrame.h"
#include "frame/FolderInsertion.h"
#include "output/SaveCensus.h"
#include "output/SaveCompletion.h"
#include "platform/InputFolder.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "pst/PstReadBack.h"
#include "scan/CDetectFileThread.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/Corpus.h"
#include "support/FileModesApply.h"
#include "support/LongPaths.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* kCanary = "CANARY-OUTSIDE-7B2F";
constexpr const char* kDate = "Mon, 04 Mar 2024 10:00:00 +0000";

// One message in mbox form (a From_ line first).
std::string Mbox(const std::string& subject)
{
    return FixtureMessage("ann@example.org", subject, kDate, "Body of " + subject);
}

// One message as a file of its own (no From_ line).
std::string Message(const std::string& subject)
{
    const std::string mbox = Mbox(subject);
    return mbox.substr(mbox.find('\n') + 1);
}

// A message of 80 bytes or less, as a client writes a short note: no Date, a body of one word.
std::string TinyMessage(const std::string& subject)
{
    return "From: foo\nSubject: " + subject + "\n\nHello\n";
}

// The shared corpus's mailbox that starts with a UTF-8 byte order mark before its first From_ line; its
// bodies hold unescaped "From Russia with love" lines that start no message. Without the shared corpus
// (a checkout on its own) missing is set and the row is left out, as the corpus tests skip.
std::string BomMailbox(bool& missing)
{
    const std::filesystem::path path = CorpusFolder() / "mimekit/mbox/unmunged.mbox.txt";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
    {
        missing = true;
        return {};
    }
    const std::string text = ReadFileText(path);
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF"
                                 "From "))
        << "the corpus mailbox is not the one expected";
    return text;
}
const char* const kBomFirst = "This is a test message with an unmunged From line";
const char* const kBomSecond = "Another test message with an unmunged From line";

std::string Emlx(const std::string& message)
{
    return std::to_string(message.size()) + "\n" + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
}

// text in UTF-16 (little-endian, with its byte order mark), as some tools on Windows write a mailbox.
std::string Utf16(const std::string& text)
{
    std::string wide = "\xFF\xFE";
    for (const char c : text)
        wide += std::string{c, '\0'};
    return wide;
}

// A message of the input: its subject and the file holding it, relative to the chosen folder.
struct Mail
{
    std::string subject;
    std::string file;
};

constexpr const char* kFault = "the window could not take it";

// The window's half of the scan: the scan root and the folders are made as the main window makes them. A
// fault can be set to throw where a scan or a load calls the window, as an allocation that fails there.
class ProgramFrame : public RecordingFrame
{
public:
    TreeItem AddScanRootItem() override { return InsertScanRoot(*state, tree); }
    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override
    {
        if (!failAtFolder.empty() && folder.strName == failAtFolder)
            throw std::runtime_error(kFault);
        return state->m_scan.m_hLastInsertedItem = InsertScannedFolder(*state, tree, folder);
    }
    void UpdateProgress() override
    {
        if (failAtProgress > 0 && --failAtProgress == 0)
            throw std::runtime_error(kFault);
    }
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override
    {
        if (failAtRow)
            throw std::runtime_error(kFault);
    }

    std::string failAtFolder; // the name of the folder whose insertion throws
    int failAtProgress = 0;   // the call of UpdateProgress that throws, from 1; 0: none
    bool failAtRow = false;   // every mail row throws
};

// One scan and save of the input in `in`, with files outside it that links may lead to.
struct InputRun
{
    InputRun()
    {
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        TempFolders::Instance().SetBase(dir / "tmp");
        fs::create_directories(dir / "tmp");
        fs::create_directories(in);
        frame.state = &state;
        WriteFixtureFile(outside / "canary.mbox", Mbox(kCanary));
        WriteFixtureFile(outside / "canary.eml", Message(kCanary));
        WriteFixtureFile(outside / "canary.emlx", Emlx(Message(kCanary)));
    }
    ~InputRun()
    {
        for (const fs::path& path : locked)
            ::chmod(path.c_str(), 0700);
        TempFolders::Instance().SetBase({});
        SettingsStore::Instance().SetFiles({}, {});
    }
    InputRun(const InputRun&) = delete;
    InputRun& operator=(const InputRun&) = delete;

    void Lock(const fs::path& path)
    {
        ::chmod(path.c_str(), 0);
        locked.push_back(path);
    }
    // Puts a pipe, or a link to the canary file, in the place of the file at path.
    void PipeInstead(const fs::path& path)
    {
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        pipes.push_back(path);
    }
    void LinkInstead(const fs::path& path, const std::string& canary)
    {
        fs::remove(path);
        fs::create_symlink(outside / canary, path);
    }
    // Cuts the file to half its size.
    static void CutInHalf(const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 2); }

    // Checks the chosen file as the start dialog does, then scans it or the chosen folder on the worker.
    void Scan(int client, const fs::path& chosen, bool fileChosen)
    {
        state.m_selection.m_nChosenClient = client;
        state.m_selection.m_strSelectedPath = chosen.string();
        state.m_selection.m_bFileChosen = fileChosen;
        if (fileChosen)
        {
            CDetectFileThread(state.m_selection).Run();
            if (state.m_selection.m_nValidMailbox == 0)
            {
                refused = true;
                return;
            }
        }
        CProgressThread scan(state, frame);
        scan.m_nMode = kModeScan;
        scan.Run();
    }

    // Shows the folder of that name as the window does when it is selected: its messages are listed.
    void List(const std::string& name)
    {
        for (TreeItem item : frame.tree.Walk(state.m_scan.m_hScanRootItem))
            if (const auto node = frame.tree.GetNode(item); node && node->text == name)
            {
                state.m_scan.m_pSelectedFolder = node->data;
                state.m_scan.m_hSelectedFolderItem = item;
                state.m_scan.m_nSelectedFolderKind = node->data.nKind;
                CProgressThread load(state, frame);
                load.m_nMode = kModeLoadFolder;
                load.Run();
                return;
            }
        ADD_FAILURE() << "no folder " << name << " to list";
    }

    // Saves every folder as kind into out/<kind> on the worker. False when the save had not ended after a
    // while: it waited on a pipe, which is then given a writer so that the save can end.
    bool Save(int kind, const fs::path& target)
    {
        fs::create_directories(target);
        frame.tree.SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kind;
        state.m_output.m_bNewPst = kind == kOutputPst;
        state.m_output.m_strOutputFolder = target.string();
        std::thread worker(
            [this]
            {
                CProgressThread save(state, frame);
                save.m_nMode = kModeSave;
                save.Run();
                done = true;
            });
        bool inTime = true;
        for (int tenth = 0; !done; ++tenth)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (tenth < 300 || done)
                continue;
            inTime = false;
            for (const fs::path& pipe : pipes)
                if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
        }
        worker.join();
        done = false;
        return inTime;
    }

    // What the save's census counts in the mail folders of the tree, as the save's walk names them.
    int64_t CountMail()
    {
        // Each mail node where the save reads it from: the chosen client's source.
        const std::unique_ptr<IMailSource> source =
            MakeMailSource(ClientSource(state.m_selection), state, frame);
        int64_t items = 0;
        for (TreeItem item : frame.tree.Walk(state.m_scan.m_hScanRootItem))
            if (const auto node = frame.tree.GetNode(item); node && item != state.m_scan.m_hScanRootItem &&
                                                            node->data.nKind == kFolderMail &&
                                                            !node->data.strName.empty())
                items += CountMailFolderItems(state, *source, node->data,
                                              state.m_selection.m_bFileChosen
                                                  ? fs::path(node->data.strName).filename().string()
                                                  : node->data.strName,
                                              nullptr);
        return items;
    }

    TempDir dir;
    fs::path in = dir / "in";
    fs::path outside = dir / "outside";
    std::vector<fs::path> locked;
    std::vector<fs::path> pipes;
    ConversionState state;
    ProgramFrame frame;
    bool refused = false; // the file check refused the chosen file
    std::atomic<bool> done{false};
    bool corpusMissing = false; // the row reads the shared corpus, which is not there
};

struct Counts
{
    int64_t written = 0;
    int64_t failed = 0;
};

struct Row
{
    const char* name;
    int client;
    std::function<void(InputRun&)> make;       // the input before the scan
    std::vector<Mail> mails;                   // every message of the input
    Counts expected;                           // of each save
    std::vector<std::string> named;            // each in some line of the outcome (IN/ stands for the input)
    std::vector<std::string> log = {};         // each in some line of the log
    std::function<void(InputRun&)> after = {}; // what changes between the scan and the save
    const char* listed = nullptr;              // a folder shown before the change
    const char* chosenFile = nullptr;          // chosen with Select File (relative to IN), not the folder
    std::vector<int> kinds = {kOutputEml};
    // The messages that a change took away were never counted (their folder was not shown): their loss
    // is named by the mailbox, not counted one by one.
    bool lossCounted = true;
    // Where the scan fails, set on the window before the scan and taken back after it.
    std::function<void(ProgramFrame&)> fault = {};
};

std::vector<Row> Rows()
{
    const auto twenty = []
    {
        std::string mbox;
        for (int i = 1; i <= 20; ++i)
            mbox += Mbox("Cut " + std::to_string(i));
        return mbox;
    };
    const auto twentyInbox = [](const std::string& file)
    {
        std::vector<Mail> mails;
        for (int i = 1; i <= 20; ++i)
            mails.push_back({"Cut " + std::to_string(i), file});
        return mails;
    };
    const std::vector<Mail> twentyMails = twentyInbox("Mail/Local Folders/Inbox");
    const std::string gmail = [&]
    {
        // Gmail's export separator: an id and "@xxx", no date.
        std::string mbox;
        for (int i = 1; i <= 4; ++i)
        {
            const std::string m = Mbox("Gmail " + std::to_string(i));
            mbox += "From 1844347792267117879@xxx\n" + m.substr(m.find('\n') + 1);
        }
        return mbox;
    }();

    // A chain of folders whose paths grow past the length the system opens by name, with a mail at its
    // bottom: deep is the chain's path relative to the chosen folder.
    const std::string longName(250, 'x');
    const auto deepBelow = [longName](const std::string& top)
    {
        std::string deep = top;
        for (int level = 0; level < 18; ++level)
            deep += "/" + longName;
        return deep;
    };
    // A row whose scan ends on an error where fault makes the window throw: what it had reached is saved,
    // the rest named by the chosen folder.
    const std::string scanEnded = std::string("its scan ended on an error (") + kFault +
                                  "); what the scan had not reached of it was not saved";
    const auto scanFails = [scanEnded](const char* name, int client, std::function<void(InputRun&)> make,
                                       std::vector<Mail> mails, Counts expected,
                                       std::function<void(ProgramFrame&)> fault)
    {
        Row row{name, client, std::move(make), std::move(mails), expected, {scanEnded}};
        row.fault = std::move(fault);
        return row;
    };
    const std::string tooLong = PathTooLongText();
    const auto makeDeep = [longName](InputRun& r, const std::string& top,
                                     const std::vector<std::pair<std::string, std::string>>& files)
    { MakeLongPathChain(r.in / top, longName, 18, files); };

    return {
        // --- a path too long to open, on every road: the first folder past the limit is named ------------
        {"Claws Mail: a message below a path too long to open is named",
         kClientClawsMail,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws top"));
             makeDeep(r, "inbox", {{"1", Message("Claws deep")}});
         },
         {{"Claws top", "inbox/1"}, {"Claws deep", deepBelow("inbox") + "/1"}},
         {1, 1},
         {tooLong},
         {tooLong}},
        {"Thunderbird: a mailbox below a path too long to open is named",
         kClientThunderbird,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB top"));
             makeDeep(r, "Mail/Local Folders", {{"Deep", Mbox("TB deep")}});
         },
         {{"TB top", "Mail/Local Folders/Inbox"}, {"TB deep", deepBelow("Mail/Local Folders") + "/Deep"}},
         {1, 1},
         {tooLong},
         {tooLong}},
        {"Google Takeout: a mailbox below a path too long to open is named",
         kClientGoogleTakeout,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Inbox.mbox", Mbox("Takeout top"));
             makeDeep(r, "Mail", {{"Deep.mbox", Mbox("Takeout deep")}});
         },
         {{"Takeout top", "Mail/Inbox.mbox"}, {"Takeout deep", deepBelow("Mail") + "/Deep.mbox"}},
         {1, 1},
         {tooLong},
         {tooLong}},
        {"MBX: a mailbox below a path too long to open is named",
         kClientEudora,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "In.mbx", Mbox("MBX top"));
             makeDeep(r, "Folders", {{"Deep.mbx", Mbox("MBX deep")}});
         },
         {{"MBX top", "In.mbx"}, {"MBX deep", deepBelow("Folders") + "/Deep.mbx"}},
         {1, 1},
         {tooLong},
         {tooLong}},
        {"Mac MBOX: a mailbox below a path too long to open is named",
         kClientEntourage,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "Entourage" / "Inbox", Mbox("Mac top"));
             makeDeep(r, "Entourage", {{"Deep", Mbox("Mac deep")}});
         },
         {{"Mac top", "Entourage/Inbox"}, {"Mac deep", deepBelow("Entourage") + "/Deep"}},
         {1, 1},
         {tooLong},
         {tooLong}},
        {"Apple Mail: a message below a path too long to open is named",
         kClientAppleMail,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "INBOX.mbox" / "Messages" / "1.emlx", Emlx(Message("Apple top")));
             makeDeep(r, "INBOX.mbox", {{"2.emlx", Emlx(Message("Apple deep"))}});
         },
         {{"Apple top", "INBOX.mbox/Messages/1.emlx"}, {"Apple deep", deepBelow("INBOX.mbox") + "/2.emlx"}},
         {1, 1},
         {tooLong},
         {tooLong}},
        {"Opera Mail: a message below a path too long to open is named",
         kClientOperaMail,
         [makeDeep](InputRun& r)
         {
             WriteFixtureFile(r.in / "mail" / "1.mbs", Message("Opera top"));
             makeDeep(r, "mail", {{"2.mbs", Message("Opera deep")}});
         },
         {{"Opera top", "mail/1.mbs"}, {"Opera deep", deepBelow("mail") + "/2.mbs"}},
         {1, 1},
         {tooLong},
         {tooLong}},

        // --- a scan that ends on an error: what it had reached is saved, the rest named by the folder ------
        scanFails(
            "Claws Mail: a scan that ends on an error", kClientClawsMail,
            [](InputRun& r)
            {
                WriteFixtureFile(r.in / "inbox" / "1", Message("Claws first"));
                WriteFixtureFile(r.in / "sent" / "1", Message("Claws second"));
            },
            {{"Claws first", "inbox/1"}, {"Claws second", "sent/1"}}, {1, 1},
            [](ProgramFrame& f) { f.failAtFolder = "sent"; }),
        scanFails(
            "MBX: a scan that ends on an error", kClientPocoMail,
            [](InputRun& r)
            {
                WriteFixtureFile(r.in / "In.mbx", Mbox("MBX first"));
                WriteFixtureFile(r.in / "Out.mbx", Mbox("MBX second"));
            },
            {{"MBX first", "In.mbx"}, {"MBX second", "Out.mbx"}}, {1, 1},
            [](ProgramFrame& f) { f.failAtFolder = "Out"; }),
        scanFails(
            "Mac MBOX: a scan that ends on an error", kClientEntourage,
            [](InputRun& r)
            {
                WriteFixtureFile(r.in / "Entourage" / "Inbox", Mbox("Mac first"));
                WriteFixtureFile(r.in / "Entourage" / "Sent", Mbox("Mac second"));
            },
            {{"Mac first", "Entourage/Inbox"}, {"Mac second", "Entourage/Sent"}}, {1, 1},
            [](ProgramFrame& f) { f.failAtFolder = "Sent"; }),
        scanFails(
            "Apple Mail: a scan that ends on an error", kClientAppleMail,
            [](InputRun& r)
            {
                WriteFixtureFile(r.in / "INBOX.mbox" / "Messages" / "1.emlx", Emlx(Message("Apple first")));
                WriteFixtureFile(r.in / "Sent.mbox" / "Messages" / "1.emlx", Emlx(Message("Apple second")));
            },
            {{"Apple first", "INBOX.mbox/Messages/1.emlx"}, {"Apple second", "Sent.mbox/Messages/1.emlx"}},
            {1, 1}, [](ProgramFrame& f) { f.failAtFolder = "Sent"; }),
        scanFails(
            "Opera Mail: a scan that ends on an error", kClientOperaMail,
            [](InputRun& r) { WriteFixtureFile(r.in / "mail" / "1.mbs", Message("Opera first")); },
            {{"Opera first", "mail/1.mbs"}}, {0, 1}, [](ProgramFrame& f) { f.failAtProgress = 1; }),
        scanFails(
            "Thunderbird: a scan that ends on an error before its walk", kClientThunderbird,
            [](InputRun& r)
            { WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB first")); },
            {{"TB first", "Mail/Local Folders/Inbox"}}, {0, 1},
            [](ProgramFrame& f) { f.failAtProgress = 1; }),
        scanFails(
            "Thunderbird: a walk that ends on an error", kClientThunderbird,
            [](InputRun& r)
            { WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB first")); },
            {{"TB first", "Mail/Local Folders/Inbox"}}, {0, 1},
            [](ProgramFrame& f) { f.failAtProgress = 2; }),
        scanFails(
            "Thunderbird: a tree that ends on an error", kClientThunderbird,
            [](InputRun& r)
            {
                WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB first"));
                WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Sent", Mbox("TB second"));
            },
            {{"TB first", "Mail/Local Folders/Inbox"}, {"TB second", "Mail/Local Folders/Sent"}}, {1, 1},
            [](ProgramFrame& f) { f.failAtFolder = "Sent"; }),
        scanFails(
            "Google Takeout: a scan that ends on an error", kClientGoogleTakeout,
            [](InputRun& r) { WriteFixtureFile(r.in / "Mail" / "Inbox", Mbox("Takeout first")); },
            {{"Takeout first", "Mail/Inbox"}}, {0, 1}, [](ProgramFrame& f) { f.failAtProgress = 1; }),

        // --- Claws Mail and Sylpheed ----------------------------------------------------------------------
        {"Claws Mail: a message of 80 bytes or less is read",
         kClientClawsMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws long"));
             WriteFixtureFile(r.in / "inbox" / "2", TinyMessage("Claws tiny"));
         },
         {{"Claws long", "inbox/1"}, {"Claws tiny", "inbox/2"}},
         {2, 0},
         {}},
        {"Sylpheed: a message of 80 bytes or less is read",
         kClientSylpheed,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Sylpheed long"));
             WriteFixtureFile(r.in / "inbox" / "2", TinyMessage("Sylpheed tiny"));
         },
         {{"Sylpheed long", "inbox/1"}, {"Sylpheed tiny", "inbox/2"}},
         {2, 0},
         {}},
        {"Claws Mail: a file that is no message is named in the outcome, not only in the log",
         kClientClawsMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws kept"));
             WriteFixtureFile(r.in / "inbox" / "3", "Shopping list for the weekend, kept with the mail.\n");
         },
         {{"Claws kept", "inbox/1"}},
         {1, 1},
         {"passed over: IN/inbox/3"},
         {"IN/inbox/3"}},
        {"Claws Mail: a pipe among the message files is named, never opened",
         kClientClawsMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws kept"));
             r.PipeInstead(r.in / "inbox" / "2");
         },
         {{"Claws kept", "inbox/1"}},
         {1, 1},
         {"passed over: IN/inbox/2: it is not a regular file"}},
        {"Claws Mail: a message file replaced by a pipe after the scan",
         kClientClawsMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws kept"));
             WriteFixtureFile(r.in / "inbox" / "2", Message("Claws piped"));
         },
         {{"Claws kept", "inbox/1"}, {"Claws piped", "inbox/2"}},
         {1, 1},
         {"IN/inbox/2", "not a regular file"},
         {},
         [](InputRun& r) { r.PipeInstead(r.in / "inbox" / "2"); },
         nullptr,
         nullptr,
         {kOutputEml, kOutputPst}},
        {"Claws Mail: a message file replaced by a link after the scan",
         kClientClawsMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws kept"));
             WriteFixtureFile(r.in / "inbox" / "2", Message("Claws linked"));
         },
         {{"Claws kept", "inbox/1"}, {"Claws linked", "inbox/2"}},
         {1, 1},
         {"IN/inbox/2"},
         {},
         [](InputRun& r) { r.LinkInstead(r.in / "inbox" / "2", "canary.eml"); }},
        {"Claws Mail: a folder renamed after the scan: each message the scan listed is named",
         kClientClawsMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "inbox" / "1", Message("Claws one"));
             WriteFixtureFile(r.in / "inbox" / "2", Message("Claws two"));
         },
         {{"Claws one", "inbox/1"}, {"Claws two", "inbox/2"}},
         {0, 2},
         {"IN/inbox/1", "IN/inbox/2"},
         {},
         [](InputRun& r) { fs::rename(r.in / "inbox", r.in / "inbox-old"); }},

        // --- Opera Mail and Mozilla Mail ------------------------------------------------------------------
        {"Opera Mail: an .mbs file holding two messages in mbox form is two messages",
         kClientOperaMail,
         [](InputRun& r)
         { WriteFixtureFile(r.in / "mail" / "1.mbs", Mbox("Opera first") + Mbox("Opera second")); },
         {{"Opera first", "mail/1.mbs"}, {"Opera second", "mail/1.mbs"}},
         {2, 0},
         {}},
        {"Opera Mail: a message of 80 bytes or less is read",
         kClientOperaMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "mail" / "1.mbs", Message("Opera long"));
             WriteFixtureFile(r.in / "mail" / "2.mbs", TinyMessage("Opera tiny"));
         },
         {{"Opera long", "mail/1.mbs"}, {"Opera tiny", "mail/2.mbs"}},
         {2, 0},
         {}},
        {"Mozilla Mail: a message file that cannot be read is named",
         kClientMozillaMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "mail" / "1.txt", Message("Mozilla kept"));
             WriteFixtureFile(r.in / "mail" / "2.txt", Message("Mozilla locked"));
             r.Lock(r.in / "mail" / "2.txt");
         },
         {{"Mozilla kept", "mail/1.txt"}, {"Mozilla locked", "mail/2.txt"}},
         {1, 1},
         {"passed over: IN/mail/2.txt", "Permission denied"}},
        {"Mozilla Mail: a message of 80 bytes or less is read",
         kClientMozillaMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "mail" / "1.txt", Message("Mozilla long"));
             WriteFixtureFile(r.in / "mail" / "2.txt", TinyMessage("Mozilla tiny"));
         },
         {{"Mozilla long", "mail/1.txt"}, {"Mozilla tiny", "mail/2.txt"}},
         {2, 0},
         {}},

        // --- MBX clients ----------------------------------------------------------------------------------
        {"MBX: a mailbox that cannot be read is named",
         kClientPocoMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "In.mbx", Mbox("MBX kept"));
             WriteFixtureFile(r.in / "Out.mbx", Mbox("MBX locked"));
             r.Lock(r.in / "Out.mbx");
         },
         {{"MBX kept", "In.mbx"}, {"MBX locked", "Out.mbx"}},
         {1, 1},
         {"passed over: IN/Out.mbx", "Permission denied"}},
        {"MBX: a mailbox of 80 bytes or less is read",
         kClientEudora,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "In.mbx", Mbox("MBX long"));
             WriteFixtureFile(r.in / "Tiny.mbx",
                              "From a@example.org Mon Mar  4 10:00:00 2024\n" + TinyMessage("MBX tiny"));
         },
         {{"MBX long", "In.mbx"}, {"MBX tiny", "Tiny.mbx"}},
         {2, 0},
         {}},
        {"MBX: a pipe beside the mailboxes is named, never opened",
         kClientPocoMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "In.mbx", Mbox("MBX kept"));
             r.PipeInstead(r.in / "Out.mbx");
         },
         {{"MBX kept", "In.mbx"}},
         {1, 1},
         {"passed over: IN/Out.mbx: it is not a regular file"},
         {"IN/Out.mbx"}},
        {"MBX: a message file replaced by a link after the scan",
         kClientPocoMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Saved" / "1.eml", Message("MBX file kept"));
             WriteFixtureFile(r.in / "Saved" / "2.eml", Message("MBX file linked"));
         },
         {{"MBX file kept", "Saved/1.eml"}, {"MBX file linked", "Saved/2.eml"}},
         {1, 1},
         {"IN/Saved/2.eml"},
         {},
         [](InputRun& r) { r.LinkInstead(r.in / "Saved" / "2.eml", "canary.eml"); }},

        // --- Mac MBOX -------------------------------------------------------------------------------------
        {"Mac MBOX: a mailbox that cannot be read is named",
         kClientEntourage,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Entourage" / "Inbox", Mbox("Mac kept"));
             WriteFixtureFile(r.in / "Entourage" / "Sent", Mbox("Mac locked"));
             r.Lock(r.in / "Entourage" / "Sent");
         },
         {{"Mac kept", "Entourage/Inbox"}, {"Mac locked", "Entourage/Sent"}},
         {1, 1},
         {"passed over: IN/Entourage/Sent", "Permission denied"}},
        {"Mac MBOX: a mailbox of 80 bytes or less is read",
         kClientEntourage,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Entourage" / "Inbox", Mbox("Mac long"));
             WriteFixtureFile(r.in / "Entourage" / "Tiny",
                              "From ???@??? Mon Mar 04 10:00:00 2024\n" + TinyMessage("Mac tiny"));
         },
         {{"Mac long", "Entourage/Inbox"}, {"Mac tiny", "Entourage/Tiny"}},
         {2, 0},
         {}},

        {"Mac MBOX: a pipe beside the mailboxes is named, never opened",
         kClientEntourage,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Entourage" / "Inbox", Mbox("Mac kept"));
             r.PipeInstead(r.in / "Entourage" / "Sent");
         },
         {{"Mac kept", "Entourage/Inbox"}},
         {1, 1},
         {"passed over: IN/Entourage/Sent: it is not a regular file"},
         {"IN/Entourage/Sent"}},
        {"Mac MBOX: a mailbox written in UTF-16 is named",
         kClientEntourage,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Entourage" / "Inbox", Mbox("Mac kept"));
             WriteFixtureFile(r.in / "Entourage" / "Wide", Utf16(Mbox("Mac wide")));
         },
         {{"Mac kept", "Entourage/Inbox"}, {"Mac wide", "Entourage/Wide"}},
         {1, 1},
         {"passed over: IN/Entourage/Wide: it holds mail written in UTF-16"}},
        {"Mac MBOX: a mailbox that starts with a byte order mark is read whole",
         kClientEntourage,
         [](InputRun& r) { WriteFixtureFile(r.in / "Entourage" / "Inbox", BomMailbox(r.corpusMissing)); },
         {{kBomFirst, "Entourage/Inbox"}, {kBomSecond, "Entourage/Inbox"}},
         {2, 0},
         {},
         {},
         {},
         "Entourage"},

        // --- Apple Mail -----------------------------------------------------------------------------------
        {"Apple Mail: an .emlx replaced by a link after the scan",
         kClientAppleMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "INBOX.mbox" / "Messages" / "1.emlx", Emlx(Message("Apple kept")));
             WriteFixtureFile(r.in / "INBOX.mbox" / "Messages" / "2.emlx", Emlx(Message("Apple linked")));
         },
         {{"Apple kept", "INBOX.mbox/Messages/1.emlx"}, {"Apple linked", "INBOX.mbox/Messages/2.emlx"}},
         {1, 1},
         {"IN/INBOX.mbox/Messages/2.emlx"},
         {},
         [](InputRun& r) { r.LinkInstead(r.in / "INBOX.mbox" / "Messages" / "2.emlx", "canary.emlx"); }},

        {"Apple Mail in mbox form: every message of each mailbox folder, a short one too",
         kClientAppleMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "INBOX.mbox" / "mbox", Mbox("Apple mbox one") + Mbox("Apple mbox two"));
             WriteFixtureFile(r.in / "INBOX.mbox" / "table_of_contents", std::string("\x01\x00\x02toc", 6));
             WriteFixtureFile(r.in / "Tiny.mbox" / "mbox", "From a@example.org Mon Mar  4 10:00:00 2024\n" +
                                                               TinyMessage("Apple mbox tiny"));
         },
         {{"Apple mbox one", "INBOX.mbox/mbox"},
          {"Apple mbox two", "INBOX.mbox/mbox"},
          {"Apple mbox tiny", "Tiny.mbox/mbox"}},
         {3, 0},
         {},
         {},
         {},
         "INBOX"},
        {"Apple Mail in mbox form: a mailbox file that cannot be read is named once",
         kClientAppleMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "INBOX.mbox" / "mbox", Mbox("Apple mbox kept"));
             WriteFixtureFile(r.in / "Sent.mbox" / "mbox", Mbox("Apple mbox locked"));
             WriteFixtureFile(r.in / "Sent.mbox" / "table_of_contents", std::string("\x01\x00\x02toc", 6));
             r.Lock(r.in / "Sent.mbox" / "mbox");
         },
         {{"Apple mbox kept", "INBOX.mbox/mbox"}, {"Apple mbox locked", "Sent.mbox/mbox"}},
         {1, 1},
         {"IN/Sent.mbox/mbox", "Permission denied"}},
        {"Apple Mail in mbox form: a mailbox file holding one message without a From_ line",
         kClientAppleMail,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "INBOX.mbox" / "mbox", Mbox("Apple mbox first"));
             WriteFixtureFile(r.in / "Notes.mbox" / "mbox", Message("Apple mbox bare"));
         },
         {{"Apple mbox first", "INBOX.mbox/mbox"}, {"Apple mbox bare", "Notes.mbox/mbox"}},
         {2, 0},
         {}},
        {"Apple Mail in mbox form: a listed mailbox cut in half after the scan",
         kClientAppleMail,
         [twenty](InputRun& r) { WriteFixtureFile(r.in / "INBOX.mbox" / "mbox", twenty()); },
         twentyInbox("INBOX.mbox/mbox"),
         {10, 10},
         {"IN/INBOX.mbox/mbox at offset", "changed after"},
         {},
         [](InputRun& r) { InputRun::CutInHalf(r.in / "INBOX.mbox" / "mbox"); },
         "INBOX"},

        // --- Google Takeout -------------------------------------------------------------------------------
        {"Google Takeout: the mailbox replaced by a pipe after the scan",
         kClientGoogleTakeout,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "All mail Including Spam and Trash.mbox",
                              FixtureMessage("a@example.org", "Takeout one", kDate, "One", "", "Inbox") +
                                  FixtureMessage("a@example.org", "Takeout two", kDate, "Two", "", "Inbox"));
         },
         {{"Takeout one", "Mail/All mail Including Spam and Trash.mbox"},
          {"Takeout two", "Mail/All mail Including Spam and Trash.mbox"}},
         {0, 2},
         {"IN/Mail/All mail Including Spam and Trash.mbox"},
         {},
         [](InputRun& r) { r.PipeInstead(r.in / "Mail" / "All mail Including Spam and Trash.mbox"); },
         nullptr,
         nullptr,
         {kOutputEml, kOutputPst}},

        {"Google Takeout: a mailbox file without an extension that starts with a byte order mark",
         kClientGoogleTakeout,
         [](InputRun& r) { WriteFixtureFile(r.in / "Mail" / "Inbox", BomMailbox(r.corpusMissing)); },
         {{kBomFirst, "Mail/Inbox"}, {kBomSecond, "Mail/Inbox"}},
         {2, 0},
         {},
         {},
         {},
         "Inbox"},
        {"Google Takeout: an .mbox file that starts with a byte order mark",
         kClientGoogleTakeout,
         [](InputRun& r) { WriteFixtureFile(r.in / "Mail" / "Old mail.mbox", BomMailbox(r.corpusMissing)); },
         {{kBomFirst, "Mail/Old mail.mbox"}, {kBomSecond, "Mail/Old mail.mbox"}},
         {2, 0},
         {}},
        {"Google Takeout: an .mbox file that starts with a byte order mark chosen with Select File",
         kClientGoogleTakeout,
         [](InputRun& r) { WriteFixtureFile(r.in / "Old mail.mbox", BomMailbox(r.corpusMissing)); },
         {{kBomFirst, "Old mail.mbox"}, {kBomSecond, "Old mail.mbox"}},
         {2, 0},
         {},
         {},
         {},
         nullptr,
         "Old mail.mbox"},

        // --- the Thunderbird and Evolution families -------------------------------------------------------
        {"Thunderbird: a mailbox of 80 bytes or less is read",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB long"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Tiny",
                              "From - Mon Mar  4 10:00:00 2024\n" + TinyMessage("TB tiny"));
         },
         {{"TB long", "Mail/Local Folders/Inbox"}, {"TB tiny", "Mail/Local Folders/Tiny"}},
         {2, 0},
         {}},
        {"Thunderbird: a mailbox that cannot be read is named",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB kept"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Sent", Mbox("TB locked"));
             r.Lock(r.in / "Mail" / "Local Folders" / "Sent");
         },
         {{"TB kept", "Mail/Local Folders/Inbox"}, {"TB locked", "Mail/Local Folders/Sent"}},
         {1, 1},
         {"passed over: IN/Mail/Local Folders/Sent", "Permission denied"}},
        {"Thunderbird: a pipe among the mailboxes is named, never opened",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB kept"));
             r.PipeInstead(r.in / "Mail" / "Local Folders" / "Sent");
         },
         {{"TB kept", "Mail/Local Folders/Inbox"}},
         {1, 1},
         {"passed over: IN/Mail/Local Folders/Sent: it is not a regular file"}},
        {"Thunderbird: a mailbox written in UTF-16 is named",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB kept"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Wide", Utf16(Mbox("TB wide")));
         },
         {{"TB kept", "Mail/Local Folders/Inbox"}, {"TB wide", "Mail/Local Folders/Wide"}},
         {1, 1},
         {"passed over: IN/Mail/Local Folders/Wide: it holds mail written in UTF-16"}},
        {"Thunderbird: a subfolder folder (.sbd) that cannot be read is named",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB kept"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox.sbd" / "Work", Mbox("TB below"));
             r.Lock(r.in / "Mail" / "Local Folders" / "Inbox.sbd");
         },
         {{"TB kept", "Mail/Local Folders/Inbox"}, {"TB below", "Mail/Local Folders/Inbox.sbd/Work"}},
         {1, 1},
         {"passed over: IN/Mail/Local Folders/Inbox.sbd", "Permission denied"}},
        {"Thunderbird: two mailboxes named *.mbx are read like any other",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Old.mbx", Mbox("TB old"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Older.mbx", Mbox("TB older"));
         },
         {{"TB old", "Mail/Local Folders/Old.mbx"}, {"TB older", "Mail/Local Folders/Older.mbx"}},
         {2, 0},
         {}},
        {"Thunderbird: a Gmail-style mbox without dates chosen with Select File",
         kClientThunderbird,
         [gmail](InputRun& r) { WriteFixtureFile(r.in / "gmail.mbox", gmail); },
         {{"Gmail 1", "gmail.mbox"},
          {"Gmail 2", "gmail.mbox"},
          {"Gmail 3", "gmail.mbox"},
          {"Gmail 4", "gmail.mbox"}},
         {4, 0},
         {},
         {},
         {},
         nullptr,
         "gmail.mbox"},
        {"A chosen mailbox replaced by a pipe after the scan",
         kClientThunderbird,
         [](InputRun& r)
         {
             // The separator line Thunderbird writes.
             const std::string from = "From - Mon Mar  4 10:00:00 2024\n";
             WriteFixtureFile(r.in / "chosen.mbox",
                              from + Message("Chosen one") + "\n" + from + Message("Chosen two"));
         },
         {{"Chosen one", "chosen.mbox"}, {"Chosen two", "chosen.mbox"}},
         {0, 1},
         {"IN/chosen.mbox", "not a regular file"},
         {},
         [](InputRun& r) { r.PipeInstead(r.in / "chosen.mbox"); },
         nullptr,
         "chosen.mbox",
         {kOutputEml, kOutputPst},
         false},
        {"Evolution: a mailbox that cannot be read is named",
         kClientEvolution,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "mail" / "inbox", Mbox("Evolution kept"));
             WriteFixtureFile(r.in / "mail" / "sent", Mbox("Evolution locked"));
             r.Lock(r.in / "mail" / "sent");
         },
         {{"Evolution kept", "mail/inbox"}, {"Evolution locked", "mail/sent"}},
         {1, 1},
         {"passed over: IN/mail/sent", "Permission denied"}},
        {"Thunderbird: a mailbox replaced by a pipe after the scan",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB kept"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Sent", Mbox("TB piped"));
         },
         {{"TB kept", "Mail/Local Folders/Inbox"}, {"TB piped", "Mail/Local Folders/Sent"}},
         {1, 1},
         {"IN/Mail/Local Folders/Sent", "not a regular file"},
         {},
         [](InputRun& r) { r.PipeInstead(r.in / "Mail" / "Local Folders" / "Sent"); },
         nullptr,
         nullptr,
         {kOutputEml, kOutputPst}},
        {"Thunderbird: a mailbox replaced by a link after the scan",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", Mbox("TB kept"));
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Sent", Mbox("TB linked"));
         },
         {{"TB kept", "Mail/Local Folders/Inbox"}, {"TB linked", "Mail/Local Folders/Sent"}},
         {1, 1},
         {"IN/Mail/Local Folders/Sent"},
         {},
         [](InputRun& r) { r.LinkInstead(r.in / "Mail" / "Local Folders" / "Sent", "canary.mbox"); }},
        {"Thunderbird: a listed mailbox cut in half after the scan: every listed message saved or named",
         kClientThunderbird,
         [twenty](InputRun& r) { WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", twenty()); },
         twentyMails,
         {10, 10},
         {"IN/Mail/Local Folders/Inbox at offset", "changed after"},
         {},
         [](InputRun& r) { InputRun::CutInHalf(r.in / "Mail" / "Local Folders" / "Inbox"); },
         "Inbox"},
        {"Thunderbird: a mailbox cut in half after the scan, never listed: the message at the cut and the "
         "lost end are named",
         kClientThunderbird,
         [twenty](InputRun& r) { WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox", twenty()); },
         twentyMails,
         {9, 2},
         {"IN/Mail/Local Folders/Inbox", "changed after"},
         {},
         [](InputRun& r) { InputRun::CutInHalf(r.in / "Mail" / "Local Folders" / "Inbox"); },
         nullptr,
         nullptr,
         {kOutputEml},
         false},
        {"Thunderbird: a listed folder renamed after the scan: its mailboxes count what they held",
         kClientThunderbird,
         [](InputRun& r)
         {
             WriteFixtureFile(r.in / "Mail" / "Local Folders" / "Inbox",
                              Mbox("TB one") + Mbox("TB two") + Mbox("TB three"));
         },
         {{"TB one", "Mail/Local Folders/Inbox"},
          {"TB two", "Mail/Local Folders/Inbox"},
          {"TB three", "Mail/Local Folders/Inbox"}},
         {0, 3},
         {"IN/Mail/Local Folders/Inbox"},
         {},
         [](InputRun& r) { fs::rename(r.in / "Mail" / "Local Folders", r.in / "Mail" / "Old Folders"); },
         "Inbox"},
    };
}

// The subjects an independent reader finds in the save's output: Python's email package for EML files,
// pffexport for a PST (every text it exports, searched for each subject).
std::string ReadBack(const fs::path& target, int kind, const fs::path& scratch)
{
    if (kind == kOutputPst)
    {
        const fs::path pst = target / "Outlook.pst";
        if (!fs::exists(pst))
            return {};
        fs::create_directories(scratch);
        const CommandResult exported =
            RunCommand("cd " + Quote(scratch) + " && pffexport -q -m all -f all -t read " + Quote(pst));
        EXPECT_EQ(exported.status, 0) << exported.output;
        std::string bytes;
        for (const fs::path& file : FilesUnder(scratch, [](const fs::path&) { return true; }))
            bytes += ReadFileText(file) + "\n";
        return bytes;
    }
    const ToolOutput subjects = RunTool(
        "/usr/bin/python3 " + ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/saved_subjects.py") +
        " " + ShellQuote(target));
    EXPECT_EQ(subjects.m_nExit, 0) << subjects.m_strOut;
    return subjects.m_strOut;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

const char* KindName(int kind)
{
    return kind == kOutputPst ? "pst" : "eml";
}

TEST(InputAccountingTest, EveryMessageOfTheInputIsSavedOrNamed)
{
    for (const Row& row : Rows())
    {
        SCOPED_TRACE(row.name);
        InputRun run;
        row.make(run);
        if (run.corpusMissing)
        {
            std::cout << "left out, without the shared corpus: " << row.name << "\n";
            continue;
        }
        FileModesApply modes;
        if (!run.locked.empty() && !modes.Applied())
        {
            ADD_FAILURE() << "file modes cannot be made to count for this process";
            continue;
        }
        if (row.fault)
            row.fault(run.frame);
        run.Scan(row.client, row.chosenFile ? run.in / row.chosenFile : run.in, row.chosenFile != nullptr);
        run.frame.failAtFolder.clear();
        run.frame.failAtProgress = 0;
        EXPECT_FALSE(run.refused) << "the file check refused the chosen file";
        if (run.refused)
            continue;
        if (row.listed)
            run.List(row.listed);
        if (row.after)
            row.after(run);
        for (int kind : row.kinds)
        {
            SCOPED_TRACE(KindName(kind));
            const fs::path target = run.dir / "out" / KindName(kind);
            run.frame.log.clear();
            EXPECT_TRUE(run.Save(kind, target)) << "the save waited on a pipe";

            const SaveOutcome& outcome = run.state.m_outcome.m_saveOutcome;
            std::string lines, failures;
            for (const SaveOutcomeLine& line : outcome.arrLines)
            {
                lines += SaveOutcomeLogLine(line) + "\n";
                if (line.fate == ItemFate::Failed)
                    failures += line.strText + "\n";
            }
            std::string log;
            for (const std::string& line : run.frame.log)
                log += line + "\n";
            SCOPED_TRACE("outcome:\n" + lines);
            EXPECT_TRUE(outcome.IsConsistent());
            EXPECT_FALSE(outcome.bEndedOnError) << outcome.strError;
            EXPECT_EQ(outcome.Written(), row.expected.written);
            EXPECT_EQ(outcome.nFailed, row.expected.failed);
            // The save's count of the messages of its folders (its progress and what a stop owes) is what
            // it handles of them, also when files changed since the scan: message files gone or replaced
            // are counted as the save names them. Not so a mailbox cut since its folder was listed (the
            // save names each message the listing showed, the count cuts the file as it is now), or one
            // whose loss is named as one. What the scan passed over is named beside the folders'
            // messages, not counted with them.
            int64_t passedOver = 0;
            for (const SaveOutcomeLine& line : outcome.arrLines)
                if (line.strText.starts_with("passed over: "))
                    passedOver += line.nItems;
            if (!row.listed && row.lossCounted)
                EXPECT_EQ(run.CountMail(), outcome.Handled() - passedOver) << "the save's count";
            const std::string in = run.in.string() + "/";
            for (const std::string& text : row.named)
                EXPECT_NE(lines.find(Replaced(text, "IN/", in)), std::string::npos) << text;
            for (const std::string& text : row.log)
                EXPECT_NE(log.find(Replaced(text, "IN/", in)), std::string::npos) << text << "\nnot in\n"
                                                                                  << log;
            // The outcome's lines reach the log as they stand.
            for (const SaveOutcomeLine& line : outcome.arrLines)
                EXPECT_NE(log.find(SaveOutcomeLogLine(line)), std::string::npos) << line.strText;

            // The save's promise: each message is read back, or a failure line names its file.
            const std::string readBack =
                ReadBack(target, kind, run.dir / ("read-" + std::string(KindName(kind))));
            EXPECT_EQ(readBack.find(kCanary), std::string::npos) << "read from outside the input";
            int64_t readBackCount = 0;
            for (const Mail& mail : row.mails)
            {
                if (readBack.find(mail.subject) != std::string::npos)
                {
                    ++readBackCount;
                    continue;
                }
                // Its file is named, or a folder it lies in, the chosen one too.
                bool named = failures.find(in + mail.file) != std::string::npos ||
                             failures.find(run.in.string() + ":") != std::string::npos;
                for (fs::path folder = fs::path(mail.file).parent_path(); !named && !folder.empty();
                     folder = folder.parent_path())
                    named = failures.find(in + folder.string() + ":") != std::string::npos;
                EXPECT_TRUE(named) << "\"" << mail.subject << "\" is neither saved nor named";
            }
            if (row.lossCounted)
                EXPECT_GE(outcome.Written() + outcome.nFailed, int64_t(row.mails.size()));
            const std::string dialog = DescribeSaveCompletion(run.state).strMessage;
            if (dialog.find("saved successfully") != std::string::npos)
                EXPECT_EQ(readBackCount, int64_t(row.mails.size())) << dialog;
        }
    }
}

// A folder load that ends on an error names the folder and the reason in the log, on the roads whose
// loads read a folder's mail themselves.
TEST(InputAccountingTest, ALoadThatEndsOnAnErrorIsNamed)
{
    struct LoadRow
    {
        int client;
        std::string mailbox; // relative to the chosen folder
        const char* shown;
    };
    for (const LoadRow& row : {LoadRow{kClientThunderbird, "Mail/Local Folders/Inbox", "Inbox"},
                               LoadRow{kClientGoogleTakeout, "Mail/Inbox", "Inbox"}})
    {
        SCOPED_TRACE(row.mailbox);
        InputRun run;
        WriteFixtureFile(run.in / row.mailbox, Mbox("Listed"));
        run.Scan(row.client, run.in, false);
        run.frame.log.clear();
        run.frame.failAtRow = true;
        run.List(row.shown);
        std::string log;
        for (const std::string& line : run.frame.log)
            log += line + "\n";
        EXPECT_NE(log.find("The load of " + (run.in / row.mailbox).string() + " ended early on an error (" +
                           kFault + ")"),
                  std::string::npos)
            << log;
    }
}

} // namespace
} // namespace velquin::test::save
