// The mail grid and the reading pane when the window manager restores a maximised main window: both
// keep their share of the window, beside each other and one above the other, also after the user dragged
// the bar between them. Screenshots of the whole screen are kept under the build folder.
#include "platform/TempFolders.h"
#include "support/DialogDriver.h"
#include "window_ui/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowManagerDisplay.h"
#include "support/WindowShot.h"
#include "support/XWindowSearch.h"

namespace velquin
{
namespace
{

// The grid's share of the splitter along its axis.
double GridShare(CMainFrame& frame)
{
    const wxSize split = frame.Splitter().GetClientSize();
    const wxSize grid = frame.MailView().GetSize();
    return frame.ReadingPaneRight() ? double(grid.x) / split.x : double(grid.y) / split.y;
}

// The window opens as the program opens it: shown, then maximised at once.
class PanesRestore : public MainWindowTest
{
protected:
    void SetUp() override
    {
        frame = new CMainFrame();
        frame->SetTitle("panes restore test");
        frame->Show();
        frame->Maximize();
        Pump(300);
    }
};

TEST_F(PanesRestore, GridAndReadingPaneKeepTheirSharesWhenTheWindowIsRestored)
{
    Display* x = test::OpenTestDisplay();
    ASSERT_NE(x, nullptr);
    // A folder's mail in the grid and one of them in the reading pane, as a user has it.
    BoxAnswerer closer(wxID_OK);
    Scan();
    ASSERT_TRUE(PumpUntil([&] { return !closer.captions.empty(); }));
    LoadRows(40);
    MailItemDetail* item = frame->State().m_preview.m_pPreviewItem;
    ASSERT_NE(item, nullptr);
    RunAsWorker(
        [&]
        {
            frame->State().m_preview.m_strPreviewText = std::string(40, 'w') + " a long first line\nand more";
            frame->PreviewReady({item, {}, 0});
        });
    Window main = 0;
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            return (main = test::FindWindowByName(x, DefaultRootWindow(x), "panes restore test", ::getpid()));
        },
        30000));
    ASSERT_TRUE(test::PumpUntil([&] { return frame->IsMaximized(); }, 15000));
    test::Pump(500);
    for (const bool beside : {true, false})
    {
        SCOPED_TRACE(beside ? "beside the grid" : "below the grid");
        if (frame->ReadingPaneRight() != beside)
            frame->OnSwitchReadingPane();
        if (!frame->IsMaximized())
        {
            test::SetMaximized(x, main, true);
            ASSERT_TRUE(test::PumpUntil([&] { return frame->IsMaximized(); }, 15000));
        }
        test::Pump(500);
        // The user drags the bar: the grid gets more room than it started with.
        {
            CBiSplitterWnd& split = frame->Splitter();
            const SplitRect bar = split.Layout().BarRect();
            const wxSize size = split.GetClientSize();
            const wxPoint from(bar.x + bar.width / 2, bar.y + bar.height / 2);
            const wxPoint to = beside ? wxPoint(size.x * 3 / 5, from.y) : wxPoint(from.x, size.y * 3 / 5);
            const auto send = [&](wxEventType type, const wxPoint& at, bool down)
            {
                wxMouseEvent event(type);
                event.SetPosition(at);
                event.m_leftDown = down;
                event.SetEventObject(&split);
                split.GetEventHandler()->ProcessEvent(event);
            };
            send(wxEVT_LEFT_DOWN, from, true);
            send(wxEVT_MOTION, to, true);
            send(wxEVT_LEFT_UP, to, false);
            test::Pump(300);
        }
        const double maximized = GridShare(*frame);
        const int wideSplitter = frame->Splitter().GetClientSize().x;
        test::SaveScreenRect(wxRect(0, 0, 1280, 1024),
                             beside ? "panes-maximized-beside" : "panes-maximized-below");

        test::SetMaximized(x, main, false);
        ASSERT_TRUE(test::PumpUntil([&] { return !frame->IsMaximized(); }, 15000));
        test::Pump(1500);
        ASSERT_LT(frame->Splitter().GetClientSize().x, wideSplitter) << "the window did not get smaller";
        EXPECT_NEAR(GridShare(*frame), maximized, 0.03)
            << "grid " << frame->MailView().GetSize().x << "x" << frame->MailView().GetSize().y
            << ", reading pane " << frame->ReadingPane().GetSize().x << "x"
            << frame->ReadingPane().GetSize().y << ", splitter " << frame->Splitter().GetClientSize().x << "x"
            << frame->Splitter().GetClientSize().y;
        test::SaveScreenRect(wxRect(0, 0, 1280, 1024),
                             beside ? "panes-restored-beside" : "panes-restored-below");
    }
    frame->OnSwitchReadingPane(); // beside again, as the next window expects
    XCloseDisplay(x);
}

} // namespace
} // namespace velquin
