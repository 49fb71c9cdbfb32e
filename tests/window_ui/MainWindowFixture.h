// The main window of the window tests in this folder: opened at a fixed size for each test, a scan of a
// small profile and a folder's rows sent the way the scan and load workers send them.
#pragma once

#include "app/CBiSplitterWnd.h"
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "state/MailClientTable.h"
#include "support/GuiTestSupport.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"
#include "views/CReadingPaneFormView.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{

namespace fs = std::filesystem;

using test::BoxAnswerer;
using test::Pump;
using test::PumpUntil;

// A worker thread whose calls the UI thread serves while the test waits for it.
inline void RunAsWorker(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            work();
            done = true;
        });
    PumpUntil([&] { return done.load(); }, -1);
    worker.join();
}

inline void SaveScreenshot(wxWindow* window, const std::string& name)
{
    EXPECT_TRUE(test::SaveScreenshot(window, name)) << name;
}

inline std::unique_ptr<MailItemDetail> Mail(int i)
{
    auto m = std::make_unique<MailItemDetail>();
    m->strFrom = "Sender " + std::to_string(i) + " <s" + std::to_string(i) + "@example.org>";
    m->strTo = "you@example.org";
    m->strSubject = "Subject number " + std::to_string(i);
    m->dtDate = OleDate::FromLocal(2024, 5, 1 + i % 28, 9, i % 60);
    m->nStartOffset = 1000 * i;
    m->nLength = 900;
    if (i % 3 == 0)
    {
        m->nHasAttachment = 1;
        m->strAttachmentNames = "report.pdf/notes.txt/";
        m->nAttachmentCount = 2;
    }
    return m;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = test::OpenMainWindow("main window test"); }
    void TearDown() override { test::CloseMainWindow(frame); }

    // A scan of a profile with Inbox, Sent and a calendar below a local folder; Inbox is recorded as the
    // first folder to show.
    void Scan()
    {
        ConversionState& state = frame->State();
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_selection.m_strSelectedPath = "/home/user/.thunderbird/abcd.default";
        RunAsWorker(
            [&]
            {
                frame->AddScanRootItem();
                stParentChildRelationShip f;
                f.strName = "Local Folders";
                f.nEmpty = 1;
                const TreeItem local = frame->AddFolderToTree(f);
                state.m_scan.m_bInsertUnderParent = 1;
                state.m_scan.m_hInsertParentItem = local;
                f.nEmpty = 0;
                for (const char* name : {"Inbox", "Sent", "Drafts"})
                {
                    f.strName = name;
                    f.strText = name;
                    const TreeItem item = frame->AddFolderToTree(f);
                    if (f.strName == "Inbox")
                        inbox = item;
                }
                f.strName = "Home";
                f.nKind = kFolderCalendar;
                frame->AddFolderToTree(f);
                state.m_scan.m_arrHierarchy.resize(5);
                state.m_scan.m_hInitialFolderItem = inbox;
                state.m_outcome.m_bNavPagesEnabled = 1;
                frame->JobFinished(JobEnd::ScanFinished);
            });
    }

    // The rows of the loaded folder, sent one by one, then the load's end.
    void LoadRows(int count)
    {
        RunAsWorker(
            [&]
            {
                for (int i = 0; i < count; ++i)
                    frame->AddMailRow(Mail(i), i);
                frame->JobFinished(JobEnd::FolderLoaded);
            });
        Pump(300);
    }

    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = nullptr;
    TreeItem inbox = 0;
};

} // namespace velquin
