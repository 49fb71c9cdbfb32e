// The calendar, contact and task views in the real window: a calendar folder's generated appointments in
// the day, work week, week and month layouts; the calendar preview opened by a double click on an
// appointment, kept open by Enter and Esc, closed with its button; contact cards; the task grid with its
// filter and the task preview opened by a click on the selected row; the folder list of a page that
// loads its first folder when the page is chosen. Screenshots are kept under the build folder.
#include "frame/PlannerDays.h"
#include "support/DialogDriver.h"
#include "views/CCalendarBarDlg.h"
#include "views/CCalendarView.h"
#include "views/CContactCardsCtrl.h"
#include "views/CContactFormView.h"
#include "views/CFolderListBar.h"
#include "views/CItemPreviewDlg.h"
#include "views/CPlannerCtrl.h"
#include "views/CTasksView.h"
#include "views/GridImages.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

// Last: it brings Xlib, whose macros (None, Bool, Status) would break the headers above.
#include "MainWindowFixture.h"

namespace velquin
{
namespace
{

using test::DialogDriver;
using test::Drive;
using test::OnUi;
using test::SendMouse;

// 15 May 2024 holds the appointment the preview test opens.
const OleDate kMeetingStart = OleDate::FromLocal(2024, 5, 15, 10, 0);

class ItemViewsTest : public MainWindowTest
{
protected:
    // A calendar folder's worth of appointments: several a day through May and June 2024, some
    // recurring, one long, and the meeting of the preview test.
    void LoadAppointments()
    {
        auto& items = frame->State().m_views.m_arrCalendarItems;
        for (int day = 1; day <= 61; ++day)
            for (int i = 0; i < 4; ++i)
            {
                auto item = std::make_unique<CalendarItem>();
                const int month = day <= 31 ? 5 : 6, dom = day <= 31 ? day : day - 31;
                item->strSubject = "Appointment " + std::to_string(day) + "." + std::to_string(i);
                item->strLocation = "Room " + std::to_string(i + 1);
                item->dtStart = OleDate::FromLocal(2024, month, dom, 8 + 2 * i, 15 * i);
                item->dtEnd = OleDate::FromLocal(2024, month, dom, 9 + 2 * i + i % 2, 15 * i);
                item->nRecurring = i == 3 ? 1 : 0;
                if (month == 5 && dom == 15 && i == 1)
                    continue;
                items.push_back(std::move(item));
            }
        auto meeting = std::make_unique<CalendarItem>();
        meeting->strSubject = "Team meeting";
        meeting->strLocation = "Blue room";
        meeting->dtStart = kMeetingStart;
        meeting->dtEnd = OleDate::FromLocal(2024, 5, 15, 11, 30);
        meeting->strDescription = "<p>Agenda:<script>alert(1)</script></p><ul><li>Budget</li></ul>";
        meeting->arrAttachmentNames = {"agenda.pdf"};
        meeting->arrAttachmentPaths = {""}; // never fetched
        meeting->nHasAttachment = 1;
        items.push_back(std::move(meeting));
        items.push_back(nullptr); // a loader's empty entry is passed over
        auto noStart = std::make_unique<CalendarItem>();
        noStart->strSubject = "no start";
        noStart->dtStart = OleDate::Invalid();
        items.insert(items.begin(),
                     std::move(noStart)); // first in the folder: the planner still opens in May
        // The page as the user would have chosen it, so that the screenshots show its button pressed.
        frame->NavigationBar().SetActivePage(COutlookBar::kPageCalendar);
        frame->SwitchView(2);
        frame->CalendarView().RefreshAppointments();
        Pump(200);
    }
    const PlannerBox* BoxOf(const std::string& subject)
    {
        for (const PlannerBox& box : frame->CalendarView().Planner().Geometry().boxes)
            if (box.appointment->Item()->strSubject == subject)
                return &box;
        return nullptr;
    }
    // Waits until the preview on top has shown its item.
    static bool WaitForFilledPreview(const DialogDriver& d)
    {
        return d.WaitUntil(
            []
            {
                auto* dialog = dynamic_cast<CItemPreviewDlg*>(test::ModalStack::Instance().Top());
                return dialog && dialog->Filled();
            },
            "the preview filled");
    }
    // Enter and Esc as the dialog on top hears them; it must stay open.
    static void PressEnterAndEsc(const DialogDriver& d, const wxString& title)
    {
        for (int key : {WXK_RETURN, WXK_ESCAPE})
            OnUi([key] { SendKey(test::ModalStack::Instance().Top(), key); });
        EXPECT_TRUE(d.WaitFor(title)) << "Enter or Esc closed the preview";
    }
    static void SendKey(wxWindow* window, int key)
    {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
};

// Each layout shows the appointments of its days; the planner opens on the earliest start, never on a
// start that is no date; the count counts every record of the folder.
TEST_F(ItemViewsTest, CalendarLayouts)
{
    LoadAppointments();
    CCalendarView& view = frame->CalendarView();
    EXPECT_EQ(view.ShownDay(), DayOf(OleDate::FromLocal(2024, 5, 1)));
    EXPECT_EQ(frame->StatusText(0),
              wxString::Format("Items:%zu", frame->State().m_views.m_arrCalendarItems.size()));
    struct Case
    {
        int layout;
        const char* shot;
        size_t days;
    };
    const Case cases[] = {{kLayoutDay, "calendar-day", 1},
                          {kLayoutWorkWeek, "calendar-work-week", 5},
                          {kLayoutWeek, "calendar-week", 7},
                          {kLayoutMonth, "calendar-month", 42}};
    for (const Case& c : cases)
    {
        frame->OnCalendarLayout(c.layout);
        view.ShowDay(DayOf(kMeetingStart));
        Pump(200);
        const PlannerGeometry& g = view.Planner().Geometry();
        EXPECT_EQ(g.layout, c.layout);
        EXPECT_EQ(g.cells.size(), c.days) << c.shot;
        EXPECT_FALSE(g.boxes.empty()) << c.shot;
        for (const PlannerBox& box : g.boxes)
            EXPECT_TRUE(box.appointment->Item()->strSubject != "no start");
        EXPECT_NE(BoxOf("Team meeting"), nullptr) << c.shot;
        SaveScreenshot(frame, c.shot);
    }
    // The layout chosen stays when the calendar is shown again.
    frame->OnCalendarLayout(kLayoutWeek);
    frame->SwitchView(3);
    frame->SwitchView(2);
    EXPECT_EQ(view.Layout(), kLayoutWeek);
    EXPECT_TRUE(frame->TodayEnabled());
    frame->OnCalendarToday();
    EXPECT_EQ(view.ShownDay(), DayOf(OleDate::Now()));
    EXPECT_FALSE(frame->TodayEnabled());
    frame->OnCalendarLayout(kLayoutMonth);
}

// A double click on an appointment opens its preview; Enter and Esc keep it open, its button closes it.
// A double click on the month layout's row of day names opens nothing.
TEST_F(ItemViewsTest, CalendarPreviewByDoubleClick)
{
    LoadAppointments();
    frame->OnCalendarLayout(kLayoutMonth);
    CCalendarView& view = frame->CalendarView();
    view.ShowDay(DayOf(kMeetingStart));
    Pump(200);
    CPlannerCtrl* planner = &view.Planner();
    SendMouse(planner, wxEVT_LEFT_DCLICK, wxPoint(planner->GetClientSize().x / 2, 4));
    EXPECT_EQ(test::ModalStack::Instance().Top(), nullptr) << "the header row opened something";

    frame->OnCalendarLayout(kLayoutDay);
    view.ShowDay(DayOf(kMeetingStart));
    Pump(200);
    const PlannerBox* box = BoxOf("Team meeting");
    ASSERT_NE(box, nullptr);
    const wxPoint point(box->rect.x + box->rect.w / 2, box->rect.y + box->rect.h / 2);
    BoxAnswerer notices(wxID_OK);
    Drive([&] { SendMouse(planner, wxEVT_LEFT_DCLICK, point); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Team meeting"));
              ASSERT_TRUE(WaitForFilledPreview(d));
              const auto fields = OnUi(
                  []
                  {
                      auto* dialog = dynamic_cast<CItemPreviewDlg*>(test::ModalStack::Instance().Top());
                      std::vector<std::string> out;
                      for (size_t row = 0; row < 4; ++row)
                          out.push_back(dialog->FieldText(row).utf8_string());
                      out.push_back(dialog->ShownPage());
                      out.push_back(std::to_string(dialog->AttachmentCount()));
                      return out;
                  });
              EXPECT_EQ(fields[0], "Team meeting");
              EXPECT_EQ(fields[1], "Blue room");
              EXPECT_EQ(fields[2], "05/15/2024 10:00");
              EXPECT_EQ(fields[3], "05/15/2024 11:30");
              EXPECT_NE(fields[4].find("Budget"), std::string::npos);
              EXPECT_EQ(fields[4].find("alert"), std::string::npos);
              EXPECT_EQ(fields[5], "1");
              test::SaveScreenRect(d.ScreenRect("Team meeting"), "calendar-preview");
              PressEnterAndEsc(d, "Team meeting");
              // The attachment was never fetched: the user is told, nothing is opened.
              test::PostToUi(
                  [] {
                      dynamic_cast<CItemPreviewDlg*>(test::ModalStack::Instance().Top())
                          ->OnAttachmentOpenRequested(0);
                  });
              EXPECT_TRUE(d.WaitUntil([&] { return notices.Saw("Open Attachment"); }, "the notice"));
              ASSERT_TRUE(d.WaitFor("Team meeting"));
              d.Press("Team meeting", "Close");
              EXPECT_TRUE(d.WaitGone("Team meeting"));
          });
}

// Contact cards: one per record, the group's and the contact's, the count in the status bar; a name too
// long for its card ends with "...".
TEST_F(ItemViewsTest, ContactCards)
{
    auto& contacts = frame->State().m_views.m_arrContacts;
    for (int i = 0; i < 500; ++i)
    {
        ContactsDetailsData& c = contacts.emplace_back();
        c.m_bIsGroup = i % 10 == 0 ? 1 : 0;
        c.m_strName = (i % 10 == 0 ? "Group " : "Person with a long name ") + std::to_string(i);
        c.m_strDetails = c.m_bIsGroup ? "Distribution list" : "Personal address book";
        c.m_strLine1 = "person" + std::to_string(i) + "@example.org";
        c.m_strLine2 = "+1 555 01" + std::to_string(i % 100);
        if (i % 3 == 0)
            c.m_strLine3 = "A street with a name longer than the card allows";
    }
    frame->NavigationBar().SetActivePage(COutlookBar::kPageContacts);
    frame->SwitchView(3);
    frame->ContactView().ShowContacts();
    Pump(200);
    CContactCardsCtrl& cards = frame->ContactView().Cards();
    EXPECT_EQ(cards.CardCount(), 500u);
    EXPECT_EQ(frame->StatusText(0), "Items:500");
    EXPECT_GT(cards.Grid().Columns(), 1);
    EXPECT_EQ(cards.HitTest(wxPoint(cards.FromDIP(20), cards.FromDIP(20))), 0);
    EXPECT_EQ(cards.DrawnTitle(0), "Group 0");
    EXPECT_EQ(cards.DrawnTitle(1), "Person with a ...");
    SaveScreenshot(frame, "contact-cards");
    frame->ContactView().ClearContacts();
    EXPECT_TRUE(frame->State().m_views.m_arrContacts.empty());
    EXPECT_EQ(cards.CardCount(), 0u);
}

// The task grid: the paper clip for a task with attachments, an empty Due Date for a task without one,
// a completed task unlike an open one, the filter narrowing the rows and the count, and the preview
// opened by a click on the selected row.
TEST_F(ItemViewsTest, TaskGridFilterAndPreview)
{
    auto& tasks = frame->State().m_views.m_arrTasks;
    const char* subjects[] = {"Buy paint", "Pay rent", "Call the bank", "Paint the fence", "File taxes"};
    for (int i = 0; i < 5; ++i)
    {
        auto t = std::make_unique<TasksItem>();
        t->strSubject = subjects[i];
        t->dtDue = i == 2 ? OleDate::Invalid() : OleDate::FromLocal(2024, 6, 1 + i, 17, 0);
        t->dtStart = OleDate::FromLocal(2024, 5, 20 + i);
        t->strNotes = i == 0 ? "" : "Notes of " + std::string(subjects[i]);
        t->strBody = "Body of " + std::string(subjects[i]);
        if (i == 0)
        {
            t->arrAttachmentNames = {"colours.txt"};
            t->arrAttachmentPaths = {""};
        }
        t->nCompleted = i == 1 ? 1 : 0;
        tasks.push_back(std::move(t));
    }
    frame->NavigationBar().SetActivePage(COutlookBar::kPageTasks);
    frame->SwitchView(4);
    CTasksView& view = frame->TasksView();
    view.FillTasks();
    Pump(200);
    CTasksReportCtrl& grid = view.Grid();
    EXPECT_EQ(grid.GetItemCount(), 5);
    EXPECT_EQ(frame->StatusText(0), "Items:5");
    EXPECT_EQ(grid.OnGetItemColumnImage(0, TaskGridModel::kColAttachment), kRowImagePaperClip);
    EXPECT_EQ(grid.OnGetItemColumnImage(1, TaskGridModel::kColAttachment), -1);
    EXPECT_EQ(grid.OnGetItemText(2, TaskGridModel::kColDue), "");
    EXPECT_EQ(grid.OnGetItemText(1, TaskGridModel::kColDue), "06/02/2024 17:00");
    // The completed task looks completed: its own picture, grey struck-through text.
    EXPECT_EQ(grid.OnGetItemColumnImage(0, TaskGridModel::kColType), kRowImageTask);
    EXPECT_EQ(grid.OnGetItemColumnImage(1, TaskGridModel::kColType), kRowImageTaskDone);
    EXPECT_EQ(grid.OnGetItemAttr(0), nullptr);
    ASSERT_NE(grid.OnGetItemAttr(1), nullptr);
    EXPECT_TRUE(grid.OnGetItemAttr(1)->GetFont().GetStrikethrough());
    SaveScreenshot(frame, "task-grid-completed");
    view.SetFilterText(0, "paint");
    EXPECT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(frame->StatusText(0), "Items:2");
    SaveScreenshot(frame, "task-grid-filtered");
    view.SetFilterText(0, "");

    // A click on the selected first row: the task preview, with the body as the notes are empty.
    grid.SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    Pump(100);
    wxRect row;
    ASSERT_TRUE(grid.GetItemRect(0, row));
    const wxPoint screen =
        grid.ClientToScreen(wxPoint(row.x + grid.GetColumnWidth(0) + 40, row.y + row.height / 2));
    wxWindow* under = wxFindWindowAtPoint(screen);
    ASSERT_NE(under, nullptr);
    Drive([&] { SendMouse(under, wxEVT_LEFT_UP, under->ScreenToClient(screen)); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Buy paint"));
              ASSERT_TRUE(WaitForFilledPreview(d));
              const auto fields = OnUi(
                  []
                  {
                      auto* dialog = dynamic_cast<CItemPreviewDlg*>(test::ModalStack::Instance().Top());
                      return std::vector<std::string>{
                          dialog->FieldText(0).utf8_string(), dialog->FieldText(1).utf8_string(),
                          dialog->FieldText(2).utf8_string(), dialog->ShownPage()};
                  });
              EXPECT_EQ(fields[0], "Buy paint");
              EXPECT_EQ(fields[1], "06/01/2024");
              EXPECT_EQ(fields[2], "05/20/2024");
              EXPECT_NE(fields[3].find("Body of Buy paint"), std::string::npos);
              test::SaveScreenRect(d.ScreenRect("Buy paint"), "task-preview");
              PressEnterAndEsc(d, "Buy paint");
              d.Press("Buy paint", "Close");
              EXPECT_TRUE(d.WaitGone("Buy paint"));
          });
    frame->TasksView().ClearTasks();
    EXPECT_TRUE(frame->State().m_views.m_arrTasks.empty());
}

// Choosing the Calendar page lists the scan's calendar folders and loads the first one at once; an empty
// folder shows no appointment and the count 0.
TEST_F(ItemViewsTest, CalendarPageListsAndLoadsItsFirstFolder)
{
    BoxAnswerer closer(wxID_OK);
    Scan();
    ASSERT_TRUE(PumpUntil([&] { return !closer.captions.empty(); }));
    ASSERT_EQ(frame->State().m_scan.m_arrCalendarFolders.size(), 1u);
    frame->NavigationBar().SetActivePage(COutlookBar::kPageCalendar);
    frame->NavigationBar().m_onPageChanged(COutlookBar::kPageCalendar);
    Pump(200);
    CFolderListBar& list = frame->NavigationBar().CalendarBar().FolderList();
    EXPECT_EQ(list.Caption(), "Calendar Folder:");
    ASSERT_EQ(list.EntryCount(), 1u);
    EXPECT_EQ(list.EntryText(0), "Home");
    EXPECT_EQ(frame->CurrentView(), 2);
    EXPECT_EQ(frame->State().m_scan.m_hSelectedFolderItem,
              frame->State().m_scan.m_arrCalendarFolders[0].hItem);
    EXPECT_EQ(frame->StatusText(0), "Items:0");
    EXPECT_TRUE(frame->CalendarView().Planner().Geometry().boxes.empty());
    SaveScreenshot(frame, "calendar-page-empty-folder");
}

} // namespace
} // namespace velquin
