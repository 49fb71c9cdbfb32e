// The program's own source table: the folder load of a family whose messages are files of their own
// (Opera and Mozilla Mail) reaches the mailbox engine and lists every message file, in order; a Google
// Takeout file scans and loads through the engine's label scan and listing.
#include "scan/CProgressThread.h"
#include "scan/MailSources.h"
#include "scan/ProgressModel.h"
#include "state/MailClientTable.h"
#include "support/RecordingFrameServices.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace velquin;

TEST(ProgramSources, AnOperaFolderLoadListsItsMessageFilesThroughTheEngine)
{
    test::TempDir dir;
    ConversionState state;
    for (const char* subject : {"first", "second"})
    {
        const auto path = dir / (std::string(subject) + ".eml");
        std::ofstream(path) << "From: a@example.org\r\nTo: b@example.org\r\nSubject: " << subject
                            << "\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\nbody\r\n";
        state.m_scan.m_arrMessageFiles.push_back(path.string());
    }
    state.m_selection.m_nChosenClient = kClientOperaMail;
    stParentChildRelationShip folder;
    folder.strName = "Inbox";
    folder.nKind = kFolderMail;
    state.m_scan.m_pSelectedFolder = folder;
    test::RecordingFrameServices frame(state);

    CProgressThread worker(state, frame);
    worker.m_nMode = kModeLoadFolder;
    worker.Run();
    EXPECT_EQ(frame.CallsStartingWith("AddMailRow"),
              (std::vector<std::string>{"AddMailRow 0 first", "AddMailRow 1 second"}));
    EXPECT_EQ(frame.Calls().back(), "JobFinished FolderLoaded");
}

// Google Takeout: a chosen mbox file is label-scanned, and each label folder lists its own mail (and
// "All mail" the mail no label folder lists) through the engine's label listing.
TEST(ProgramSources, ATakeoutFileScansToLabelFoldersThatListTheirMail)
{
    test::TempDir dir;
    const auto mbox = dir / "All mail Including Spam and Trash.mbox";
    {
        std::ofstream out(mbox, std::ios::binary);
        const char* labels[] = {"Inbox", "Work/2023", "Important,Unread", "Inbox,Work/2023"};
        for (int i = 0; i < 4; ++i)
            out << "From 1844347792267117879@xxx\nX-Gmail-Labels: " << labels[i]
                << "\nFrom: a@example.org\nSubject: m" << i
                << "\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody " << i << "\n\n";
    }
    ConversionState state;
    state.m_selection.m_nChosenClient = kClientGoogleTakeout;
    state.m_selection.m_bFileChosen = 1;
    state.m_selection.m_strSelectedPath = mbox.string();
    test::RecordingFrameServices frame(state);
    CProgressThread scan(state, frame);
    scan.m_nMode = kModeScan;
    scan.Run();

    std::map<std::string, std::vector<std::string>> listed;
    for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
    {
        if (item == state.m_scan.m_hScanRootItem)
            continue;
        const auto node = frame.Tree().GetNode(item);
        state.m_scan.m_pSelectedFolder = node->data;
        state.m_scan.m_hSelectedFolderItem = item;
        const size_t before = frame.CallsStartingWith("AddMailRow").size();
        CProgressThread load(state, frame);
        load.m_nMode = kModeLoadFolder;
        load.Run();
        const auto rows = frame.CallsStartingWith("AddMailRow");
        listed[node->text] = std::vector<std::string>(rows.begin() + long(before), rows.end());
    }
    EXPECT_EQ(listed, (std::map<std::string, std::vector<std::string>>{
                          {"All mail", {"AddMailRow 0 m2"}},
                          {"Inbox", {"AddMailRow 0 m0", "AddMailRow 1 m3"}},
                          {"Work", {}},
                          {"2023", {"AddMailRow 0 m1", "AddMailRow 1 m3"}},
                      }));
}

// Every key has its source in the program's table, and the one key list holds every key the maker
// answers: a key the enum and the maker gained but the list did not would have no source in the table.
TEST(ProgramSources, EveryKeyMakesASource)
{
    ConversionState state;
    test::RecordingFrameServices frame(state);
    for (size_t i = 0; i < std::size(kSourceKeys); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(int(kSourceKeys[i]), int(i)); // each key once, in the enum's order
        EXPECT_TRUE(DefaultWorkerSources().Make(kSourceKeys[i], state, frame));
    }
    EXPECT_FALSE(MakeMailSource(SourceKey(std::size(kSourceKeys)), state, frame));
}

// Each client's one source, which its scan, loads, previews and save all go to (the engine when no client
// is chosen), and which of the calendar, address-book and task nodes it reads for a save: the rest are
// counted as not supported.
TEST(ProgramSources, EachClientHasOneSourceThatSavesItsItemNodes)
{
    struct Case
    {
        int client; // -1: none chosen
        bool appleMailAsMbox;
        SourceKey source;
        bool calendar, contacts, tasks;
    };
    const Case cases[] = {
        {kClientThunderbird, false, SourceKey::ProfileReader, true, true, true},
        {kClientSeaMonkey, false, SourceKey::ProfileReader, true, true, true},
        {kClientGoogleTakeout, false, SourceKey::GoogleTakeout, true, true, true},
        {kClientEvolution, false, SourceKey::ProfileReader, false, true, false},
        {kClientMutt, false, SourceKey::ProfileReader, false, true, false},
        {kClientEudora, false, SourceKey::MbxFile, false, true, false},
        {kClientMulberry, false, SourceKey::MbxFile, false, true, false},
        {kClientEntourage, false, SourceKey::MacMbox, false, false, false},
        {kClientAppleMail, false, SourceKey::MacLiveMail, false, false, false},
        {kClientAppleMail, true, SourceKey::MacLiveMail, false, false, false},
        {kClientClawsMail, false, SourceKey::ClawsMail, false, false, false},
        {kClientSylpheed, false, SourceKey::ClawsMail, false, false, false},
        {kClientOperaMail, false, SourceKey::OperaMail, false, true, false},
        {kClientMozillaMail, false, SourceKey::OperaMail, false, true, false},
        {kClientNone, false, SourceKey::Engine, false, false, false},
        {-1, false, SourceKey::Engine, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.client) + (c.appleMailAsMbox ? " mbox layout" : ""));
        ConversionState state;
        state.m_selection.m_nChosenClient = c.client;
        state.m_selection.m_bAppleMailAsMbox = c.appleMailAsMbox;
        test::RecordingFrameServices frame(state);
        ASSERT_EQ(ClientSource(state.m_selection), c.source);
        const auto source = MakeMailSource(c.source, state, frame);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->SavesNodeKind(kFolderCalendar), c.calendar);
        EXPECT_EQ(source->SavesNodeKind(kFolderContacts), c.contacts);
        EXPECT_EQ(source->SavesNodeKind(kFolderTasks), c.tasks);
        EXPECT_FALSE(source->SavesNodeKind(kFolderMail));
    }
}

// The loading dialog's count is the grid's: at every progress report of a folder load it is the rows the
// grid has been sent so far, and at the end all of them, however the worker paces its reports.
TEST(ProgramSources, TheLoadCountIsTheRowsSentToTheGrid)
{
    test::TempDir dir;
    const auto mbox = dir / "Inbox";
    {
        std::ofstream out(mbox, std::ios::binary);
        for (int i = 0; i < 250; ++i)
            out << "From - Mon Jan  1 00:00:00 2024\nFrom: a@example.org\nSubject: m" << i
                << "\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody " << i << "\n\n";
    }
    ConversionState state;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    stParentChildRelationShip folder;
    folder.strName = "Inbox";
    folder.strPath = folder.strText = mbox.string();
    folder.nKind = kFolderMail;
    state.m_scan.m_pSelectedFolder = folder;
    state.m_job.m_nItemsLoaded = 99; // left by an earlier load
    test::RecordingFrameServices frame(state);
    std::vector<std::pair<int64_t, size_t>> reports; // the dialog's count, the rows sent
    frame.SetHook(
        [&](const std::string& call)
        {
            if (call.rfind("UpdateProgress 2|", 0) == 0)
                reports.emplace_back(LoadedItemCount(state), frame.CallsStartingWith("AddMailRow").size());
        });
    CProgressThread load(state, frame);
    load.m_nMode = kModeLoadFolder;
    load.Run();
    ASSERT_EQ(frame.CallsStartingWith("AddMailRow").size(), 250u);
    ASSERT_FALSE(reports.empty());
    for (const auto& [shown, rows] : reports)
        EXPECT_EQ(shown, int64_t(rows));
    EXPECT_EQ(LoadedItemCount(state), 250);
}
