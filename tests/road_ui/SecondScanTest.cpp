// Select Mailbox twice in a row on the same folder, for every client in one window, with a check click in
// between as a user makes before a save: the second scan shows the same tree, log and rows and saves the
// same items as the first (nothing of the first scan is left anywhere), and the folder a scan selects
// shows its mail as a click on it does.
#include "app/CMainFrame.h"
#include "output/ui/CSaveCompleteDialog.h"
#include "state/MailClientTable.h"
#include "support/MailFixtures.h"
#include "support/StartDialogDriver.h"
#include "support/TakeoutFixture.h"
#include "support/TempDir.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

// Last: it brings Xlib, whose macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;
using test::PumpUntil;
using test::WriteFixtureFile;

std::string Mails(const std::string& folder, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += test::FixtureMessage("s" + std::to_string(i) + "@example.org",
                                     folder + " mail " + std::to_string(i),
                                     "Mon, 04 Mar 2024 10:0" + std::to_string(i) + ":00 +0000", "Body");
    return text;
}

// One message without its mbox separator line: a message file of its own.
std::string MessageFile(const std::string& folder, int i)
{
    const std::string mbox = Mails(folder, i);
    const size_t last = mbox.rfind("\nFrom ");
    const std::string one = last == std::string::npos ? mbox : mbox.substr(last + 1);
    return one.substr(one.find('\n') + 1);
}

// The folder to choose for the client at position: mail folders of the client's own kind, mostly "Work"
// (two mails) and "Zed" (one). Where a client opens the folder it finds by its name, none is named so,
// and the scan opens the first folder it shows.
void MakeClientFolder(int position, const fs::path& root)
{
    switch (position)
    {
    case 1:
    case 3:
    case 9:
    case 10: // the Mozilla profiles
        WriteFixtureFile(root / "Mail" / "Local Folders" / "Work", Mails("Work", 2));
        WriteFixtureFile(root / "Mail" / "Local Folders" / "Zed", Mails("Zed", 1));
        WriteFixtureFile(root / "prefs.js", "// Mozilla User Preferences\n");
        break;
    case 2:
        test::MakeTakeoutFolder(root, false);
        break;
    case 4:
    case 5:
    case 8: // the MBX clients: a mailbox file and a folder of message files
        WriteFixtureFile(root / "Old.mbx", Mails("Old", 2));
        WriteFixtureFile(root / "Notes" / "a.eml", MessageFile("Notes", 1));
        WriteFixtureFile(root / "Notes" / "b.eml", MessageFile("Notes", 2));
        break;
    case 7: // Apple Mail's mailboxes in the mbox layout
        WriteFixtureFile(root / "Work.mbox" / "mbox", Mails("Work", 2));
        WriteFixtureFile(root / "Zed.mbox" / "mbox", Mails("Zed", 1));
        break;
    case 11:
    case 15: // Claws Mail and Sylpheed: numbered message files
        WriteFixtureFile(root / "work" / "1", MessageFile("Work", 1));
        WriteFixtureFile(root / "work" / "2", MessageFile("Work", 2));
        WriteFixtureFile(root / "zed" / "1", MessageFile("Zed", 1));
        break;
    case 12:
        WriteFixtureFile(root / "store" / "account1" / "1.mbs", MessageFile("Work", 1));
        WriteFixtureFile(root / "store" / "account1" / "2.mbs", MessageFile("Work", 2));
        break;
    case 13:
        WriteFixtureFile(root / "Work" / "1.txt", MessageFile("Work", 1));
        WriteFixtureFile(root / "Work" / "2.txt", MessageFile("Work", 2));
        break;
    default: // Entourage, and the mbox folders of Evolution, Cone, Mutt and Gnu
        WriteFixtureFile(root / "Work", Mails("Work", 2));
        WriteFixtureFile(root / "Zed", Mails("Zed", 1));
        break;
    }
}

// Answers the program's boxes (Yes to the question whether to scan again) and ends the saving-completed
// dialog.
class Answers : public test::BoxAnswerer
{
public:
    Answers() : BoxAnswerer(wxID_OK) { answers = {{"Scan Selected Identity", wxID_YES}}; }
    void Notify() override
    {
        if (auto* done = dynamic_cast<CSaveCompleteDialog*>(test::ModalStack::Instance().Top()))
            done->EndModal(wxID_OK);
        else
            BoxAnswerer::Notify();
    }
};

// What one scan showed and saved.
struct Seen
{
    std::vector<std::string> tree;  // each node's text, indented by its depth
    std::vector<std::string> log;   // file, size and mail count of each log row
    std::string selected;           // the folder the scan selected
    std::string shown, clicked;     // the item count it showed; the count after clicking it again
    int64_t saved = 0;              // items of a save of every folder
    bool complete = false;          // that save lost nothing
    std::vector<std::string> files; // the files that save wrote
};

class SecondScanTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = test::OpenMainWindow("second scan test"); }
    void TearDown() override { test::CloseMainWindow(frame); }

    // clickAgain: also clicks the scan root and the selected folder, to see what a click on it shows.
    Seen ScanAndSave(int position, const fs::path& folder, const fs::path& out, bool clickAgain)
    {
        Seen seen;
        Answers answers;
        test::StartDialogDriver driver(frame, position, folder.string());
        driver.m_nDrawTicks = 1;
        frame->OnSelectMailbox();
        EXPECT_TRUE(driver.Converted()) << "the start dialog was never shown";
        EXPECT_TRUE(PumpUntil([&] { return answers.Saw("Conversion Complete"); }, 30000))
            << "no scan end box";
        Settle();
        ConversionState& state = frame->State();
        FolderTreeModel& tree = frame->Tree();
        CLeftTreeCtrl& control = frame->FolderTreeCtrl();
        for (TreeItem item : tree.Walk(state.m_scan.m_hScanRootItem))
        {
            std::string indent;
            for (TreeItem a = tree.GetParent(item); a != 0; a = tree.GetParent(a))
                indent += "  ";
            seen.tree.push_back(indent + tree.GetNode(item)->text);
        }
        for (const LogHeader& row : state.m_outcome.m_arrLogHeader)
            seen.log.push_back(row.m_strFile + " | " + row.m_strSize + " | " + row.m_strMails);
        const wxTreeItemId selected = control.GetSelection();
        if (selected.IsOk())
            seen.selected = control.GetItemText(selected).utf8_string();
        seen.shown = frame->StatusText(0).utf8_string();

        // A user's click on the scan root and back on the selected folder loads it anew.
        if (clickAgain && selected.IsOk() && control.NodeOf(selected) != state.m_scan.m_hScanRootItem)
        {
            Click(control.ItemOf(state.m_scan.m_hScanRootItem));
            Click(selected);
            Settle();
            seen.clicked = frame->StatusText(0).utf8_string();
        }

        // MSG: the one file kind that holds every kind of item, one file each.
        state.m_output.m_nOutputType = kOutputMsg;
        state.m_output.m_bNewPst = 1;
        state.m_output.m_strOutputFolder = out.string();
        fs::create_directories(out);
        frame->RunProgressJob(kModeSave);
        Settle();
        seen.saved = state.m_outcome.m_saveOutcome.nSaved;
        seen.complete = state.m_outcome.m_saveOutcome.Complete();
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file())
                seen.files.push_back(fs::relative(entry.path(), out).string());
        std::sort(seen.files.begin(), seen.files.end());
        return seen;
    }

    // Waits until no job runs and no dialog is up, also after the notices the end of a job posts (the
    // first row's preview after a folder load, the completion dialog after a save).
    void Settle()
    {
        const auto idle = [&]
        { return !test::ModalStack::Instance().Top() && frame->State().m_job.m_nRunningMode == kModeNone; };
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(PumpUntil(idle, 30000)) << test::ModalStack::Instance().Describe();
            test::Pump(20);
        }
    }

    void Click(const wxTreeItemId& item)
    {
        CLeftTreeCtrl& control = frame->FolderTreeCtrl();
        wxRect rect;
        ASSERT_TRUE(control.GetBoundingRect(item, rect, true));
        test::SendMouse(&control, wxEVT_LEFT_DOWN, rect.GetPosition() + wxPoint(2, rect.height / 2));
        test::SendMouse(&control, wxEVT_LEFT_UP, rect.GetPosition() + wxPoint(2, rect.height / 2));
    }

    // A click on the first folder's check box and another that ticks it again: the tree is as before.
    void CheckClickTwice()
    {
        CLeftTreeCtrl& control = frame->FolderTreeCtrl();
        const std::vector<TreeItem> top = frame->Tree().GetChildren(frame->State().m_scan.m_hScanRootItem);
        if (top.empty())
            return;
        for (int i = 0; i < 2; ++i)
        {
            wxTreeEvent event(wxEVT_TREE_STATE_IMAGE_CLICK, &control, control.ItemOf(top.front()));
            control.GetEventHandler()->ProcessEvent(event);
        }
    }

    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = nullptr;
    test::TempDir dir;
};

// One window for all the clients, as a user who converts one client's mail after another's: each
// client's second scan is compared with its first.
TEST_F(SecondScanTest, EveryClientScannedTwiceShowsLoadsAndSavesWhatOneScanDid)
{
    for (int position = 1; position < int(MailClientList().size()); ++position)
    {
        const std::string name = MailClientList()[size_t(position)].strText;
        SCOPED_TRACE(name);
        const fs::path base = dir.Path() / std::to_string(position);
        const fs::path folder = base / "input";
        MakeClientFolder(position, folder);
        const Seen first = ScanAndSave(position, folder, base / "out1", true);
        EXPECT_FALSE(first.selected.empty()) << "the scan selected no folder";
        EXPECT_EQ(first.shown, first.clicked) << first.selected;
        EXPECT_GT(first.saved, 0);
        EXPECT_TRUE(first.complete);

        CheckClickTwice();
        const Seen second = ScanAndSave(position, folder, base / "out2", false);
        EXPECT_EQ(second.tree, first.tree);
        EXPECT_EQ(second.log, first.log);
        EXPECT_EQ(second.selected, first.selected);
        EXPECT_EQ(second.shown, first.clicked) << second.selected;
        EXPECT_EQ(second.saved, first.saved);
        EXPECT_TRUE(second.complete);
        EXPECT_EQ(second.files, first.files);
    }
}

} // namespace
} // namespace velquin
