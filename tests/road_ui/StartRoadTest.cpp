// The real road into a conversion under a virtual X server: Select Mailbox opens the start dialog,
// "Thunderbird" and a generated profile folder are chosen, Convert runs the file check and the scan,
// "Conversion Complete" is shown, the tree is filled, the first folder's mail is in the grid with
// "Items:N" and its first row in the reading pane. Also: closing the start dialog leaves the session as
// it was, a resume file is taken up once without the dialog, Exit asks first, and the close-time report
// and the chosen style are stored. Screenshots of the start dialog and of the window after the scan are
// saved under the build folder.
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "app/CStartRecovery.h"
#include "frame/SettingsXml.h"
#include "platform/CRegistry.h"
#include "platform/SettingsStore.h"
#include "scan/ui/CSelectedFilesGridCtrl.h"
#include "support/CalendarFixtures.h"
#include "support/Corpus.h"
#include "support/StartDialogDriver.h"
#include "support/TempDir.h"
#include "views/CCalendarBarDlg.h"
#include "views/CCalendarView.h"
#include "views/CFolderListBar.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"
#include "views/CPlannerCtrl.h"
#include "views/CReadingPaneFormView.h"
#include "views/CTasksView.h"

#include <fstream>
#include <gtest/gtest.h>
#include <wx/wx.h>

// Last: it brings Xlib, whose macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

namespace fs = std::filesystem;
using test::BoxAnswerer;
using test::PumpUntil;

std::string Message(int i)
{
    return "From - Mon Jan  1 00:00:0" + std::to_string(i) +
           " 2024\n"
           "From: Sender " +
           std::to_string(i) + " <s" + std::to_string(i) +
           "@example.org>\n"
           "To: you@example.org\nSubject: Road mail " +
           std::to_string(i) +
           "\n"
           "Date: Mon, 1 Jan 2024 10:0" +
           std::to_string(i) +
           ":00 +0000\n"
           "Content-Type: text/plain; charset=utf-8\n\nBody of road mail " +
           std::to_string(i) + ".\n\n";
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A Thunderbird profile: Inbox with three mails, Sent with one, their index files beside them.
fs::path MakeProfile(const fs::path& base)
{
    const fs::path profile = base / "abcd.default";
    const fs::path local = profile / "Mail" / "Local Folders";
    WriteFile(local / "Inbox", Message(1) + Message(2) + Message(3));
    WriteFile(local / "Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    WriteFile(local / "Sent", Message(4));
    WriteFile(profile / "prefs.js", "// Mozilla User Preferences\n");
    return profile;
}

class StartRoadTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = test::OpenMainWindow("start road test"); }
    void TearDown() override { test::CloseMainWindow(frame); }

    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = nullptr;
    test::TempDir dir;
};

TEST_F(StartRoadTest, ChooseThunderbirdConvertAndBrowseTheScan)
{
    const fs::path profile = MakeProfile(dir.Path());
    BoxAnswerer boxes(wxID_OK);
    test::StartDialogDriver driver(frame, 1, profile.string());
    bool shot = false;
    driver.m_onChosen = [&](CStartRecovery& dialog) { shot = test::SaveScreenshot(&dialog, "start-dialog"); };
    frame->OnSelectMailbox();
    ASSERT_TRUE(driver.Converted()) << "the start dialog was never shown";
    EXPECT_TRUE(shot);
    EXPECT_EQ(driver.m_strPathShown, profile.string());
    EXPECT_TRUE(driver.m_bConvertEnabled);

    ConversionState& state = frame->State();
    EXPECT_EQ(state.m_selection.m_nEmailClient, 1);
    EXPECT_EQ(state.m_selection.m_strSettingsXml,
              "<Details><EmailClient>1</EmailClient><FilePath>" + profile.string() + "</FilePath></Details>");
    EXPECT_EQ(state.m_selection.m_strFileState, "Valid File");
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000)) << "no scan end box";

    // The first folder is selected and loaded; its first row is previewed.
    ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:3"; }, 30000))
        << frame->StatusText(0).utf8_string();
    EXPECT_GE(frame->FolderTreeCtrl().GetCount(), 3u);
    EXPECT_EQ(frame->CurrentView(), 1);
    EXPECT_TRUE(frame->SaveElementShown());
    ASSERT_TRUE(PumpUntil([&] { return frame->ReadingPane().FieldText(2).StartsWith("Road mail"); }, 30000))
        << frame->ReadingPane().FieldText(2).utf8_string();
    EXPECT_TRUE(test::SaveScreenshot(frame, "main-window-after-scan"));
    EXPECT_EQ(state.m_outcome.m_strScanState, "ScanCompleted");
}

// A delivery report (multipart/report) first in the Inbox: the reading pane shows its human-readable part
// as the body, not the message's source, and lists the status and the returned message as attachments.
TEST_F(StartRoadTest, ABounceShowsItsReadablePartInTheReadingPane)
{
    const fs::path bounce = test::CorpusFolder() / "mimekit" / "messages" / "bounce.txt";
    if (!fs::exists(bounce))
        GTEST_SKIP() << "no corpus";
    const fs::path profile = MakeProfile(dir.Path());
    std::ifstream in(bounce, std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteFile(profile / "Mail" / "Local Folders" / "Inbox", "From - Wed Jan 26 09:06:48 2022\n" + report);
    BoxAnswerer boxes(wxID_OK);
    test::StartDialogDriver driver(frame, 1, profile.string());
    frame->OnSelectMailbox();
    ASSERT_TRUE(driver.Converted()) << "the start dialog was never shown";
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000)) << "no scan end box";
    CReadingPaneFormView& pane = frame->ReadingPane();
    ASSERT_TRUE(PumpUntil([&] { return pane.FieldText(2) == "Undelivered Mail Returned to Sender"; }, 30000))
        << pane.FieldText(2).utf8_string();
    ASSERT_TRUE(PumpUntil([&] { return pane.AttachmentCount() == 2; }, 10000)) << pane.ShownPage();
    EXPECT_NE(pane.ShownPage().find("This is the mail system at host"), std::string::npos)
        << pane.ShownPage();
    EXPECT_EQ(pane.ShownPage().find("Content-Type:"), std::string::npos) << pane.ShownPage();
    EXPECT_EQ(pane.ShownPage().find("Received:"), std::string::npos);
    EXPECT_TRUE(test::SaveScreenshot(frame, "reading-pane-bounce"));
}

// Closing the start dialog starts nothing and keeps the session; a No to the exit question keeps the
// window; the window's close report and the style's workspace value are stored.
TEST_F(StartRoadTest, ClosingTheDialogKeepsTheSessionAndExitAsksFirst)
{
    BoxAnswerer boxes(wxID_NO);
    frame->State().m_selection.m_strSelectedPath = "/before";
    test::StartDialogDriver driver(frame, 2, std::string());
    driver.m_bCloseInstead = true;
    frame->OnSelectMailbox();
    ASSERT_TRUE(driver.Converted());
    EXPECT_EQ(driver.m_strPathShown, "No Default path for mail client.");
    EXPECT_EQ(frame->State().m_selection.m_nEmailClient, -1);
    EXPECT_TRUE(frame->State().m_selection.m_strFileState.empty()) << "a check ran";
    EXPECT_EQ(frame->CurrentView(), 0);

    frame->OnExit();
    EXPECT_TRUE(boxes.Saw("Exit"));
    EXPECT_TRUE(frame->IsShown());

    frame->State().m_outcome.m_strScanState = "ScanCompleted";
    frame->ReportOnClose();
    CRegistry key;
    std::string url;
    ASSERT_TRUE(key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read));
    EXPECT_TRUE(key.ReadString("UninstallURL", url));
    EXPECT_EQ(url, frame->FeedbackUrl());
    EXPECT_NE(url.find("scan=ScanCompleted"), std::string::npos) << url;
    EXPECT_NE(url.find("<Good_or_Bad>"), std::string::npos) << url;

    frame->OnChooseAppLook(32870);
    CRegistry workspace;
    uint32_t look = 0;
    ASSERT_TRUE(workspace.Open(RegRoot::CurrentUser,
                               "Software\\BCGP AppWizard-Generated Applications\\Velquin\\Settings",
                               RegAccess::Read));
    EXPECT_TRUE(workspace.ReadDword("ApplicationLook", look));
    EXPECT_EQ(look, 32870u);
}

// A resume file is taken up without the dialog, and deleted.
TEST_F(StartRoadTest, ResumeFileIsTakenUpOnce)
{
    const fs::path profile = MakeProfile(dir.Path() / "it's & <here>");
    ASSERT_TRUE(frame->WriteSettingsFile(BuildSettingsXml(1, profile.string())));
    const fs::path file = SettingsFilePath(frame->ResumeFolder());
    ASSERT_TRUE(fs::exists(file));
    BoxAnswerer boxes(wxID_OK);
    test::StartDialogDriver driver(frame, 1, std::string());
    frame->OnSelectMailbox();
    EXPECT_FALSE(driver.Shown()) << "the start dialog was shown despite the resume file";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(frame->State().m_selection.m_strSelectedPath, profile.string());
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:3"; }, 30000));
}

// A profile's calendar database through the whole road: after the scan, choosing the Calendar page
// loads its first calendar's events into the planner, and the Tasks page its first task list's to-dos
// into the grid, each with its count in the status bar.
TEST_F(StartRoadTest, CalendarAndTasksPagesShowTheProfilesItems)
{
    const fs::path profile = MakeProfile(dir.Path());
    test::AddCalendarFixture(profile);
    BoxAnswerer boxes(wxID_OK);
    test::StartDialogDriver driver(frame, 1, profile.string());
    frame->OnSelectMailbox();
    ASSERT_TRUE(driver.Converted());
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Conversion Complete"); }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return frame->StatusText(0) == "Items:3"; }, 30000));

    const std::map<std::string, int> expected = {{"Home", test::kFixtureHomeEvents},
                                                 {"Work", test::kFixtureWorkEvents},
                                                 {"Home Task", test::kFixtureHomeTodos},
                                                 {"Work Task", test::kFixtureWorkTodos}};
    auto choosePage = [&](int page)
    {
        frame->NavigationBar().SetActivePage(page);
        frame->NavigationBar().m_onPageChanged(page);
        test::Pump(200);
    };

    choosePage(COutlookBar::kPageCalendar);
    CFolderListBar& calendars = frame->NavigationBar().CalendarBar().FolderList();
    ASSERT_EQ(calendars.EntryCount(), 2u);
    const std::string calendar = calendars.EntryText(0).utf8_string();
    ASSERT_TRUE(expected.count(calendar)) << calendar;
    const wxString calendarCount = wxString::Format("Items:%d", expected.at(calendar));
    EXPECT_TRUE(PumpUntil([&] { return frame->StatusText(0) == calendarCount; }, 30000))
        << frame->StatusText(0).utf8_string();
    EXPECT_EQ(frame->CurrentView(), 2);
    EXPECT_FALSE(frame->CalendarView().Planner().Geometry().boxes.empty());
    EXPECT_TRUE(test::SaveScreenshot(frame, "calendar-page-after-scan"));

    choosePage(COutlookBar::kPageTasks);
    const std::string list = frame->NavigationBar().TasksBar().EntryText(0).utf8_string();
    ASSERT_TRUE(expected.count(list)) << list;
    const wxString taskCount = wxString::Format("Items:%d", expected.at(list));
    EXPECT_TRUE(PumpUntil([&] { return frame->StatusText(0) == taskCount; }, 30000))
        << frame->StatusText(0).utf8_string();
    EXPECT_EQ(frame->CurrentView(), 4);
    EXPECT_EQ(frame->TasksView().Grid().GetItemCount(), expected.at(list));
    EXPECT_TRUE(test::SaveScreenshot(frame, "tasks-page-after-scan"));
}

} // namespace
} // namespace velquin

int main(int argc, char** argv)
{
    return velquin::test::RunWindowTests(argc, argv);
}
