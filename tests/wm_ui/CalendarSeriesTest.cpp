// A recurring meeting in the calendar view of the real window, under the window manager: the month
// layout shows the weekly meeting on every week, the month calendar beside it begins its weeks on the
// planner's day and marks each of the meeting's days, and a double click on one occurrence previews
// that occurrence's own date; the options' first day of the week reaches the week and month layouts
// and the month calendar alike. Screenshots of the window are kept under the build folder.
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "calendar/CalendarConversion.h"
#include "calendar/ICalendarReader.h"
#include "frame/PlannerDays.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"
#include "views/CCalendarBarDlg.h"
#include "views/CCalendarView.h"
#include "views/CItemPreviewDlg.h"
#include "views/CPlannerCtrl.h"

#include <gtest/gtest.h>
#include <set>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

using test::DialogDriver;
using test::Drive;

int64_t Day(int y, int m, int d)
{
    return DayOf(OleDate::FromLocal(y, m, d));
}

TEST(CalendarSeries, WeeklyMeetingOnEveryWeekOfTheMonth)
{
    test::Watchdog watchdog{std::chrono::seconds(300)};
    CMainFrame* frame = test::OpenMainWindow("calendar series test");
    const ICalendarContents contents = ReadICalendarText(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly meeting\r\nLOCATION:Blue room\r\n"
        "DTSTART:20240101T093000\r\nDTEND:20240101T103000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:once\r\nSUMMARY:Dentist\r\nDTSTART:20240522T150000\r\n"
        "DTEND:20240522T160000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    for (const ICalEvent& event : contents.arrEvents)
        frame->State().m_views.m_arrCalendarItems.push_back(
            std::make_unique<CalendarItem>(MakeCalendarItem(event)));
    frame->NavigationBar().SetActivePage(COutlookBar::kPageCalendar);
    frame->SwitchView(2);
    CCalendarView& view = frame->CalendarView();
    view.RefreshAppointments();
    frame->OnCalendarLayout(kLayoutMonth);
    view.ShowDay(Day(2024, 5, 15));
    frame->NavigationBar().CalendarBar().ShowDay(Day(2024, 5, 15));
    test::Pump(300);

    // One box of the meeting on each Monday of the six weeks shown, each in a week row of its own.
    const PlannerGeometry& g = view.Planner().Geometry();
    std::vector<int64_t> mondays;
    for (int64_t day = g.firstDay; day <= g.lastDay; ++day)
        if (WeekdayOf(day) == 1)
            mondays.push_back(day);
    ASSERT_EQ(mondays.size(), 6u);
    std::vector<int64_t> meetingDays;
    std::set<int> rows;
    const PlannerBox* may20 = nullptr;
    for (const PlannerBox& box : g.boxes)
        if (box.text == "Weekly meeting")
        {
            const int64_t day = DayOfMinute(box.appointment->Start());
            meetingDays.push_back(day);
            rows.insert(box.rect.y);
            if (day == Day(2024, 5, 20))
                may20 = &box;
        }
    EXPECT_EQ(meetingDays, mondays);
    EXPECT_EQ(rows.size(), 6u);
    // The month calendar begins its weeks where the planner does.
    EXPECT_EQ(frame->NavigationBar().CalendarBar().Calendar().Model().FirstWeekday(), WeekdayOf(g.firstDay));
    for (int64_t day : mondays)
        EXPECT_TRUE(frame->NavigationBar().CalendarBar().IsMarked(day)) << day;
    EXPECT_TRUE(frame->NavigationBar().CalendarBar().IsMarked(Day(2024, 5, 22)));
    EXPECT_FALSE(frame->NavigationBar().CalendarBar().IsMarked(Day(2024, 5, 21)));
    EXPECT_EQ(frame->StatusText(0), "Items:2");
    EXPECT_TRUE(test::SaveScreenshot(frame, "calendar-weekly-meeting-month"));

    // The preview of the third Monday's meeting shows that Monday, not the series' first date.
    ASSERT_NE(may20, nullptr);
    CPlannerCtrl* planner = &view.Planner();
    const wxPoint point(may20->rect.x + may20->rect.w / 2, may20->rect.y + may20->rect.h / 2);
    Drive([&] { test::SendMouse(planner, wxEVT_LEFT_DCLICK, point); },
          [&](DialogDriver& d)
          {
              ASSERT_TRUE(d.WaitFor("Weekly meeting"));
              ASSERT_TRUE(d.WaitUntil(
                  []
                  {
                      auto* dialog = dynamic_cast<CItemPreviewDlg*>(test::ModalStack::Instance().Top());
                      return dialog && dialog->Filled();
                  },
                  "the preview filled"));
              const std::string start = test::OnUi(
                  []
                  {
                      auto* dialog = dynamic_cast<CItemPreviewDlg*>(test::ModalStack::Instance().Top());
                      return dialog->FieldText(2).utf8_string();
                  });
              EXPECT_NE(start.find("05/20/2024"), std::string::npos) << start;
              d.Press("Weekly meeting", "Close");
              EXPECT_TRUE(d.WaitGone("Weekly meeting"));
          });

    // Weeks begin on Wednesday: the week layout, the month layout and the month calendar all follow.
    PlannerOptions options = frame->State().m_views.m_plannerOptions;
    options.nFirstDayOfWeek = 3;
    view.ApplyPlannerOptions(options, true);
    CCalendarBarDlg& bar = frame->NavigationBar().CalendarBar();
    frame->OnCalendarLayout(kLayoutWeek);
    view.ShowDay(Day(2024, 5, 15));
    test::Pump(200);
    EXPECT_EQ(WeekdayOf(view.Planner().Geometry().firstDay), 3);
    frame->OnCalendarLayout(kLayoutMonth);
    view.ShowDay(Day(2024, 5, 15));
    bar.ShowDay(Day(2024, 5, 15));
    test::Pump(200);
    EXPECT_EQ(WeekdayOf(view.Planner().Geometry().firstDay), 3);
    EXPECT_EQ(view.Planner().Geometry().headers.front().text, "Wednesday");
    EXPECT_EQ(bar.Calendar().Model().FirstWeekday(), 3);
    ASSERT_FALSE(bar.Calendar().Geometry().cells.empty());
    EXPECT_EQ(WeekdayOf(bar.Calendar().Geometry().cells.front().day), 3);
    EXPECT_EQ(bar.Calendar().Geometry().weekdays.front().text, "Wed");
    EXPECT_TRUE(test::SaveScreenshot(frame, "calendar-weeks-from-wednesday"));
    test::CloseMainWindow(frame);
}

} // namespace
} // namespace velquin
