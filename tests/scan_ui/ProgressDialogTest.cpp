// The real wait dialogs under a display: a scan of a mailbox closes its progress dialog, Stop asks its
// question and stops a long scan, a question still open when the job ends is dismissed with the
// dialog, jobs that end before their dialog is up (a preview, the file check) close it all the same,
// and so does a job that ends while a box is open above its dialog. A driver thread acts on the UI
// thread the way a user would, through posted calls.
#include "app/CMainFrame.h"
#include "app/SingleLineStartStop.h"
#include "scan/ui/CProgressControl.h"
#include "state/MailClientTable.h"
#include "support/DialogDriver.h"
#include "support/TempDir.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <new>
#include <thread>

using namespace velquin;
using namespace std::chrono_literals;
using test::OnUi;
using test::Watchdog;

namespace
{

// Polls a condition on the UI thread until it holds (a test's wait; the product never polls).
template <class F>
bool WaitOnUi(F condition, std::chrono::seconds limit = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (OnUi(condition))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The modal progress dialog that is up, or null.
CProgressControl* ShownProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CProgressControl*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

bool AnyDialogLeft()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxDialog*>(window) && window->IsShown())
            return true;
    return false;
}

void PressStop()
{
    // Posted, not waited for: the press opens the question's own modal loop.
    test::PostToUi(
        []
        {
            CProgressControl* dialog = ShownProgressDialog();
            if (!dialog)
                return;
            wxCommandEvent press(wxEVT_BUTTON, dialog->StopButton()->GetId());
            press.SetEventObject(dialog->StopButton());
            dialog->StopButton()->GetEventHandler()->ProcessEvent(press);
        });
}

// Stands in for the engine's mailbox-file scan: inserts the file's folder node and reports progress
// like a reader going through the file, so the dialog has something to show.
class FileScanSource : public IMailSource
{
public:
    FileScanSource(ConversionState& state, IFrameServices& frame, std::function<void()> during)
        : m_state(state), m_frame(frame), m_during(std::move(during))
    {
    }
    void ScanChosenFile(const std::string& path, int index) override
    {
        if (m_during)
            m_during();
        m_state.m_job.m_nProgressPhase = 2;
        m_state.m_job.m_strProgressFolder = "Inbox";
        m_state.m_job.m_strProgressItem = "message " + std::to_string(index);
        m_frame.UpdateProgress();
        stParentChildRelationShip folder;
        folder.strName = folder.strPath = folder.strText = path;
        m_frame.AddFolderToTree(folder);
    }

private:
    ConversionState& m_state;
    IFrameServices& m_frame;
    std::function<void()> m_during;
};

WorkerSourceTable ScanTable(std::function<void()> during = nullptr)
{
    WorkerSourceTable table;
    // The Thunderbird client's source, which scans its chosen files.
    table.sources[SourceKey::ProfileReader] = [during](ConversionState& s, IFrameServices& f)
    { return std::make_unique<FileScanSource>(s, f, during); };
    return table;
}

class ProgressDialog : public ::testing::Test
{
protected:
    ProgressDialog()
    {
        m_frame = test::OpenMainWindow("progress dialog test");
        m_mailbox = m_dir / "Inbox";
        std::ofstream(m_mailbox) << "From - Mon Jan  1 00:00:00 2024\nSubject: one\n\nbody\n"
                                 << std::string(100, 'x') << "\n";
    }
    ~ProgressDialog() override { test::CloseMainWindow(m_frame); }

    ConversionState& State() { return m_frame->State(); }
    void ChooseFiles(size_t copies)
    {
        State().m_selection.m_nChosenClient = kClientThunderbird;
        State().m_selection.m_bUseFileList = 1;
        State().m_selection.m_arrSelectedFiles.assign(copies, {"", m_mailbox.string()});
    }

    test::TempDir m_dir;
    std::filesystem::path m_mailbox;
    Watchdog m_watchdog{300s};
    CMainFrame* m_frame = nullptr;
    // The window reports a scan's end in a box of its own ("Conversion Complete", "Invalid Folder", "Stop
    // Process"); these tests are about the wait dialogs, so such a box is answered once it is on top.
    test::BoxAnswerer m_scanEndBoxes{wxID_OK};
};

} // namespace

// The program's own sources: a Thunderbird mailbox file chosen on its own is scanned by the profile
// reader into a folder node, and the dialog closes with the scan's end.
TEST_F(ProgressDialog, AScanOfAMailboxFillsTheTreeAndClosesTheDialog)
{
    State().m_selection.m_nChosenClient = kClientThunderbird;
    State().m_selection.m_bFileChosen = 1;
    State().m_selection.m_strSelectedPath = m_mailbox.string();
    m_frame->RunProgressJob(kModeScan);
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::ScanFinished);
    bool found = false;
    for (TreeItem item : m_frame->Tree().Walk(State().m_scan.m_hScanRootItem))
        found = found || m_frame->Tree().GetNode(item)->data.strPath == m_mailbox.string();
    EXPECT_TRUE(found) << "no folder node for the mailbox";
    EXPECT_FALSE(AnyDialogLeft());
}

// A chosen list goes to the engine's mailbox-file scan: one folder node per file that opens.
TEST_F(ProgressDialog, AScanOfAChosenListAddsANodePerMailbox)
{
    ChooseFiles(2);
    State().m_selection.m_arrSelectedFiles[1].strPath = (m_dir / "missing").string();
    m_frame->RunProgressJob(kModeScan);
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::ScanFinished);
    const auto nodes = m_frame->Tree().GetChildren(State().m_scan.m_hScanRootItem);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(m_frame->Tree().GetNode(nodes[0])->data.strPath, m_mailbox.string());
    EXPECT_FALSE(AnyDialogLeft());
}

// A long scan: the dialog shows the job's reports, Stop asks its question, Yes stops the scan before
// the next file, and both the question and the dialog are gone afterwards. The job is a stand-in
// that reports every file, so that Stop surely lands while it runs.
TEST_F(ProgressDialog, StopOnALongScanAsksThenStopsAndBothDialogsClose)
{
    const size_t files = 200000;
    ChooseFiles(files);
    std::string folderLine, question;
    std::thread driver(
        [&]
        {
            ASSERT_TRUE(WaitOnUi(
                []
                {
                    auto* dialog = ShownProgressDialog();
                    return dialog && dialog->Model().StepCounter() > 3;
                }));
            folderLine = OnUi([] { return ShownProgressDialog()->Model().FolderLine(); });
            PressStop();
            ASSERT_TRUE(WaitOnUi(
                []
                {
                    auto* dialog = ShownProgressDialog();
                    return dialog && dialog->StopQuestion() && dialog->StopQuestion()->IsModal();
                }));
            question = OnUi(
                []
                {
                    auto* box = dynamic_cast<wxMessageDialogBase*>(ShownProgressDialog()->StopQuestion());
                    std::string texts = box->GetTitle().utf8_string() + "|" + box->GetMessage().utf8_string();
                    box->EndModal(wxID_YES);
                    return texts;
                });
        });
    m_frame->RunProgressJob(kModeScan, ScanTable());
    driver.join();
    EXPECT_EQ(folderLine, "Processing folder:  Inbox");
    EXPECT_EQ(question,
              "Stop Process|\nThe process can't be resumed from current stage.\nDo you want to stop it?");
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::Stopped);
    EXPECT_LT(m_frame->Tree().GetChildren(State().m_scan.m_hScanRootItem).size(), files);
    EXPECT_FALSE(State().m_job.m_bStopProcess);
    EXPECT_FALSE(AnyDialogLeft());
}

// The real road of a long folder load: a generated mailbox of many messages is listed by the profile
// reader and the engine; Stop and Yes end the listing early, and both dialogs close.
TEST_F(ProgressDialog, StopDuringALongFolderLoadEndsTheListingEarly)
{
    const int messages = 50000;
    const auto big = m_dir / "Big";
    {
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < messages; ++i)
            out << "From - Mon Jan  1 00:00:00 2024\nFrom: a@example.org\nTo: b@example.org\nSubject: "
                   "message "
                << i << "\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody " << i << "\n\n";
    }
    State().m_selection.m_nChosenClient = kClientThunderbird;
    stParentChildRelationShip node;
    node.strName = "Big";
    node.strPath = node.strText = big.string();
    node.nKind = kFolderMail;
    State().m_scan.m_pSelectedFolder = node;
    std::thread driver(
        [&]
        {
            ASSERT_TRUE(WaitOnUi(
                []
                {
                    auto* dialog = ShownProgressDialog();
                    return dialog && dialog->Model().StepCounter() > 0;
                },
                120s));
            PressStop();
            ASSERT_TRUE(WaitOnUi(
                []
                {
                    auto* dialog = ShownProgressDialog();
                    return dialog && dialog->StopQuestion() && dialog->StopQuestion()->IsModal();
                }));
            OnUi(
                []
                {
                    ShownProgressDialog()->StopQuestion()->EndModal(wxID_YES);
                    return true;
                });
        });
    m_frame->RunProgressJob(kModeLoadFolder);
    driver.join();
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::FolderLoaded);
    EXPECT_GT(m_frame->MailRowCount(), 0u);
    EXPECT_LT(m_frame->MailRowCount(), static_cast<size_t>(messages));
    EXPECT_FALSE(State().m_job.m_bStopProcess);
    EXPECT_FALSE(AnyDialogLeft());
}

// The job ends while the Stop question is still open: the question is dismissed without stopping
// anything, and the dialog closes with it.
TEST_F(ProgressDialog, AQuestionOpenWhenTheJobEndsIsDismissedWithTheDialog)
{
    ChooseFiles(1);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::thread driver(
        [&]
        {
            WaitOnUi([] { return ShownProgressDialog() != nullptr; });
            PressStop();
            WaitOnUi(
                []
                {
                    auto* dialog = ShownProgressDialog();
                    return dialog && dialog->StopQuestion() && dialog->StopQuestion()->IsModal();
                });
            release.set_value();
        });
    m_frame->RunProgressJob(kModeScan, ScanTable([released] { released.wait(); }));
    driver.join();
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::ScanFinished);
    EXPECT_FALSE(State().m_job.m_bStopProcess);
    EXPECT_FALSE(AnyDialogLeft());
}

// Jobs that are over before their dialog can be shown: a preview with nothing to prepare, the file
// check of one small file, and a scan with no source at all.
TEST_F(ProgressDialog, JobsThatEndBeforeTheirDialogShowsStillCloseIt)
{
    m_frame->RunPreviewJob(WorkerSourceTable{});
    m_frame->RunProgressJob(kModeScan, WorkerSourceTable{});
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::ScanFinished);

    State().m_selection.m_nChosenClient = kClientThunderbird;
    State().m_selection.m_bFileChosen = 1;
    State().m_selection.m_strSelectedPath = m_mailbox.string();
    EXPECT_EQ(m_frame->RunFileCheck(), 1);
    State().m_selection.m_strSelectedPath = (m_dir / "missing").string();
    EXPECT_EQ(m_frame->RunFileCheck(), 0);
    EXPECT_FALSE(AnyDialogLeft());
}

// A box queued before a job (the notice of the job before it) opens above the job's wait dialog, and the
// job ends while the box is up. The toolkit cannot end a dialog whose loop has another loop running above
// it: the wait dialog closes once the box is answered.
TEST_F(ProgressDialog, AJobThatEndsUnderABoxClosesItsDialogOnceTheBoxIsAnswered)
{
    ChooseFiles(1);
    m_scanEndBoxes.Stop();
    std::atomic<bool> boxUp{false};
    CProgressControl* covered = nullptr;
    m_frame->CallAfter(
        [&]
        {
            covered = ShownProgressDialog();
            boxUp = true;
            m_frame->ShowMessageBox("Notice", "\nQueued before the job.", MessageIcon::Information, true);
        });
    // The box is answered only after the job's end has reached the covered dialog.
    wxTimer answer;
    answer.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    auto* box = dynamic_cast<SingleLineStartStop*>(test::ModalStack::Instance().Top());
                    if (box && covered && covered->HasJobEnded())
                        box->EndModal(wxID_OK);
                });
    answer.Start(20);
    m_frame->RunProgressJob(kModeScan, ScanTable(
                                           [&]
                                           {
                                               while (!boxUp)
                                                   std::this_thread::sleep_for(5ms);
                                           }));
    m_scanEndBoxes.Start(30);
    EXPECT_NE(covered, nullptr) << "the box did not open above the wait dialog";
    EXPECT_EQ(m_frame->LastJobEnd(), JobEnd::ScanFinished);
    EXPECT_FALSE(AnyDialogLeft());
}

// A job ended by an exception that escaped its worker (a save out of memory) is not passed over: its
// dialog closes, the window says so in a box, the save is recorded as incomplete, no job is left running
// and Save is enabled again.
TEST_F(ProgressDialog, AJobEndedByAnExceptionIsReportedInTheWindow)
{
    WorkerSourceTable table;
    table.save = [](ConversionState&, IFrameServices&) -> bool { throw std::bad_alloc(); };
    State().m_outcome.m_bHasItemsToSave = 1;
    m_frame->RunProgressJob(kModeSave, table);
    EXPECT_TRUE(m_scanEndBoxes.Saw("Job Failed"));
    EXPECT_EQ(State().m_job.m_nRunningMode, kModeNone);
    EXPECT_EQ(State().m_outcome.m_bHasItemsToSave, 1);
    EXPECT_EQ(State().m_outcome.m_strSaveState, "SaveIncomplete");
    EXPECT_TRUE(State().m_outcome.m_saveOutcome.bEndedOnError);
    EXPECT_EQ(State().m_outcome.m_saveOutcome.strError, "out of memory");
    EXPECT_FALSE(AnyDialogLeft());
}

int main(int argc, char** argv)
{
    return test::RunWindowTests(argc, argv);
}
