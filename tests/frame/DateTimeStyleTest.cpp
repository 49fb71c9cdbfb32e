// Dates and times as the views write them: the clock and date formats made from a locale's (seconds
// taken away, two-digit years widened), the texts of a US-like and a German-like style, the C locale's,
// a real locale read from the system's locale database, and the planner writing with the style it is
// given.
#include "platform/DateTimeStyle.h"
#include "frame/PlannerDays.h"
#include "frame/PlannerModel.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace velquin;

TEST(DateTimeStyle, FormatsFromTheLocales)
{
    struct ClockCase
    {
        const char* time;
        const char* amPm;
        const char* clock;
    };
    const ClockCase clocks[] = {
        {"%H:%M:%S", "%I:%M:%S %p", "%H:%M"}, // C
        {"%r", "%I:%M:%S %p", "%I:%M %p"},    // en_US
        {"%T", "", "%H:%M"},                  // de_DE
        {"%H.%M.%S", "", "%H.%M"},            // fi_FI
        {"%H時%M分%S秒", "", "%H時%M分"},     // ja_JP
        {"%p %I:%M:%S", "", "%p %I:%M"},      // ko_KR
        {"%H:%M", "", "%H:%M"},
        {"%r", "", "%H:%M"},
        {"", "", "%H:%M"},
    };
    for (const ClockCase& c : clocks)
        EXPECT_EQ(ClockFormatOf(c.time, c.amPm), c.clock) << c.time;
    EXPECT_EQ(FourDigitYears("%m/%d/%y"), "%m/%d/%Y");
    EXPECT_EQ(FourDigitYears("%d/%m/%y"), "%d/%m/%Y");
    EXPECT_EQ(FourDigitYears("%d.%m.%Y"), "%d.%m.%Y");
    EXPECT_EQ(FourDigitYears("%%y %Ey"), "%%y %Ey");
    // A day of the year without its year: the year goes with the text that joins it to the rest.
    const std::pair<const char*, const char*> days[] = {
        {"%m/%d/%Y", "%m/%d"},
        {"%d.%m.%Y", "%d.%m"},
        {"%Y-%m-%d", "%m-%d"},
        {"%Y年%m月%d日", "%m月%d日"},
        {"%Y. %m. %d.", "%m. %d."},
        {"%D", "%m/%d"},
        {"%F", "%m-%d"},
        {"%d %EY %m", "%d %m"},
        {"%d.%m.", "%d.%m."},
    };
    for (const auto& [format, withoutYear] : days)
        EXPECT_EQ(WithoutYear(format), withoutYear) << format;
}

TEST(DateTimeStyle, TextsOfAStyle)
{
    const OleDate afternoon = OleDate::FromLocal(2024, 5, 15, 14, 5);
    const DateTimeStyle us = DateTimeStyle::FromFormats("%m/%d/%Y", "%r", "%I:%M:%S %p", 0);
    EXPECT_EQ(us.Date(afternoon), "05/15/2024");
    EXPECT_EQ(us.DateTime(afternoon), "05/15/2024 02:05 PM");
    EXPECT_EQ(us.Clock(9 * 60), "09:00 AM");
    const DateTimeStyle de = DateTimeStyle::FromFormats("%d.%m.%Y", "%T", "", 1);
    EXPECT_EQ(de.DateTime(afternoon), "15.05.2024 14:05");
    EXPECT_EQ(de.Clock(-60), "23:00"); // the time of day of any minute
    EXPECT_EQ(de.FirstWeekday(), 1);
    EXPECT_EQ(de.Date(OleDate::Invalid()), "");
    EXPECT_EQ(de.DayOfYear(2, 29), "29.02");
    EXPECT_EQ(us.DayOfYear(13, 1), "");

    const DateTimeStyle c = DateTimeStyle::OfLocale("C");
    EXPECT_EQ(c.DateTime(afternoon), "05/15/2024 14:05");
    EXPECT_EQ(c.WeekdayName(1), "Monday");
    EXPECT_EQ(c.WeekdayShortName(8), "Mon");
    EXPECT_EQ(c.MonthName(5), "May");
    EXPECT_EQ(c.MonthShortName(12), "Dec");
    EXPECT_EQ(c.MonthName(13), "");
    EXPECT_EQ(c.MonthTitleName(5), "May");
    EXPECT_EQ(c.FirstWeekday(), 0);
    // A locale the system does not have gives the C locale's style.
    EXPECT_EQ(DateTimeStyle::OfLocale("xx_NOWHERE.UTF-8").DateTime(afternoon), "05/15/2024 14:05");
}

// A German locale built from the system's locale sources into a folder of the test's own: its dates,
// clock, names and first day of the week (Monday) come from the locale database itself.
TEST(DateTimeStyle, ARealLocale)
{
    test::TempDir dir;
    const test::ToolOutput built = test::RunTool("localedef -i de_DE -f UTF-8 " +
                                                 test::ShellQuote(dir.Path() / "de_DE.UTF-8") + " 2>&1");
    if (built.m_nExit != 0)
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8 (package locales): " << built.m_strOut;
    ::setenv("LOCPATH", dir.Path().c_str(), 1);
    const DateTimeStyle de = DateTimeStyle::OfLocale("de_DE.UTF-8");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(de.DateTime(OleDate::FromLocal(2024, 5, 15, 14, 5)), "15.05.2024 14:05");
    EXPECT_EQ(de.WeekdayName(1), "Montag");
    EXPECT_EQ(de.MonthName(3), "März");
    EXPECT_EQ(de.FirstWeekday(), 1);
}

// The planner's hour rows and the times in its boxes are written in the style it is given.
TEST(DateTimeStyle, PlannerWritesWithTheStyle)
{
    const DateTimeStyle us = DateTimeStyle::FromFormats("%m/%d/%Y", "%r", "%I:%M:%S %p", 0);
    std::vector<std::unique_ptr<CalendarItem>> items;
    auto item = std::make_unique<CalendarItem>();
    item->strSubject = "Review";
    item->dtStart = OleDate::FromLocal(2024, 5, 15, 13, 30);
    item->dtEnd = OleDate::FromLocal(2024, 5, 15, 14, 0);
    items.push_back(std::move(item));
    PlannerIndex index;
    index.Build(items);
    PlannerModel model;
    model.SetDateStyle(us);
    model.SetDate(DayOf(OleDate::FromLocal(2024, 5, 15)));
    model.SetLayout(kLayoutDay);
    const PlannerGeometry day = model.Arrange(index, 700, 600);
    ASSERT_FALSE(day.rows.empty());
    EXPECT_EQ(day.rows.front().label, "12:00 AM");
    model.SetLayout(kLayoutMonth);
    const PlannerGeometry month = model.Arrange(index, 700, 600);
    ASSERT_EQ(month.boxes.size(), 1u);
    EXPECT_EQ(month.boxes[0].detail, "01:30 PM 02:00 PM");
}
