// The ribbon's Options sheet in the real window under a window manager: the Options command opens it
// on the ribbon's page and the ribbon's customise request on the page its request names; what the user
// sets (quick access commands and their order, a hidden tab, the minimised ribbon) holds at once and in
// the next window, Cancel changes nothing, and a quick access tool runs its command. Screenshots of the
// screen are kept under the build folder.
#include "app/CMainFrame.h"
#include "app/CRibbonCustomizeDialog.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"
#include "views/CCalendarView.h"

#include <gtest/gtest.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/toolbar.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowManagerDisplay.h"
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

using test::DialogDriver;
using test::Drive;
using test::OnUi;

constexpr int kHelpPage = 4; // Home, View, Tools, Calendar, Help

void ShootScreen(const std::string& name)
{
    EXPECT_TRUE(test::SaveScreenRect(wxRect(0, 0, 1280, 1024), name)) << name;
}

CRibbonCustomizeDialog* Sheet()
{
    return dynamic_cast<CRibbonCustomizeDialog*>(test::ModalDialog("Options"));
}

// Chooses a row of a list of the sheet, as a click does.
bool Choose(const char* list, int row)
{
    return OnUi(
        [list, row]
        {
            auto* box = test::FindControl<wxListBox>(Sheet(), list);
            if (!box || row >= static_cast<int>(box->GetCount()))
                return false;
            box->SetSelection(row);
            wxCommandEvent event(wxEVT_LISTBOX, box->GetId());
            event.SetEventObject(box);
            event.SetInt(row);
            return box->GetEventHandler()->ProcessEvent(event);
        });
}

// Ticks or unticks a tab of the ribbon page, as a click on its box does.
bool TickTab(unsigned row, bool shown)
{
    return OnUi(
        [row, shown]
        {
            auto* tabs = test::FindControl<wxCheckListBox>(Sheet(), "RibbonTabs");
            if (!tabs || row >= tabs->GetCount())
                return false;
            tabs->Check(row, shown);
            wxCommandEvent event(wxEVT_CHECKLISTBOX, tabs->GetId());
            event.SetEventObject(tabs);
            event.SetInt(static_cast<int>(row));
            return tabs->GetEventHandler()->ProcessEvent(event);
        });
}

std::vector<int> ToolIds(wxToolBar& bar)
{
    std::vector<int> ids;
    for (size_t i = 0; i < bar.GetToolsCount(); ++i)
        ids.push_back(bar.GetToolByPos(static_cast<int>(i))->GetId());
    return ids;
}

TEST(RibbonOptions, TheSheetCustomisesTheRibbonNowAndAtTheNextStart)
{
    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = test::OpenMainWindow("ribbon options test");
    ASSERT_EQ(frame->RibbonCustomizationInUse(), RibbonCustomization{});
    EXPECT_FALSE(frame->QuickAccessBar().IsShown()) << "an empty toolbar takes no room";
    EXPECT_TRUE(frame->Ribbon().ArePanelsShown());

    // Options: the ribbon's page first. Help's tab hidden, the ribbon minimised; on the toolbar's page
    // Select Mailbox, Log Report and Save, then Save moved up before Log Report.
    Drive([&] { frame->ExecuteCommand(32866); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Options"));
              EXPECT_EQ(OnUi([] { return Sheet()->ActivePage(); }), CRibbonCustomizeDialog::kPageRibbon);
              ASSERT_TRUE(TickTab(3, false));
              ASSERT_TRUE(d.SetCheck("Options", "Minimize the Ribbon", true));
              std::this_thread::sleep_for(std::chrono::milliseconds(400));
              ShootScreen("ribbon-options-ribbon-page");
              OnUi([] { test::FindControl<wxNotebook>(Sheet(), "notebook")->SetSelection(1); });
              for (const int row : {0, 4, 1})
              {
                  ASSERT_TRUE(Choose("RibbonCommands", row));
                  ASSERT_TRUE(d.Press("Options", "Add >>"));
                  ASSERT_TRUE(d.WaitUntil(
                      [] { return test::FindControl<wxListBox>(Sheet(), "QuickAccessList")->GetCount() > 0; },
                      "the command on the toolbar's list"));
              }
              ASSERT_TRUE(d.WaitUntil(
                  [] { return test::FindControl<wxListBox>(Sheet(), "QuickAccessList")->GetCount() == 3; },
                  "three commands on the toolbar's list"));
              ASSERT_TRUE(Choose("QuickAccessList", 2));
              ASSERT_TRUE(d.Press("Options", "Move Up"));
              ASSERT_TRUE(d.WaitUntil(
                  []
                  { return test::FindControl<wxListBox>(Sheet(), "QuickAccessList")->GetSelection() == 1; },
                  "Save moved up"));
              std::this_thread::sleep_for(std::chrono::milliseconds(400));
              ShootScreen("ribbon-options-quick-access-page");
              ASSERT_TRUE(d.Press("Options", "OK"));
              ASSERT_TRUE(d.WaitGone("Options"));
          });
    RibbonCustomization expected;
    expected.m_arrQuickAccess = {104, 106, 114};
    expected.m_arrHiddenCategories = {123};
    expected.m_bMinimized = true;
    EXPECT_EQ(frame->RibbonCustomizationInUse(), expected);
    EXPECT_EQ(ReadRibbonCustomization(), expected) << "not kept in the settings";

    // At once: the toolbar with its tools (and its arrow) above the ribbon; the tools of commands that
    // cannot run yet are disabled; the Help tab gone; only the tab row of the ribbon.
    test::Pump(300);
    wxToolBar& bar = frame->QuickAccessBar();
    EXPECT_TRUE(bar.IsShown());
    const std::vector<int> tools = ToolIds(bar);
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(std::vector<int>(tools.begin(), tools.begin() + 3), expected.m_arrQuickAccess);
    EXPECT_TRUE(bar.GetToolEnabled(104));
    EXPECT_FALSE(bar.GetToolEnabled(106)) << "nothing to save yet";
    EXPECT_FALSE(bar.GetToolEnabled(114)) << "no log yet";
    EXPECT_LT(bar.GetPosition().y, frame->Ribbon().GetPosition().y);
    EXPECT_FALSE(frame->Ribbon().IsPageShown(kHelpPage));
    EXPECT_FALSE(frame->Ribbon().ArePanelsShown());
    // A view switch leaves the minimised ribbon minimised.
    frame->SwitchView(1);
    frame->SwitchView(0);
    EXPECT_FALSE(frame->Ribbon().ArePanelsShown());
    ShootScreen("ribbon-customised-window");

    // At the next start.
    {
        auto* next = new CMainFrame();
        EXPECT_EQ(next->RibbonCustomizationInUse(), expected);
        EXPECT_FALSE(next->Ribbon().ArePanelsShown());
        EXPECT_FALSE(next->Ribbon().IsPageShown(kHelpPage));
        EXPECT_EQ(ToolIds(next->QuickAccessBar()).size(), 4u);
        next->Destroy();
        test::Pump(100);
    }

    // The ribbon's customise request: 0 asks for the toolbar's page, any other for the ribbon's. Cancel
    // changes nothing.
    for (const auto& [request, page] : {std::pair{0, 1}, std::pair{1, 0}})
    {
        SCOPED_TRACE(request);
        Drive([&, request = request] { frame->OnRibbonCustomize(request); },
              [&, page = page](DialogDriver& d)
              {
                  ASSERT_TRUE(d.WaitFor("Options"));
                  EXPECT_EQ(OnUi([] { return Sheet()->ActivePage(); }), page);
                  ASSERT_TRUE(d.SetCheck("Options", "Minimize the Ribbon", false));
                  ASSERT_TRUE(d.Press("Options", "Cancel"));
                  ASSERT_TRUE(d.WaitGone("Options"));
              });
        EXPECT_EQ(frame->RibbonCustomizationInUse(), expected);
    }

    // The ribbon's own toggle button is kept as the minimised state too.
    frame->Ribbon().ShowPanels(true);
    wxRibbonBarEvent toggled(wxEVT_RIBBONBAR_TOGGLED, frame->Ribbon().GetId());
    toggled.SetEventObject(&frame->Ribbon());
    frame->Ribbon().GetEventHandler()->ProcessEvent(toggled);
    EXPECT_FALSE(frame->RibbonCustomizationInUse().m_bMinimized);
    EXPECT_FALSE(ReadRibbonCustomization().m_bMinimized);

    // A tool runs its command: Select Mailbox opens the start dialog.
    Drive(
        [&]
        {
            wxCommandEvent click(wxEVT_TOOL, 104);
            click.SetEventObject(&bar);
            bar.GetEventHandler()->ProcessEvent(click);
        },
        [&](DialogDriver& d)
        {
            ASSERT_TRUE(d.WaitFor("Select MBOX"));
            ASSERT_TRUE(d.Close("Select MBOX"));
            ASSERT_TRUE(d.WaitGone("Select MBOX"));
        });

    // Back to the ribbon as built, for the windows of the tests after this one.
    frame->CustomizeRibbon({});
    EXPECT_TRUE(frame->Ribbon().ArePanelsShown());
    EXPECT_TRUE(frame->Ribbon().IsPageShown(kHelpPage));
    EXPECT_FALSE(frame->QuickAccessBar().IsShown());
    EXPECT_EQ(ReadRibbonCustomization(), RibbonCustomization{});
    test::CloseMainWindow(frame);
}

// The buttons of the ribbon run their commands through the one dispatcher, and the calendar's layouts,
// which are not the dispatcher's, still reach the calendar.
TEST(RibbonOptions, RibbonButtonsRunTheirCommands)
{
    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = test::OpenMainWindow("ribbon buttons test");
    const auto click = [&](size_t page, int command)
    {
        for (wxWindow* panel : frame->Ribbon().GetPage(static_cast<int>(page))->GetChildren())
            for (wxWindow* child : panel->GetChildren())
                if (auto* buttons = dynamic_cast<wxRibbonButtonBar*>(child))
                {
                    wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_CLICKED, command, buttons);
                    event.SetEventObject(buttons);
                    buttons->GetEventHandler()->ProcessEvent(event);
                    return true;
                }
        return false;
    };
    ASSERT_TRUE(click(3, 2003)); // Calendar > Week
    EXPECT_EQ(frame->CalendarView().Layout(), 2);
    ASSERT_TRUE(click(3, 2001)); // Calendar > Day
    EXPECT_EQ(frame->CalendarView().Layout(), 0);
    Drive([&] { click(kHelpPage, 57664); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("About"));
              ASSERT_TRUE(d.Press("About", "Close"));
              ASSERT_TRUE(d.WaitGone("About"));
          });
    Drive([&] { click(2, 32866); }, // Tools > Options
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Options"));
              EXPECT_EQ(OnUi([] { return Sheet()->ActivePage(); }), CRibbonCustomizeDialog::kPageRibbon);
              ASSERT_TRUE(d.Press("Options", "Cancel"));
              ASSERT_TRUE(d.WaitGone("Options"));
          });
    test::CloseMainWindow(frame);
}

} // namespace
} // namespace velquin
