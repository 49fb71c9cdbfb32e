// The month calendar's model: its six weeks begin on the first day of the week it is given, whichever
// that is; the chosen days (a range with Shift, in either order) and the marked days; and what a point
// hits.
#include "frame/MonthCalendarModel.h"
#include "frame/PlannerDays.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

int64_t Day(int y, int m, int d)
{
    return DayOf(OleDate::FromLocal(y, m, d));
}

} // namespace

// May 2024 begins on a Wednesday. For every first day of the week the six weeks hold the whole month,
// and the weekday names follow that day.
TEST(MonthCalendarModel, WeeksBeginOnTheDayGiven)
{
    static const char* const kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int first = 0; first < 7; ++first)
    {
        MonthCalendarModel model;
        model.SetFirstWeekday(first);
        model.ShowMonth(Day(2024, 5, 15));
        const MonthCalendarGeometry g = model.Arrange(7 * 30, 22 + 20 + 6 * 20, 22, 20);
        ASSERT_EQ(g.cells.size(), 42u) << first;
        EXPECT_EQ(WeekdayOf(g.cells.front().day), first) << first;
        EXPECT_LE(g.cells.front().day, Day(2024, 5, 1)) << first;
        EXPECT_GE(g.cells.back().day, Day(2024, 5, 31)) << first;
        ASSERT_EQ(g.weekdays.size(), 7u);
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(g.weekdays[static_cast<size_t>(c)].text, kNames[(first + c) % 7]) << first;
        EXPECT_EQ(g.titleText, "May 2024");
    }
}

// A click chooses a day; Shift extends from the day chosen before, in either direction; a day of the
// next month shows that month. Marked days are marked wherever they lie in the weeks shown.
TEST(MonthCalendarModel, ChoiceAndMarks)
{
    MonthCalendarModel model;
    model.SetFirstWeekday(1);
    model.SetToday(Day(2024, 5, 2));
    model.ShowMonth(Day(2024, 5, 1));
    model.SetMarkedDays({Day(2024, 4, 29), Day(2024, 5, 20)});
    model.Select(Day(2024, 5, 20));
    model.Select(Day(2024, 5, 14), true);
    EXPECT_EQ(model.SelectionFirst(), Day(2024, 5, 14));
    EXPECT_EQ(model.SelectionLast(), Day(2024, 5, 20));
    const MonthCalendarGeometry g = model.Arrange(210, 162, 22, 20);
    int selected = 0;
    for (const MonthCalendarCell& cell : g.cells)
    {
        selected += cell.selected;
        EXPECT_EQ(cell.marked, cell.day == Day(2024, 4, 29) || cell.day == Day(2024, 5, 20));
        EXPECT_EQ(cell.today, cell.day == Day(2024, 5, 2));
        EXPECT_EQ(cell.otherMonth, cell.day < Day(2024, 5, 1) || cell.day > Day(2024, 5, 31));
    }
    EXPECT_EQ(selected, 7);

    // What the points hit: the arrows, a day, nothing above the weeks.
    const MonthCalendarCell& may20 = g.cells[static_cast<size_t>(Day(2024, 5, 20) - g.cells.front().day)];
    const MonthCalendarHit day = MonthCalendarModel::HitTest(g, may20.rect.x + 2, may20.rect.y + 2);
    EXPECT_EQ(day.kind, MonthCalendarHitKind::Day);
    EXPECT_EQ(day.day, Day(2024, 5, 20));
    EXPECT_EQ(MonthCalendarModel::HitTest(g, 2, 2).kind, MonthCalendarHitKind::Previous);
    EXPECT_EQ(MonthCalendarModel::HitTest(g, 208, 2).kind, MonthCalendarHitKind::Next);
    EXPECT_EQ(MonthCalendarModel::HitTest(g, 105, 30).kind, MonthCalendarHitKind::Nothing);

    model.Select(Day(2024, 6, 3));
    EXPECT_EQ(model.ShownMonth(), Day(2024, 6, 1));
    EXPECT_EQ(model.SelectionFirst(), model.SelectionLast());
    model.StepMonth(-2);
    EXPECT_EQ(model.ShownMonth(), Day(2024, 4, 1));
}
