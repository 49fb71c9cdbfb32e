// The main window under a real window manager (openbox on a display of this program's own): the start
// dialog comes up over the maximised window and stays there after a message box of its own, and
// restore-down gives the window a usable size. Screenshots of the whole screen are kept under the build
// folder.
#include "app/CMainFrame.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/wx.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowManagerDisplay.h"
#include "support/WindowShot.h"
#include "support/XWindowSearch.h"

namespace velquin
{
namespace
{

using test::DialogDriver;
using test::Drive;

constexpr const char* kTitle = "window manager test";

// Polls from the driver thread until the condition holds; false when it did not within the time.
bool PollFor(const std::function<bool()>& condition, int seconds = 15)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

void ShootScreen(const std::string& name)
{
    EXPECT_TRUE(test::SaveScreenRect(wxRect(0, 0, 1280, 1024), name)) << name;
}

// The title of the topmost modal dialog when it is not the start dialog (a message box over it).
std::string BoxOnTop()
{
    return test::OnUi(
        []
        {
            wxDialog* top = test::ModalStack::Instance().Top();
            return top && top->GetTitle() != "Select MBOX" ? top->GetTitle().utf8_string() : std::string();
        });
}

TEST(WindowManager, StartDialogStaysOverTheWindowAndRestoreDownKeepsASize)
{
    test::Watchdog watchdog{std::chrono::seconds(300)};
    Display* x = test::OpenTestDisplay();
    ASSERT_NE(x, nullptr);
    const long pid = ::getpid();
    auto* frame = new CMainFrame();
    frame->SetTitle(kTitle);
    Window main = 0;
    Drive([&] { frame->StartUp(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Select MBOX"));
              const Window start = test::WaitForWindowNamed(x, "Select MBOX", 30, pid);
              main = test::WaitForWindowNamed(x, kTitle, 30, pid);
              ASSERT_NE(start, 0u);
              ASSERT_NE(main, 0u);
              EXPECT_TRUE(PollFor([&] { return test::StackedAbove(x, start, main); }))
                  << "the start dialog opened behind the main window";
              ShootScreen("wm-start-dialog-on-top");

              // Convert with nothing chosen: a message box over the dialog, then the dialog on top again.
              ASSERT_TRUE(d.Press("Select MBOX", "Convert"));
              std::string box;
              ASSERT_TRUE(d.WaitUntil([&] { return !(box = BoxOnTop()).empty(); }, "a message box"));
              const Window boxWindow = test::WaitForWindowNamed(x, box.c_str(), 30, pid);
              ASSERT_NE(boxWindow, 0u);
              EXPECT_TRUE(PollFor([&] { return test::StackedAbove(x, boxWindow, start); }))
                  << "the box \"" << box << "\" opened behind the start dialog";
              ShootScreen("wm-start-dialog-message-box");
              ASSERT_TRUE(d.Close(box));
              ASSERT_TRUE(d.WaitGone(box));
              ASSERT_TRUE(d.WaitFor("Select MBOX"));
              // It stays on top: checked again after the window manager has had time to restack.
              EXPECT_TRUE(PollFor([&] { return test::StackedAbove(x, start, main); }));
              std::this_thread::sleep_for(std::chrono::milliseconds(700));
              EXPECT_TRUE(test::StackedAbove(x, start, main)) << "the start dialog fell behind after the box";
              ShootScreen("wm-start-dialog-after-box");
              ASSERT_TRUE(d.Close("Select MBOX"));
              ASSERT_TRUE(d.WaitGone("Select MBOX"));
          });

    // Restore-down, as the title bar's button asks the window manager.
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(test::PumpUntil([&] { return frame->IsMaximized(); }, 15000));
    test::SetMaximized(x, main, false);
    EXPECT_TRUE(test::PumpUntil([&] { return !frame->IsMaximized(); }, 15000));
    EXPECT_TRUE(test::PumpUntil([&] { return frame->GetSize().x >= frame->FromDIP(1100); }, 10000));
    test::Pump(500);
    const wxSize size = frame->GetSize();
    // The window's own size (1200 x 800), not the minimum it may not go below.
    EXPECT_GE(size.x, frame->FromDIP(1100)) << size.x << "x" << size.y;
    EXPECT_GE(size.y, frame->FromDIP(700)) << size.x << "x" << size.y;
    EXPECT_GE(frame->GetMinSize().x, frame->FromDIP(800));
    ShootScreen("wm-restored-window");
    test::CloseMainWindow(frame);
    XCloseDisplay(x);
}

} // namespace
} // namespace velquin

int main(int argc, char** argv)
{
    // The display outlives the tests: its server and manager end with it.
    velquin::test::WindowManagerDisplay display;
    if (!display.Ready())
    {
        std::fprintf(stderr, "no display with a window manager: %s\n", display.Error().c_str());
        return 1;
    }
    return velquin::test::RunWindowTests(argc, argv);
}
