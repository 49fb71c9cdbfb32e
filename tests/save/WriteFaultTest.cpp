// Writes that fail part-way, as on a full disk: every writer is run through a real save (or its real
// write) while the write hook or a file size limit makes the disk give out, and must leave no partial
// file under a target name and no temporary file, keep an added-to PST and older files byte for byte,
// name the path in what it reports, and go on (files past one too big) or end (PST, and files at a full
// disk) as the save's rules say. Neither way of failing depends on permissions, so the tests hold when run
// as root.
#include "SaveTestFrame.h"
#include "frame/ConversionLog.h"
#include "frame/SettingsXml.h"
#include "output/SaveCompletion.h"
#include "platform/FileWrite.h"
#include "platform/SettingsStore.h"
#include "profile/CProfileReader.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/AddressBookFixtures.h"
#include "support/CalendarFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

enum class Writer
{
    NewPst,
    AddedPst,
    Msg,
    Eml,
    Rtf,
    Html,
    Pdf,
    LogReport,
    Settings,
    SettingXml,
};

enum class Fault
{
    FirstByte, // the write hook fails the very first byte with ENOSPC
    Halfway,   // the write hook lets half the bytes of a clean run through, then ENOSPC
    SizeLimit, // RLIMIT_FSIZE at half the largest file of a clean run: the kernel's own EFBIG
};

// Files under root (recursively) with their sizes, by path relative to root.
std::map<std::string, uintmax_t> FilesUnder(const fs::path& root)
{
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files[fs::relative(entry.path(), root).string()] =
                entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

uintmax_t LargestFile(const std::map<std::string, uintmax_t>& files)
{
    uintmax_t largest = 0;
    for (const auto& [name, size] : files)
        largest = std::max(largest, size);
    return largest;
}

// The fault of a row, armed for one scope: budget and size limit come from the clean run.
class ScopedFault
{
public:
    ScopedFault(Fault fault, uint64_t cleanBytes, uintmax_t largestFile)
    {
        if (fault == Fault::FirstByte)
            WriteFault::Arm(0, ENOSPC);
        else if (fault == Fault::Halfway)
            WriteFault::Arm(cleanBytes / 2, ENOSPC);
        else
            m_limit = std::make_unique<ScopedFileSizeLimit>(std::max<uintmax_t>(largestFile / 2, 1));
    }
    ~ScopedFault() { WriteFault::Disarm(); }

private:
    std::unique_ptr<ScopedFileSizeLimit> m_limit;
};

std::string ErrorText(Fault fault)
{
    return std::strerror(fault == Fault::SizeLimit ? EFBIG : ENOSPC);
}

class WriteFaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        // Bodies long enough that a fault lands inside a file, not between files.
        std::string body;
        for (int i = 0; i < 120; ++i)
            body += "Line " + std::to_string(i) + " of a mail long enough to be cut part-way.\n";
        std::string mbox;
        for (const char* subject : {"one", "two", "three", "four"})
            mbox += MboxMessage("a@example.org", subject, "Mon, 04 Mar 2024 10:00:00 +0000", body);
        WriteFile(dir / "in" / "Inbox", mbox);
    }
    void TearDown() override
    {
        WriteFault::Disarm();
        SettingsStore::Instance().SetFiles({}, {});
    }

    static int OutputKind(Writer writer)
    {
        switch (writer)
        {
        case Writer::Msg:
            return kOutputMsg;
        case Writer::Eml:
            return kOutputEml;
        case Writer::Rtf:
            return kOutputRtf;
        case Writer::Html:
            return kOutputHtml;
        case Writer::Pdf:
            return kOutputPdf;
        default:
            return kOutputPst;
        }
    }

    // A save of the four mails of Inbox into target (a folder, or the PST added to), through the real
    // importer and writers.
    void Save(Writer writer, const fs::path& target)
    {
        state = OneMailboxSave(frame, OutputKind(writer), writer != Writer::AddedPst, target,
                               dir / "in" / "Inbox");
        ASSERT_TRUE(RunClientSaveJob(*state, frame));
    }

    // Writes what the writer writes under the row's name in folder; the text of a reported failure, or
    // empty when it reports none.
    std::string WriteOnce(Writer writer, const fs::path& folder)
    {
        std::string error;
        switch (writer)
        {
        case Writer::LogReport:
            return WriteLogReport(folder / "LogReport.txt", {"line one", "line two", std::string(4000, 'x')},
                                  error)
                       ? std::string()
                       : error;
        case Writer::Settings:
            SettingsStore::Instance().SetFiles(folder / "settings.ini", dir / "system.ini");
            return SettingsStore::Instance().SetValue("HKEY_CURRENT_USER\\Software\\Orvanta\\Velquin", "Path",
                                                      RegValue{RegType::String, std::string(4000, 'p')})
                       ? std::string()
                       : "settings not written";
        case Writer::SettingXml:
            return WriteSettingsFile(folder, BuildSettingsXml(3, std::string(4000, 'f')))
                       ? std::string()
                       : "Setting.xml not written";
        default:
            Save(writer, writer == Writer::AddedPst ? folder / "Outlook.pst" : folder);
            return state->m_outcome.m_saveOutcome.Complete()
                       ? std::string()
                       : state->m_outcome.m_saveOutcome.strError +
                             (state->m_outcome.m_saveOutcome.arrLines.empty()
                                  ? std::string()
                                  : state->m_outcome.m_saveOutcome.arrLines.front().strText);
        }
    }

    TempDir dir;
    std::unique_ptr<ConversionState> state = std::make_unique<ConversionState>();
    RecordingFrame frame;
};

// Every writer under every fault: the clean run gives the files and the bytes; the faulted run, in a
// folder that holds the clean run's files already where the writer replaces or adds to a file, must
// report the failure with the path, leave each file whole or absent and nothing temporary.
TEST_F(WriteFaultTest, EveryWriterLeavesNoPartialFileAndSaysWhichPath)
{
    struct Case
    {
        const char* name;
        Writer writer;
        bool replacesAFile; // the faulted run finds the clean run's file under the name
    };
    const Case cases[] = {
        {"new PST", Writer::NewPst, false},        {"PST added to", Writer::AddedPst, true},
        {"MSG files", Writer::Msg, false},         {"EML files", Writer::Eml, false},
        {"RTF files", Writer::Rtf, false},         {"HTML files", Writer::Html, false},
        {"PDF files", Writer::Pdf, false},         {"conversion log", Writer::LogReport, true},
        {"settings file", Writer::Settings, true}, {"Setting.xml", Writer::SettingXml, true},
    };
    const Fault faults[] = {Fault::FirstByte, Fault::Halfway, Fault::SizeLimit};
    int folders = 0;
    for (const Case& c : cases)
    {
        // The clean run, which the faulted runs are measured against.
        const fs::path clean = dir / ("clean" + std::to_string(folders++));
        fs::create_directories(clean);
        if (c.writer == Writer::AddedPst)
            ASSERT_EQ(WriteOnce(Writer::NewPst, clean), "") << c.name;
        const uint64_t before = WriteFault::BytesWritten();
        ASSERT_EQ(WriteOnce(c.writer, clean), "") << c.name;
        const uint64_t cleanBytes = WriteFault::BytesWritten() - before;
        const std::map<std::string, uintmax_t> cleanFiles = FilesUnder(clean);
        ASSERT_FALSE(cleanFiles.empty()) << c.name;

        for (Fault fault : faults)
        {
            SCOPED_TRACE(std::string(c.name) + ", fault " + std::to_string(int(fault)));
            const fs::path out = dir / ("out" + std::to_string(folders++));
            fs::create_directories(out);
            // What the writer replaces or adds to: the first version, to be kept byte for byte.
            if (c.writer == Writer::AddedPst)
                ASSERT_EQ(WriteOnce(Writer::NewPst, out), "");
            else if (c.replacesAFile)
                ASSERT_EQ(WriteOnce(c.writer, out), "");
            std::map<std::string, std::string> older;
            for (const auto& [name, size] : FilesUnder(out))
                older[name] = ReadFileText(out / name);

            std::string report;
            {
                ScopedFault armed(fault, cleanBytes, LargestFile(cleanFiles));
                report = WriteOnce(c.writer, out);
            }

            ASSERT_NE(report, "") << "the failure was not reported";
            if (c.writer != Writer::Settings && c.writer != Writer::SettingXml)
            {
                EXPECT_NE(report.find(out.string()), std::string::npos) << "no path in: " << report;
                EXPECT_NE(report.find(ErrorText(fault)), std::string::npos) << "no reason in: " << report;
            }
            // Each file is the older one byte for byte, or a whole new one the size of the clean run's.
            for (const auto& [name, size] : FilesUnder(out))
            {
                EXPECT_NE(name.front(), '.') << "a temporary file was left: " << name;
                EXPECT_EQ(name.find(".part"), std::string::npos) << "a temporary file was left: " << name;
                if (older.count(name))
                    EXPECT_EQ(ReadFileText(out / name), older[name]) << name << " was changed";
                else if (cleanFiles.count(name))
                    EXPECT_EQ(size, cleanFiles.at(name)) << name << " is not whole";
                else
                    ADD_FAILURE() << "a file the clean run did not write: " << name;
            }
            for (const auto& [name, text] : older)
                EXPECT_TRUE(fs::exists(out / name)) << name << " was removed";

            if (c.writer == Writer::NewPst || c.writer == Writer::AddedPst)
            {
                // The PST stops the save: it ends on the error, which the log and the dialog carry. What
                // it held is gone with it (a new PST removed, an added-to one as it was), so no mail counts
                // as saved, and every mail already written into it counts as lost.
                EXPECT_TRUE(state->m_outcome.m_saveOutcome.bEndedOnError);
                EXPECT_EQ(state->m_outcome.m_saveOutcome.Written(), 0);
                EXPECT_EQ(state->m_outcome.m_saveOutcome.nFailed, 4);
                const SaveCompletionText text = DescribeSaveCompletion(*state);
                EXPECT_TRUE(text.bWarning);
                EXPECT_NE(text.strMessage.find("Items saved: 0"), std::string::npos) << text.strMessage;
                EXPECT_NE(text.strMessage.find(state->m_outcome.m_saveOutcome.strError), std::string::npos);
                EXPECT_FALSE(frame.log.empty());
                if (!frame.log.empty())
                    EXPECT_NE(frame.log.back().find("Outlook.pst"), std::string::npos) << frame.log.back();
            }
            else if (OutputKind(c.writer) != kOutputPst)
            {
                // A file save goes on past a file too big to write, and ends at a full disk, which every
                // later file would meet too: every mail is saved, counted as failed, or counted as not
                // reached, and each failure is in the log with its path.
                const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;
                EXPECT_EQ(outcome.nSaved + outcome.nFailed + outcome.nNotReached, 4);
                EXPECT_GE(outcome.nFailed, 1);
                EXPECT_EQ(outcome.bEndedOnError, fault != Fault::SizeLimit) << outcome.strError;
                const std::vector<std::string> failures = outcome.Lines(ItemFate::Failed);
                EXPECT_EQ(static_cast<int64_t>(failures.size()), outcome.nFailed);
                for (const std::string& line : failures)
                    EXPECT_NE(line.find(out.string()), std::string::npos) << line;
                EXPECT_TRUE(DescribeSaveCompletion(*state).bWarning);
            }
        }
    }
}

// A full disk (or a full quota) ends a file save at the first file it could not write, as every later
// file would fail the same way: the save says it ended early and why, with the path, counts the mails it
// did not reach, in the dialog and the log, and leaves no file but the whole ones it wrote. Each writer,
// on one thread and on several; the mailbox's second folder is never entered.
TEST_F(WriteFaultTest, AFullDiskEndsAFileSaveAndCountsWhatItDidNotReach)
{
    std::string mbox;
    for (int i = 0; i < 24; ++i)
        mbox += MboxMessage("a@example.org", "mail " + std::to_string(i));
    WriteFile(dir / "in" / "Big", mbox);
    WriteFile(dir / "in" / "Later",
              MboxMessage("a@example.org", "later one") + MboxMessage("a@example.org", "later two"));
    constexpr int64_t kMails = 26;
    int folders = 0;
    for (const Writer writer : {Writer::Eml, Writer::Msg, Writer::Rtf, Writer::Html, Writer::Pdf})
        for (const int error : {ENOSPC, EDQUOT})
            for (const unsigned threads : {1u, 4u})
            {
                SCOPED_TRACE(OutputKindName(OutputKind(writer)) + ", " + std::strerror(error) + ", " +
                             std::to_string(threads) + " threads");
                const fs::path out = dir / ("full" + std::to_string(folders++));
                fs::create_directories(out);
                state = std::make_unique<ConversionState>();
                frame.log.clear();
                frame.tree.Clear();
                state->m_selection.m_nChosenClient = kClientThunderbird;
                state->m_output.m_nOutputType = OutputKind(writer);
                state->m_output.m_strOutputFolder = out.string();
                const TreeItem root = state->m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
                frame.Add(root, "Big", (dir / "in" / "Big").string());
                frame.Add(root, "Later", (dir / "in" / "Later").string());
                frame.tree.SetCheck(root, CheckState::Checked);
                {
                    // Room for a few files at most: the disk is full from the first to the fourth.
                    WriteFault::Arm(1000, error);
                    ASSERT_TRUE(RunClientSaveJob(
                        *state, frame, [threads](CSavetoAll& saver) { saver.SetWriterThreads(threads); }));
                    WriteFault::Disarm();
                }

                const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;
                EXPECT_TRUE(outcome.IsConsistent());
                EXPECT_TRUE(outcome.bEndedOnError);
                EXPECT_FALSE(outcome.bStopped);
                EXPECT_NE(outcome.strError.find((out / "Big").string()), std::string::npos)
                    << outcome.strError;
                EXPECT_NE(outcome.strError.find(std::strerror(error)), std::string::npos) << outcome.strError;
                // The mail that met the full disk, and at most one more on each other writer thread that
                // was writing its file then: not one line for every mail left.
                EXPECT_GE(outcome.nFailed, 1);
                EXPECT_LE(outcome.nFailed, int64_t(threads));
                // The mails of the second folder at least, and those of the first after the ones in hand.
                EXPECT_GE(outcome.nNotReached, 2);
                EXPECT_EQ(outcome.Written() + outcome.nFailed + outcome.nNotReached, kMails);
                EXPECT_FALSE(fs::exists(out / "Later"));
                int64_t files = 0;
                for (const auto& entry : fs::recursive_directory_iterator(out))
                    if (!entry.is_directory())
                    {
                        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
                        EXPECT_GT(entry.file_size(), 0u) << entry.path();
                        files += 1;
                    }
                EXPECT_EQ(files, outcome.Written());
                const SaveCompletionText text = DescribeSaveCompletion(*state);
                EXPECT_TRUE(text.bWarning);
                EXPECT_NE(text.strMessage.find("Items not written because the save ended early: " +
                                               std::to_string(outcome.nNotReached)),
                          std::string::npos)
                    << text.strMessage;
                EXPECT_NE(text.strMessage.find(outcome.strError), std::string::npos) << text.strMessage;
                ASSERT_FALSE(frame.log.empty());
                EXPECT_EQ(frame.log.back(), "Save ended early: " + std::to_string(outcome.nNotReached) +
                                                " items were not reached");
            }
}

// The item writers (contacts, distribution lists, appointments, tasks) under every fault: a profile with
// its two address books and its calendars saved into a new PST, and as MSG files. The PST is gone whole
// and every item it held counts as lost, with the path and the reason; the MSG save leaves each file
// whole or absent, nothing temporary, counts every item it could not write with the path of its file, and
// ends at a full disk, counting the items it did not reach.
TEST_F(WriteFaultTest, ItemWritersLeaveNoPartialFileAndCountEveryItem)
{
    const fs::path profile = dir / "profile";
    WriteFile(
        profile / "Mail" / "Local Folders" / "Inbox",
        MboxMessage("a@example.org", "one", "Mon, 04 Mar 2024 10:00:00 +0000", "A mail beside the items"));
    MakeAddressBooks(profile);
    AddCalendarFixture(profile);
    const auto save = [&](int kind, const fs::path& out)
    {
        state = std::make_unique<ConversionState>();
        frame.log.clear();
        frame.tree.Clear();
        frame.state = state.get();
        state->m_selection.m_strSelectedPath = profile.string();
        state->m_selection.m_nChosenClient = kClientThunderbird;
        frame.AddScanRootItem();
        CProfileReader(*state, frame).StartScan(profile.string());
        frame.tree.SetCheck(state->m_scan.m_hScanRootItem, CheckState::Checked);
        state->m_output.m_nOutputType = kind;
        state->m_output.m_bNewPst = kind == kOutputPst;
        state->m_output.m_strOutputFolder = out.string();
        ASSERT_TRUE(RunClientSaveJob(*state, frame));
    };
    int folders = 0;
    for (const int kind : {kOutputPst, kOutputMsg})
    {
        const fs::path clean = dir / ("items-clean" + std::to_string(folders++));
        fs::create_directories(clean);
        const uint64_t before = WriteFault::BytesWritten();
        save(kind, clean);
        const uint64_t cleanBytes = WriteFault::BytesWritten() - before;
        const int64_t items = state->m_outcome.m_saveOutcome.Written();
        const int64_t unsupported = state->m_outcome.m_saveOutcome.nUnsupported;
        // The mail and the books' cards and lists, and in a PST the calendars' events and tasks too.
        ASSERT_TRUE(state->m_outcome.m_saveOutcome.nFailed == 0 && items >= 8)
            << items << " written\n"
            << ::testing::PrintToString(state->m_outcome.m_saveOutcome.Lines(ItemFate::Failed));
        const std::map<std::string, uintmax_t> cleanFiles = FilesUnder(clean);

        for (Fault fault : {Fault::FirstByte, Fault::Halfway, Fault::SizeLimit})
        {
            SCOPED_TRACE("output " + std::to_string(kind) + ", fault " + std::to_string(int(fault)));
            const fs::path out = dir / ("items-out" + std::to_string(folders++));
            fs::create_directories(out);
            {
                ScopedFault armed(fault, cleanBytes, LargestFile(cleanFiles));
                save(kind, out);
            }
            const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;
            EXPECT_TRUE(outcome.IsConsistent());
            EXPECT_FALSE(outcome.Complete());
            for (const auto& [name, size] : FilesUnder(out))
            {
                EXPECT_NE(name.front(), '.') << "a temporary file was left: " << name;
                EXPECT_EQ(name.find(".part"), std::string::npos) << "a temporary file was left: " << name;
                ASSERT_TRUE(cleanFiles.count(name)) << "a file the clean run did not write: " << name;
                EXPECT_EQ(size, cleanFiles.at(name)) << name << " is not whole";
            }
            if (kind == kOutputPst)
            {
                // The PST is gone with every contact, list, appointment, task and mail it held.
                EXPECT_TRUE(fs::is_empty(out));
                EXPECT_TRUE(outcome.bEndedOnError);
                EXPECT_EQ(outcome.Written(), 0);
                EXPECT_EQ(outcome.nFailed, items);
                EXPECT_NE(outcome.strError.find((out / "Outlook.pst").string()), std::string::npos)
                    << outcome.strError;
                EXPECT_NE(outcome.strError.find(ErrorText(fault)), std::string::npos) << outcome.strError;
            }
            else
            {
                // Each card, list, event, task and mail is a file of its own: written whole, or counted
                // with its path. A size limit holds for the calendar database's private copy in the work
                // folder too, as a full disk does when it holds that folder: each calendar and task list
                // is then named as not read, with the database and the reason, one line for the items
                // the clean run wrote into its folder. Met already by the scan, the limit keeps the
                // database's calendars from being listed: its two nodes then stand for all of them.
                const std::map<std::string, std::vector<std::string>> wholeDatabase = {
                    {"local.sqlite", {"Home/", "Work/"}},
                    {"local.sqlite Task", {"Home Task/", "Work Task/"}}};
                // A full disk ends the save; the items it did not reach are counted as such.
                EXPECT_EQ(outcome.bEndedOnError, fault != Fault::SizeLimit) << outcome.strError;
                EXPECT_EQ(outcome.nUnsupported, unsupported);
                EXPECT_GE(outcome.nFailed, 1);
                int64_t expected = items;
                for (const std::string& line : outcome.Lines(ItemFate::Failed))
                {
                    if (line.find("local.sqlite could not be read: it could not be copied") ==
                        std::string::npos)
                    {
                        EXPECT_NE(line.find(out.string()), std::string::npos) << line;
                        continue;
                    }
                    EXPECT_EQ(fault, Fault::SizeLimit) << line;
                    const size_t open = line.find('"'), close = line.find('"', open + 1);
                    ASSERT_NE(close, std::string::npos) << line;
                    const std::string node = line.substr(open + 1, close - open - 1);
                    const auto whole = wholeDatabase.find(node);
                    const std::vector<std::string> folders =
                        whole != wholeDatabase.end() ? whole->second : std::vector<std::string>{node + "/"};
                    int64_t inFolder = 0;
                    for (const auto& [name, size] : cleanFiles)
                        for (const std::string& folder : folders)
                            inFolder += name.rfind(folder, 0) == 0 ? 1 : 0;
                    EXPECT_GE(inFolder, 1) << line;
                    expected += 1 - inFolder;
                }
                EXPECT_EQ(outcome.Written() + outcome.nFailed + outcome.nNotReached, expected);
                EXPECT_EQ(int64_t(FilesUnder(out).size()), outcome.Written());
            }
        }
    }
}

// A run killed in the middle of a new PST leaves nothing in the user's folder: the PST had no name yet.
TEST_F(WriteFaultTest, KilledRunLeavesNoFileBehind)
{
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const pid_t child = ::fork();
    if (child == 0)
    {
        state = OneMailboxSave(frame, kOutputPst, true, out, dir / "in" / "Inbox");
        RunClientSaveJob(*state, frame,
                         [this](CSavetoAll& saver)
                         {
                             const auto import = DefaultSaveOperations(*state, frame).import;
                             saver.Operations().import = [import](const std::string& message)
                             {
                                 static int imported = 0;
                                 if (++imported == 3)
                                     ::raise(SIGKILL); // two mails are in the PST by now
                                 return import(message);
                             };
                         });
        ::_exit(0); // not reached when the kill came
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
    EXPECT_TRUE(fs::is_empty(out)) << FilesUnder(out).begin()->first;
}

} // namespace
} // namespace velquin::test::save
