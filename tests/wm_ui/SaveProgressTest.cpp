// A save of a generated mailbox through the real window under a window manager, with the program's own
// writers slowed down so that a person's pace can be kept: the progress bar follows the files written;
// Stop holds the save while its question is open, so nothing more is written and the save cannot end
// behind it; No lets it run to its end, which it then says; Yes ends it with a dialog that says how many
// items were written, where, and how many were not. Screenshots of the question and of both endings are
// kept under the build folder.
#include "app/CMainFrame.h"
#include "output/CSavetoAll.h"
#include "scan/MailSources.h"
#include "scan/ui/CProgressControl.h"
#include "state/MailClientTable.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"
#include "support/ProgressDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

// Xlib last: its macros would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DialogDriver;
using test::Drive;
using test::OnUi;
using test::ShownProgressDialog;

constexpr int kMails = 60;

// The dialog's text with its line breaks as spaces: the dialog wraps long lines where it likes.
std::string Flat(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

size_t FilesIn(const fs::path& folder)
{
    size_t files = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            ++files;
    return files;
}

// The program's save with its own writers, each mail held back by perMail, on one writer thread so that
// the files on disk are the items the save has handled.
WorkerSourceTable SlowSave(std::chrono::milliseconds perMail)
{
    WorkerSourceTable table = DefaultWorkerSources();
    table.save = [perMail](ConversionState& state, IFrameServices& frame)
    {
        return RunClientSaveJob(state, frame,
                                [perMail](CSavetoAll& saver)
                                {
                                    saver.SetWriterThreads(1);
                                    auto render = saver.Operations().render;
                                    saver.Operations().render = [render, perMail](const MapiMessage& item,
                                                                                  const std::string& message,
                                                                                  int type, ByteSink& out)
                                    {
                                        std::this_thread::sleep_for(perMail);
                                        render(item, message, type, out);
                                    };
                                });
    };
    return table;
}

class SaveProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = test::OpenMainWindow("save progress test");
        std::ofstream mbox(dir / "Inbox", std::ios::binary);
        for (int i = 0; i < kMails; ++i)
            mbox << "From - Mon Jan  1 00:00:00 2024\nFrom: a@example.org\nTo: b@example.org\nSubject: mail "
                 << i << "\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody " << i << "\n\n";
        mbox.close();
        ConversionState& state = frame->State();
        state.m_selection.m_nChosenClient = kClientThunderbird;
        stParentChildRelationShip root, inbox;
        root.strName = "Root";
        state.m_scan.m_hScanRootItem = frame->Tree().InsertItem(0, "Root", 0, root);
        inbox.strName = "Inbox";
        inbox.strPath = inbox.strText = (dir / "Inbox").string();
        frame->Tree().InsertItem(state.m_scan.m_hScanRootItem, "Inbox", 0, inbox);
        frame->Tree().SetCheck(state.m_scan.m_hScanRootItem, CheckState::Checked);
        state.m_output.m_nOutputType = kOutputEml;
        state.m_output.m_bNewPst = 1;
        state.m_output.m_strOutputFolder = out.string();
        fs::create_directories(out);
    }
    void TearDown() override { test::CloseMainWindow(frame); }

    // Presses Stop and waits for its question; the files written when it was up.
    size_t AskToStop(DialogDriver& d)
    {
        test::PressStop();
        EXPECT_TRUE(d.WaitUntil(test::StopQuestionUp, "the Stop question"));
        return FilesIn(out);
    }

    // The save waits while the question is open: the mail in hand is finished, nothing after it.
    void ExpectTheSaveWaits(size_t whenAsked)
    {
        std::this_thread::sleep_for(600ms);
        const size_t settled = FilesIn(out);
        EXPECT_LE(settled, whenAsked + 1) << "the save went on under its Stop question";
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(FilesIn(out), settled) << "the save went on under its Stop question";
        EXPECT_TRUE(OnUi([] { return ShownProgressDialog() != nullptr; })) << "the save ended behind it";
    }

    static void Answer(int answer)
    {
        OnUi(
            [answer]
            {
                ShownProgressDialog()->StopQuestion()->EndModal(answer);
                return true;
            });
    }

    static void Shoot(const DialogDriver& d, const wxString& title, const std::string& name)
    {
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(test::SaveScreenRect(d.ScreenRect(title), name)) << name;
    }

    // The completion dialog's message (its picture kept under shot), then OK; empty when it did not show.
    static std::string CloseCompletion(const DialogDriver& d, const std::string& shot)
    {
        if (!d.WaitFor("Saving Completed"))
        {
            ADD_FAILURE() << "no completion dialog";
            return {};
        }
        const std::string said = Flat(d.Text("Saving Completed", "Message"));
        Shoot(d, "Saving Completed", shot);
        EXPECT_TRUE(d.Press("Saving Completed", "OK"));
        EXPECT_TRUE(d.WaitGone("Saving Completed"));
        return said;
    }

    test::TempDir dir;
    fs::path out = dir / "out";
    CMainFrame* frame = nullptr;
    test::Watchdog watchdog{std::chrono::seconds(300)};
};

// The bar is the share of the items handled: sampled while the save runs, it stays within a few items
// of the files on disk (it is redrawn ten times a second). Yes stops the save: the dialog says how many
// items were written, into which folder, and how many were not; the files on disk are those it counts.
TEST_F(SaveProgressTest, TheBarFollowsTheFilesAndAStopSaysWhatWasWrittenAndWhatWasNot)
{
    std::string said;
    int samples = 0;
    Drive([&] { frame->RunProgressJob(kModeSave, SlowSave(40ms)); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitUntil([&] { return FilesIn(out) >= size_t(kMails / 6); }, "the first files"));
              for (int i = 0; i < 8; ++i, std::this_thread::sleep_for(150ms))
              {
                  const auto [bar, files] = OnUi(
                      [this]
                      {
                          CProgressControl* dialog = ShownProgressDialog();
                          return std::pair<int, size_t>(dialog ? dialog->Model().BarPosition() : -1,
                                                        FilesIn(out));
                      });
                  if (bar < 0)
                      break;
                  ++samples;
                  const double shown = bar / double(ProgressModel::kBarRange);
                  const double written = double(files) / kMails;
                  EXPECT_NEAR(shown, written, 0.12) << "bar " << bar << " with " << files << " files";
              }
              EXPECT_TRUE(test::SaveScreenRect(wxRect(0, 0, 1280, 1024), "wm-save-progress"));
              const size_t asked = AskToStop(d);
              Shoot(d, "Stop Process", "wm-save-stop-question");
              ExpectTheSaveWaits(asked);
              Answer(wxID_YES);
              said = CloseCompletion(d, "wm-save-stopped");
          });
    EXPECT_GE(samples, 3);
    const SaveOutcome& outcome = frame->State().m_outcome.m_saveOutcome;
    const int64_t written = int64_t(FilesIn(out));
    EXPECT_EQ(frame->LastJobEnd(), JobEnd::Stopped);
    EXPECT_TRUE(outcome.bStopped);
    EXPECT_EQ(outcome.Written(), written);
    EXPECT_EQ(outcome.nNotReached, kMails - written);
    EXPECT_NE(said.find("stopped"), std::string::npos) << said;
    EXPECT_NE(said.find("Items saved: " + std::to_string(written)), std::string::npos) << said;
    EXPECT_NE(said.find("Written into: " + out.string()), std::string::npos) << said;
    EXPECT_NE(
        said.find("Items not written because the save was stopped: " + std::to_string(kMails - written)),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("successfully"), std::string::npos) << said;
    EXPECT_EQ(frame->State().m_outcome.m_strSaveState, "SaveAborted");
}

// The question stays open past the time the rest of the save would take: the save neither goes on nor
// ends behind it. No lets it run to its end, which the dialog then calls a success.
TEST_F(SaveProgressTest, NoAfterALongQuestionLetsTheSaveRunToItsEnd)
{
    std::string said;
    Drive([&] { frame->RunProgressJob(kModeSave, SlowSave(40ms)); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(
                  d.WaitUntil([&] { return FilesIn(out) >= size_t(kMails - 10); }, "most of the files"));
              const size_t asked = AskToStop(d);
              ExpectTheSaveWaits(asked);
              Answer(wxID_NO);
              said = CloseCompletion(d, "wm-save-not-stopped");
          });
    EXPECT_EQ(frame->LastJobEnd(), JobEnd::SaveCompleted);
    EXPECT_EQ(FilesIn(out), size_t(kMails));
    EXPECT_NE(said.find("successfully"), std::string::npos) << said;
    EXPECT_NE(said.find("Items saved: " + std::to_string(kMails)), std::string::npos) << said;
}

} // namespace
} // namespace velquin
