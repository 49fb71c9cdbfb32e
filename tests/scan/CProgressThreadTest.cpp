// The scan, load and save worker: which source each client family reaches, the order of the window
// calls from start to end notice, Stop during a job, and a Stop left over from an earlier job.
#include "scan/CProgressThread.h"
#include "WorkerFakes.h"
#include "scan/CPreviewThread.h"
#include "scan/JobRunner.h"
#include "state/MailClientTable.h"
#include "support/RecordingFrameServices.h"
#include "support/TempDir.h"

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

using namespace velquin;
using velquin::test::LoggingTable;
using velquin::test::RecordingFrameServices;
using Log = std::vector<std::string>;

namespace
{

class WorkerTest : public ::testing::Test
{
protected:
    WorkerTest()
    {
        m_frame.SetHook([this](const std::string& line) { m_log.push_back(line); });
    }

    void RunMode(int mode, const WorkerSourceTable& table)
    {
        CProgressThread worker(m_state, m_frame, table);
        worker.m_nMode = mode;
        worker.Run();
    }
    void ChooseFiles(std::initializer_list<const char*> paths)
    {
        m_state.m_selection.m_bUseFileList = 1;
        for (const char* path : paths)
            m_state.m_selection.m_arrSelectedFiles.push_back({"", path});
    }

    ConversionState m_state;
    RecordingFrameServices m_frame{m_state};
    Log m_log;
};

} // namespace

// Each chosen file goes to the client's source, whose engine scans it the way the client table says for
// the family, and is logged whatever the family; families whose files are not mailbox files scan nothing
// but still log and finish.
TEST_F(WorkerTest, FileListScanCallsTheFamilysEngineScanAndLogsEveryFile)
{
    struct Case
    {
        int client;
        std::optional<FileScanCall> scan; // the engine's scan of each file; none: no scan
        std::string source;               // that scans it
    };
    const Case cases[] = {
        {kClientPocoMail, FileScanCall::Variant, "MbxFile"},
        {kClientEvolution, FileScanCall::Variant, "ProfileReader"},
        {kClientThunderbird, FileScanCall::Plain, "ProfileReader"},
        {kClientEntourage, FileScanCall::Plain, "MacMbox"},
        {kClientGoogleTakeout, FileScanCall::GmailLabels, "GoogleTakeout"},
        {kClientClawsMail, std::nullopt, ""},
        {kClientAppleMail, std::nullopt, ""},
        {-1, std::nullopt, ""},
    };
    for (const auto& c : cases)
    {
        ConversionState state;
        RecordingFrameServices frame(state);
        Log log;
        frame.SetHook([&](const std::string& line) { log.push_back(line); });
        state.m_selection.m_nChosenClient = c.client;
        state.m_selection.m_bUseFileList = 1;
        state.m_selection.m_arrSelectedFiles = {{"", "/m/a"}, {"", "/m/b"}};
        CProgressThread worker(state, frame, LoggingTable(log));
        worker.m_nMode = kModeScan;
        worker.Run();

        EXPECT_EQ(FileListScanCall(state), c.scan) << c.client;
        Log expected = {"AddScanRootItem"};
        for (const auto& [file, index] : {std::pair{"/m/a", "0"}, std::pair{"/m/b", "1"}})
        {
            if (c.scan)
                expected.push_back(c.source + ".ScanChosenFile " + file + " " + index);
            expected.push_back(std::string("AddLogLine ") + file);
        }
        expected.push_back("JobFinished ScanFinished");
        EXPECT_EQ(log, expected) << c.client;
        EXPECT_EQ(state.m_outcome.m_bHasItemsToSave, 1);
        EXPECT_EQ(state.m_outcome.m_bLogAvailable, 1);
        EXPECT_EQ(state.m_job.m_nRunningMode, kModeNone);
    }
}

// Each chosen file's log row carries that file's size, not the size the file check left from whichever
// file it looked at last (a Takeout mbox is not checked the way a profile file is).
TEST_F(WorkerTest, EachLoggedFileCarriesItsOwnSize)
{
    test::TempDir dir;
    const std::string small = (dir.Path() / "small.mbox").string(), big = (dir.Path() / "big.mbox").string();
    std::ofstream(small, std::ios::binary) << std::string(100, 'x');
    std::ofstream(big, std::ios::binary) << std::string(5000, 'x');
    m_state.m_selection.m_nChosenClient = kClientGoogleTakeout;
    m_state.m_outcome.m_nLogFileSize = 777; // left by an earlier check
    ChooseFiles({small.c_str(), big.c_str(), "/no/such/file"});
    std::vector<int64_t> sizes;
    m_frame.SetHook(
        [&](const std::string& line)
        {
            if (line.rfind("AddLogLine ", 0) == 0)
                sizes.push_back(m_state.m_outcome.m_nLogFileSize);
        });
    RunMode(kModeScan, LoggingTable(m_log));
    EXPECT_EQ(sizes, (std::vector<int64_t>{100, 5000, -1}));
}

// A chosen folder or profile goes to the scan entry of the family's source class (the first matching
// row wins); a chosen single file is logged after it.
TEST_F(WorkerTest, FolderScanReachesTheFamilysSourceClass)
{
    struct Case
    {
        int client;         // -1: none chosen
        std::string source; // empty: nothing scanned
    };
    const Case cases[] = {
        {kClientMulberry, "MbxFile"},
        {kClientSeaMonkey, "ProfileReader"},
        {kClientEvolution, "ProfileReader"},
        {kClientEntourage, "MacMbox"},
        {kClientAppleMail, "MacLiveMail"},
        {kClientClawsMail, "ClawsMail"},
        {kClientOperaMail, "OperaMail"},
        {kClientGoogleTakeout, "GoogleTakeout"},
        {-1, ""},
    };
    for (const auto& c : cases)
        for (int fileChosen : {0, 1})
        {
            ConversionState state;
            RecordingFrameServices frame(state);
            Log log;
            frame.SetHook([&](const std::string& line) { log.push_back(line); });
            state.m_selection.m_nChosenClient = c.client;
            state.m_selection.m_strSelectedPath = "/home/u/mail";
            state.m_selection.m_bFileChosen = fileChosen;
            CProgressThread worker(state, frame, LoggingTable(log));
            worker.m_nMode = kModeScan;
            worker.Run();

            Log expected = {"AddScanRootItem"};
            if (!c.source.empty())
                expected.push_back(c.source + ".StartScan /home/u/mail");
            if (fileChosen)
                expected.push_back("AddLogLine /home/u/mail");
            expected.push_back("JobFinished ScanFinished");
            EXPECT_EQ(log, expected) << c.source << " fileChosen " << fileChosen;
        }
}

// Folder loads and previews go to the source that knows the folder's storage; a preview ends with the
// window's notice.
TEST_F(WorkerTest, FolderLoadAndPreviewReachTheRightSource)
{
    struct Case
    {
        int client; // -1: none chosen
        bool appleMailAsMbox;
        std::string loader, previewer;
    };
    const Case cases[] = {
        {kClientAppleMail, true, "MacLiveMail", "MacLiveMail"},
        {kClientAppleMail, false, "MacLiveMail", "MacLiveMail"},
        {kClientOperaMail, false, "OperaMail", "OperaMail"},
        {kClientClawsMail, false, "ClawsMail", "ClawsMail"},
        {kClientPocoMail, false, "MbxFile", "MbxFile"},
        {kClientThunderbird, false, "ProfileReader", "ProfileReader"},
        {kClientEntourage, false, "MacMbox", "MacMbox"},
        {kClientGoogleTakeout, false, "GoogleTakeout", "GoogleTakeout"},
        {-1, false, "Engine", "Engine"},
    };
    for (const auto& c : cases)
    {
        ConversionState state;
        RecordingFrameServices frame(state);
        Log log;
        frame.SetHook([&](const std::string& line) { log.push_back(line); });
        state.m_selection.m_nChosenClient = c.client;
        state.m_selection.m_bAppleMailAsMbox = c.appleMailAsMbox;
        state.m_scan.m_hSelectedFolderItem = 7;
        const auto table = LoggingTable(log);
        CProgressThread worker(state, frame, table);
        worker.m_nMode = kModeLoadFolder;
        worker.Run();
        CPreviewThread(state, frame, table).Run();
        // The source reads the message; the preview worker tells the window what it made of it.
        EXPECT_EQ(log, (Log{c.loader + ".LoadFolderItems 7", "JobFinished FolderLoaded",
                            c.previewer + ".PreviewMessage", "PreviewReady"}))
            << c.loader;
        EXPECT_EQ(state.m_job.m_bClearMailGrid, 1);
    }
}

// Stop pressed while the first of three files is scanned: the later files are neither scanned nor
// logged, the scan ends as stopped, and the request does not outlive the job.
TEST_F(WorkerTest, StopDuringAFileListScanEndsBeforeTheNextFile)
{
    m_state.m_selection.m_nChosenClient = kClientThunderbird;
    ChooseFiles({"/m/a", "/m/b", "/m/c"});
    m_frame.SetHook(
        [this](const std::string& line)
        {
            m_log.push_back(line);
            if (line == "AddLogLine /m/a")
                m_state.m_job.m_bStopProcess = true;
        });
    RunMode(kModeScan, LoggingTable(m_log));
    EXPECT_EQ(m_log, (Log{"AddScanRootItem", "ProfileReader.ScanChosenFile /m/a 0", "AddLogLine /m/a",
                          "JobFinished Stopped"}));
    EXPECT_FALSE(m_state.m_job.m_bStopProcess);
}

// A Stop answered after the last job ended must not abort the next one: every job clears the request
// before it starts.
TEST_F(WorkerTest, AStopLeftFromAnEarlierJobDoesNotAbortTheNext)
{
    m_state.m_selection.m_nChosenClient = kClientThunderbird;
    ChooseFiles({"/m/a", "/m/b"});
    m_state.m_job.m_bStopProcess = true;
    RunMode(kModeScan, LoggingTable(m_log));
    EXPECT_EQ(m_frame.CallsStartingWith("AddLogLine").size(), 2u);
    EXPECT_EQ(m_log.back(), "JobFinished ScanFinished");

    // The preview clears it too: a preview source polling the flag would otherwise give up at once.
    bool stoppedDuringPreview = true;
    WorkerSourceTable table;
    struct Probe : IMailSource
    {
        ConversionState& state;
        bool& seen;
        Probe(ConversionState& s, bool& b) : state(s), seen(b) {}
        void PreviewMessage() override { seen = state.m_job.m_bStopProcess; }
    };
    table.sources[SourceKey::ProfileReader] = [&](ConversionState& s, IFrameServices&)
    { return std::make_unique<Probe>(s, stoppedDuringPreview); };
    m_state.m_job.m_bStopProcess = true;
    CPreviewThread(m_state, m_frame, table).Run();
    EXPECT_FALSE(stoppedDuringPreview);
}

// The save mode's saver is plugged in by the saving engine; the worker turns its outcome into the end
// notice: completed, stopped (items were left unreached), or none at all.
TEST_F(WorkerTest, SaveEndsWithTheNoticeOfItsOutcome)
{
    struct Case
    {
        const char* name;
        std::function<bool(ConversionState&, IFrameServices&)> save;
        Log expected;
    };
    const Case cases[] = {
        {"no saver yet", nullptr, {"JobFinished SaveCompleted"}},
        {"saved", [](ConversionState&, IFrameServices&) { return true; }, {"JobFinished SaveCompleted"}},
        {"stopped",
         [](ConversionState& s, IFrameServices&)
         {
             s.m_job.m_bStopProcess = true;
             s.m_outcome.m_saveOutcome.bStopped = true;
             return true;
         },
         {"JobFinished Stopped"}},
        // Asked to stop once every item was written: nothing was cut short, and the save says so.
        {"stop after the last item",
         [](ConversionState& s, IFrameServices&)
         {
             s.m_outcome.m_saveOutcome = SaveOutcome(); // each save starts its outcome afresh
             s.m_job.m_bStopProcess = true;
             return true;
         },
         {"JobFinished SaveCompleted"}},
        {"invalid profile", [](ConversionState&, IFrameServices&) { return false; }, {}},
    };
    for (const auto& c : cases)
    {
        m_log.clear();
        m_state.m_output.m_nPstIndex = 4;
        WorkerSourceTable table;
        table.save = c.save;
        RunMode(kModeSave, table);
        EXPECT_EQ(m_log, c.expected) << c.name;
        EXPECT_EQ(m_state.m_output.m_nPstIndex, 0) << c.name;
        EXPECT_FALSE(m_state.m_job.m_bStopProcess) << c.name;
        EXPECT_EQ(m_state.m_outcome.m_bHasItemsToSave, 1) << c.name;
    }
}

// A family whose source class is not in the program yet, and an unknown mode, end cleanly.
TEST_F(WorkerTest, MissingSourceClassesAndUnknownModesEndCleanly)
{
    m_state.m_selection.m_nChosenClient = kClientClawsMail;
    m_state.m_selection.m_strSelectedPath = "/m";
    RunMode(kModeScan, WorkerSourceTable{});
    RunMode(kModeLoadFolder, WorkerSourceTable{});
    RunMode(99, WorkerSourceTable{});
    EXPECT_EQ(m_log, (Log{"AddScanRootItem", "JobFinished ScanFinished", "JobFinished FolderLoaded"}));
    EXPECT_EQ(m_state.m_outcome.m_bHasItemsToSave, 1);
}

// On the job's own thread: every window call of the job comes before the dialog's close, and the
// close comes exactly once.
TEST_F(WorkerTest, TheDialogClosesAfterTheJobsLastCall)
{
    m_state.m_selection.m_nChosenClient = kClientThunderbird;
    ChooseFiles({"/m/a"});
    std::mutex mutex;
    Log log;
    m_frame.SetHook(
        [&](const std::string& line)
        {
            std::lock_guard lock(mutex);
            log.push_back(line);
        });
    const auto table = LoggingTable(m_log);
    CProgressThread worker(m_state, m_frame, table);
    worker.m_nMode = kModeScan;
    {
        JobRunner runner([&] { worker.Run(); });
        runner.OnEnded(
            [&]
            {
                std::lock_guard lock(mutex);
                log.push_back("DialogClosed");
            });
        runner.Start();
        runner.Join();
    }
    EXPECT_EQ(log, (Log{"AddScanRootItem", "AddLogLine /m/a", "JobFinished ScanFinished", "DialogClosed"}));
}
