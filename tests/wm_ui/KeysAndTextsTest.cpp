// Keys and texts a user meets in the dialogs, under a real window manager with keys from the keyboard:
// Enter closes "Saving Completed" (also after its list was looked at) instead of opening the list, the
// client names line up in the start dialog's list, and About names an edition. Screenshots of the
// screen are kept under the build folder.
#include "VelquinBuildInfo.h"
#include "app/CMainFrame.h"
#include "output/ui/CSaveCompleteDialog.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/choice.h>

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

void ShootScreen(const std::string& name)
{
    EXPECT_TRUE(test::SaveScreenRect(wxRect(0, 0, 1280, 1024), name)) << name;
}

class KeysAndTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x = test::OpenTestDisplay();
        ASSERT_NE(x, nullptr);
        frame = test::OpenMainWindow("keys and texts test");
    }
    void TearDown() override
    {
        test::CloseMainWindow(frame);
        if (x)
            XCloseDisplay(x);
    }
    // Presses the key in the dialog of that title, from the keyboard.
    void PressKey(const char* title, KeySym key)
    {
        const Window window = test::WaitForWindowNamed(x, title, 30, ::getpid());
        ASSERT_NE(window, 0u) << title;
        EXPECT_TRUE(test::PressKeyIn(x, window, key));
    }

    test::Watchdog watchdog{std::chrono::seconds(300)};
    Display* x = nullptr;
    CMainFrame* frame = nullptr;
};

// Enter in "Saving Completed" closes it with OK, the default button: at once, and after View List was
// opened and closed (the focus stayed on View List, so Enter opened the list again).
TEST_F(KeysAndTexts, EnterClosesTheSavingCompletedDialog)
{
    ConversionState state;
    state.m_output.m_nOutputType = kOutputEml;
    state.m_outcome.m_saveOutcome.nSaved = 3;
    state.m_outcome.m_saveOutcome.ItemsFailed("Inbox: message 4 could not be read", 1);
    for (const bool listFirst : {false, true})
    {
        SCOPED_TRACE(listFirst ? "after View List" : "at once");
        int result = 0;
        bool listShown = false;
        Drive(
            [&]
            {
                CSaveCompleteDialog dialog(frame, state, *frame);
                result = dialog.ShowModal();
            },
            [&](DialogDriver& d)
            {
                ASSERT_TRUE(d.WaitFor("Saving Completed"));
                if (listFirst)
                {
                    ASSERT_TRUE(d.Press("Saving Completed", "View List"));
                    ASSERT_TRUE(d.WaitFor("Save Details"));
                    ASSERT_TRUE(d.Press("Save Details", "OK"));
                    ASSERT_TRUE(d.WaitFor("Saving Completed"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!listFirst)
                    ShootScreen("saving-completed-ok-has-the-focus");
                PressKey("Saving Completed", XK_Return);
                // Enter on View List would open the list over the dialog: closed by the script, the
                // test then fails below.
                ASSERT_TRUE(d.WaitUntil(
                    [&]
                    {
                        if (test::ModalDialog("Save Details"))
                        {
                            listShown = true;
                            test::ModalDialog("Save Details")->EndModal(wxID_OK);
                        }
                        return test::ModalStack::Instance().Top() == nullptr ||
                               test::ModalStack::Instance().Top()->GetTitle() != "Saving Completed";
                    },
                    "Enter to close the dialog"));
                if (test::OnUi([] { return test::ModalDialog("Saving Completed") != nullptr; }))
                    ASSERT_TRUE(d.Press("Saving Completed", "OK"));
                ASSERT_TRUE(d.WaitGone("Saving Completed"));
            });
        EXPECT_FALSE(listShown) << "Enter opened the list";
        EXPECT_EQ(result, wxID_OK);
    }
}

// The client names of the start dialog's list line up (Spicebird stood a space to the left of the
// others); the list is shot open.
TEST_F(KeysAndTexts, ClientNamesLineUpInTheStartDialog)
{
    Drive([&] { frame->OnSelectMailbox(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Select MBOX"));
              const std::vector<std::string> names = test::OnUi(
                  []
                  {
                      std::vector<std::string> texts;
                      auto* list =
                          dynamic_cast<wxChoice*>(test::ModalDialog("Select MBOX")->FindWindow(1100));
                      for (unsigned i = 0; list && i < list->GetCount(); ++i)
                          texts.push_back(list->GetString(i).utf8_string());
                      return texts;
                  });
              ASSERT_EQ(names.size(), 19u);
              for (size_t i = 1; i < names.size(); ++i)
                  EXPECT_TRUE(names[i].size() > 1 && names[i][0] == ' ' && names[i][1] != ' ') << names[i];
              const wxRect choice = test::OnUi(
                  [] { return test::ModalDialog("Select MBOX")->FindWindow(1100)->GetScreenRect(); });
              ASSERT_TRUE(test::ClickAt(x, choice.x + choice.width / 2, choice.y + choice.height / 2));
              std::this_thread::sleep_for(std::chrono::milliseconds(1000));
              ShootScreen("start-dialog-client-list");
              PressKey("Select MBOX", XK_Escape);
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              ASSERT_TRUE(d.Close("Select MBOX"));
              ASSERT_TRUE(d.WaitGone("Select MBOX"));
          });
}

// With no edition in the settings About names the build's own, never an empty "Edition :".
TEST_F(KeysAndTexts, AboutNamesAnEdition)
{
    Drive([&] { frame->OnAppAbout(); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("About"));
              EXPECT_EQ(d.Text("About", "Edition"), VELQUIN_EDITION_TEXT);
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
              ShootScreen("about-edition");
              ASSERT_TRUE(d.Press("About", "Close"));
              ASSERT_TRUE(d.WaitGone("About"));
          });
}

} // namespace
} // namespace velquin
