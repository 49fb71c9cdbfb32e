// The main window under a virtual X server: a scan's folders in the tree, a
// folder's mail in the grid with "Items:N", a mail in the reading pane, the reading pane moved below the
// grid, the message box's answers. The window is driven through IFrameServices from a worker thread, as
// the scan and load workers drive it. Each test leaves a screenshot under the build folder.
#include "app/SingleLineStartStop.h"
#include "frame/FolderInsertion.h"
#include "platform/CRegistry.h"
#include "platform/TempFolders.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/wx.h>

// Last: it brings Xlib, whose macros (None, Bool, Status) would break the headers above.
#include "MainWindowFixture.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;

using test::BoxAnswerer;
using test::Pump;
using test::PumpUntil;

TEST_F(MainWindowTest, ScanFillsTheTreeAndSelectingAFolderFillsTheGrid)
{
    EXPECT_EQ(frame->CurrentView(), 0); // the scan list alone until a folder is chosen
    EXPECT_FALSE(frame->SaveElementShown());

    BoxAnswerer closer(wxID_OK);
    Scan();
    ASSERT_TRUE(PumpUntil([&] { return !closer.captions.empty(); }));
    Pump(200);
    EXPECT_EQ(closer.captions, std::vector<std::string>{"Conversion Complete"});
    EXPECT_EQ(frame->State().m_outcome.m_strScanState, "ScanCompleted");

    // The tree mirrors the model: root, the local folder and its four folders, all ticked; the Inbox was
    // selected, which switched to the mail view.
    CLeftTreeCtrl& tree = frame->FolderTreeCtrl();
    EXPECT_EQ(tree.GetCount(), 6u);
    EXPECT_EQ(tree.GetItemText(tree.ItemOf(frame->State().m_scan.m_hScanRootItem)),
              "/home/user/.thunderbird/abcd.default");
    EXPECT_EQ(tree.GetItemState(tree.ItemOf(inbox)), static_cast<int>(CheckState::Checked));
    EXPECT_EQ(tree.GetItemImage(tree.ItemOf(inbox)), 0);
    EXPECT_EQ(tree.NodeOf(tree.GetSelection()), inbox);
    EXPECT_EQ(frame->CurrentView(), 1);
    EXPECT_TRUE(frame->SaveElementShown());

    LoadRows(25);
    EXPECT_EQ(frame->StatusText(0), "Items:25");
    EXPECT_EQ(frame->MailView().Grid().GetItemCount(), 25);
    SaveScreenshot(frame, "main-window-folder-loaded");

    // A check click on the Inbox unticks it and leaves its parent mixed, without moving the selection.
    ASSERT_TRUE(ToggleFolderCheck(frame->Tree(), frame->State().m_scan.m_hScanRootItem, inbox));
    tree.SyncFromModel();
    EXPECT_EQ(tree.GetItemState(tree.GetItemParent(tree.ItemOf(inbox))), static_cast<int>(CheckState::Mixed));
    EXPECT_EQ(tree.NodeOf(tree.GetSelection()), inbox);
}

TEST_F(MainWindowTest, SelectingARowShowsTheMailAndTheReadingPaneMovesBelow)
{
    BoxAnswerer closer(wxID_OK);
    Scan();
    ASSERT_TRUE(PumpUntil([&] { return !closer.captions.empty(); }));
    LoadRows(12);

    // The load's end selected the first row, which asked for its preview.
    MailItemDetail* item = frame->State().m_preview.m_pPreviewItem;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->strSubject, "Subject number 0");

    // The preview worker's part: the message's bodies and extracted attachments, then the notice.
    const fs::path folder = TempFolders::Instance().WorkFolder(kPreviewFolderName);
    RunAsWorker(
        [&]
        {
            ConversionState& state = frame->State();
            state.m_preview.m_strPreviewText = "Hello <friend>,\nsee charset=koi8-r attached.";
            state.m_preview.m_arrPreviewAttachmentPaths = {(folder / "report.pdf").string(),
                                                           (folder / "notes.txt").string()};
            frame->PreviewReady({item, {}, 0});
        });
    CReadingPaneFormView& pane = frame->ReadingPane();
    EXPECT_EQ(pane.FieldText(2), "Subject number 0");
    EXPECT_EQ(pane.FieldText(0), "Sender 0 <s0@example.org>");
    EXPECT_NE(pane.ShownPage().find("Hello &lt;friend&gt;,<br>"), std::string::npos);
    EXPECT_TRUE(pane.AttachmentsShown());
    EXPECT_EQ(pane.AttachmentCount(), 2);
    // An attachment that was not extracted by us is never handed to the desktop.
    EXPECT_FALSE(pane.OpenAttachment(0));
    EXPECT_FALSE(pane.OpenAttachment(5));
    SaveScreenshot(frame, "reading-pane-right");
    EXPECT_EQ(pane.FieldText(2), "Subject number 0") << "the pane was cleared behind the preview";

    // Side by side first, then below, then back.
    const CBiSplitterWnd& split = frame->Splitter();
    EXPECT_TRUE(split.Layout().IsSideBySide());
    frame->OnSwitchReadingPane();
    Pump(100);
    EXPECT_FALSE(split.Layout().IsSideBySide());
    EXPECT_EQ(frame->MailPaneStyle(), 50);
    EXPECT_GT(split.Layout().PaneRect(1).y, 0);
    EXPECT_EQ(split.Layout().PaneRect(1).x, 0);
    SaveScreenshot(frame, "reading-pane-below");
    EXPECT_GT(frame->ReadingPane().GetRect().y, 0) << frame->ReadingPane().GetRect().x;
    frame->OnSwitchReadingPane();
    EXPECT_TRUE(split.Layout().IsSideBySide());
    EXPECT_EQ(frame->MailPaneStyle(), 49);

    // A new selection throws the session away: empty tree and grid, mail page, Save element hidden.
    frame->ResetSession();
    frame->ResetViewsForScan();
    EXPECT_EQ(frame->FolderTreeCtrl().GetCount(), 0u);
    EXPECT_EQ(frame->MailView().RowCount(), 0u);
    EXPECT_FALSE(frame->SaveElementShown());
    EXPECT_EQ(frame->NavigationBar().ActivePage(), COutlookBar::kPageMail);
    EXPECT_EQ(frame->NavigationBar().GetPageLabel(COutlookBar::kPageTasks), "Tasks");
}

TEST_F(MainWindowTest, MessageBoxAnswersReachTheStateAndTheChosenStyleIsKept)
{
    struct Case
    {
        int button;
        bool single;
        int returned, result, noMark;
    };
    const Case cases[] = {{wxID_YES, false, 1, 1, -1}, {wxID_OK, true, 1, -1, -1}, {wxID_NO, false, 0, 0, 2}};
    for (const auto& c : cases)
    {
        BoxAnswerer closer(c.button);
        int answer = -5;
        RunAsWorker(
            [&] { answer = frame->ShowMessageBox("Question", "\nGo on?", MessageIcon::Question, c.single); });
        EXPECT_EQ(closer.captions, std::vector<std::string>{"Question"});
        EXPECT_EQ(answer, c.returned);
        EXPECT_EQ(frame->State().m_outcome.m_nMsgBoxResult, c.result);
        EXPECT_EQ(frame->State().m_outcome.m_nMsgBoxButton, c.noMark);
    }

    // The style the user chooses is kept as AppTheme for the next start.
    frame->OnChooseAppLook(32870);
    CRegistry key;
    uint32_t theme = 0;
    ASSERT_TRUE(key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read));
    EXPECT_TRUE(key.ReadDword("AppTheme", theme));
    EXPECT_EQ(theme, 9u);
}

} // namespace
} // namespace velquin

int main(int argc, char** argv)
{
    return velquin::test::RunWindowTests(argc, argv);
}
