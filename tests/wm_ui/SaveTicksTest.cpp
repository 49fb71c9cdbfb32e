// The folder tree's ticks after a save through the real window, under the window manager: a complete save
// leaves no folder ticked (a second Save says there is nothing to save until folders are ticked again),
// and a save stopped in its first folder leaves that folder unticked and the folders it did not reach
// ticked, in the tree the user sees as in the model. Screenshots of the window after each save are kept
// under the build folder.
#include "app/CMainFrame.h"
#include "platform/SettingsStore.h"
#include "scan/ui/CProgressControl.h"
#include "state/MailClientTable.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"
#include "support/MailFixtures.h"
#include "support/ProgressDialogs.h"
#include "support/TempDir.h"
#include "views/CLeftTreeCtrl.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;
using test::DialogDriver;
using test::Drive;
using test::OnUi;
using test::ShownProgressDialog;

class SaveTicksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::Instance().SetFiles(dir.Path() / "settings.ini", dir.Path() / "system.ini");
        frame = test::OpenMainWindow("save ticks test");
        test::MakeThunderbirdProfile(profile);
    }
    void TearDown() override
    {
        test::CloseMainWindow(frame);
        SettingsStore::Instance().SetFiles({}, {});
    }

    // Scans the profile behind the progress dialog and answers "Conversion Complete"; every folder
    // starts ticked.
    void Scan()
    {
        frame->State().m_selection.m_nChosenClient = kClientThunderbird;
        frame->State().m_selection.m_strSelectedPath = profile.string();
        Drive([&] { frame->RunProgressJob(kModeScan); },
              [](DialogDriver& d)
              {
                  ASSERT_TRUE(d.WaitFor("Conversion Complete"));
                  ASSERT_TRUE(d.Press("Conversion Complete", "OK"));
              });
        ASSERT_EQ(frame->State().m_outcome.m_strScanState, "ScanCompleted");
    }

    // Save, Other Formats, EML, into out: the dialogs up to the save job. during acts while it runs.
    void StartEmlSave(DialogDriver& d)
    {
        ASSERT_TRUE(d.WaitFor("Save As"));
        ASSERT_TRUE(d.ChooseOption("Save As", "Other Formats"));
        ASSERT_TRUE(d.SelectItem("Save As", "FormatList", 2));
        ASSERT_TRUE(d.Press("Save As", "Next"));
        ASSERT_TRUE(d.WaitFor("Choose Destination"));
        ASSERT_TRUE(d.SetText("Choose Destination", "DestinationPath", wxString::FromUTF8(out.string())));
        ASSERT_TRUE(d.Press("Choose Destination", "Save"));
    }

    // Every mail folder by its path below the scan root, with the state its box shows in the tree
    // control and, when the model differs, the model's after a "/".
    std::map<std::string, std::string> Ticks()
    {
        return OnUi(
            [this]
            {
                static const char* const names[] = {"?", "off", "on", "mixed"};
                std::map<std::string, std::string> ticks;
                FolderTreeModel& tree = frame->Tree();
                CLeftTreeCtrl& control = frame->FolderTreeCtrl();
                const TreeItem root = frame->State().m_scan.m_hScanRootItem;
                for (TreeItem item : tree.Walk(root))
                {
                    std::string path;
                    for (TreeItem a = item; a != 0 && a != root; a = tree.GetParent(a))
                        path = tree.GetNode(a)->text + (path.empty() ? "" : "/" + path);
                    const int shown = control.GetItemState(control.ItemOf(item));
                    const int model = static_cast<int>(tree.GetCheck(item));
                    std::string text = names[shown >= 1 && shown <= 3 ? shown : 0];
                    if (shown != model)
                        text += std::string("/") + names[model >= 1 && model <= 3 ? model : 0];
                    ticks[path.empty() ? "(root)" : path] = text;
                }
                return ticks;
            });
    }

    test::Watchdog watchdog{std::chrono::seconds(600)};
    test::TempDir dir;
    fs::path profile = dir.Path() / "profile";
    fs::path out = dir.Path() / "out";
    CMainFrame* frame = nullptr;
};

// A complete save clears the tick of every folder it handled: none stays ticked, and Save then says
// there is nothing to save instead of saving the same folders again.
TEST_F(SaveTicksTest, ACompleteSaveLeavesNoFolderTicked)
{
    fs::create_directories(out);
    Scan();
    Drive([&] { frame->OnSaveConvertedFile(); },
          [&](DialogDriver& d)
          {
              StartEmlSave(d);
              ASSERT_TRUE(d.WaitFor("Saving Completed"));
              ASSERT_TRUE(d.Press("Saving Completed", "OK"));
              ASSERT_TRUE(d.WaitGone("Saving Completed"));
          });
    EXPECT_TRUE(frame->State().m_outcome.m_saveOutcome.Complete());
    EXPECT_GT(frame->State().m_outcome.m_saveOutcome.nSaved, 0);
    const std::map<std::string, std::string> ticks = Ticks();
    for (const auto& [path, state] : ticks)
        EXPECT_EQ(state, "off") << path;
    EXPECT_TRUE(test::SaveScreenshot(frame, "save-ticks-after-complete-save"));

    Drive([&] { frame->OnSaveConvertedFile(); },
          [](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Save")) << "Save did not say that nothing is ticked";
              ASSERT_TRUE(d.Press("Save", "OK"));
              ASSERT_TRUE(d.WaitGone("Save"));
          });
    EXPECT_EQ(test::ModalStack::Instance().Top(), nullptr) << "a save dialog opened with nothing ticked";
}

// A save stopped while it writes its first folder: that folder loses its tick, the folders it did not
// reach keep theirs, and the folders above them show as partly ticked.
TEST_F(SaveTicksTest, AStoppedSaveKeepsTheTicksOfFoldersNotReached)
{
    // A first folder long enough to be stopped in.
    {
        std::ofstream archive(profile / "Mail" / "Local Folders" / "Archive", std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            archive << test::FixtureMessage("a@example.org", "Archived " + std::to_string(i),
                                            "Mon, 04 Mar 2024 10:00:00 +0000", "Old mail");
    }
    fs::create_directories(out);
    Scan();
    Drive([&] { frame->OnSaveConvertedFile(); },
          [&](DialogDriver& d)
          {
              StartEmlSave(d);
              ASSERT_TRUE(d.WaitUntil(
                  []
                  {
                      auto* dialog = ShownProgressDialog();
                      return dialog && dialog->Model().FolderLine().find("Archive") != std::string::npos;
                  },
                  "the save in its first folder"));
              test::PressStop();
              ASSERT_TRUE(d.WaitUntil(test::StopQuestionUp, "the stop question"));
              OnUi([] { ShownProgressDialog()->StopQuestion()->EndModal(wxID_YES); });
              // A stopped save ends with the completion dialog, which says what was written and where.
              ASSERT_TRUE(d.WaitUntil([] { return ShownProgressDialog() == nullptr; }, "the job's end"));
              ASSERT_TRUE(d.WaitFor("Saving Completed"));
              ASSERT_TRUE(d.Press("Saving Completed", "OK"));
              ASSERT_TRUE(d.WaitGone("Saving Completed"));
          });
    EXPECT_EQ(frame->LastJobEnd(), JobEnd::Stopped);
    const std::map<std::string, std::string> expected = {
        {"(root)", "mixed"},           {"Local Folders", "mixed"},         {"Local Folders/Archive", "off"},
        {"Local Folders/Inbox", "on"}, {"Local Folders/Inbox/Work", "on"}, {"Local Folders/Sent", "on"},
        {"Local Folders/Trash", "on"},
    };
    EXPECT_EQ(Ticks(), expected);
    EXPECT_TRUE(test::SaveScreenshot(frame, "save-ticks-after-stopped-save"));
}

} // namespace
} // namespace velquin
