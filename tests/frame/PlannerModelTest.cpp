// The planner's model: the date it opens on, the icons of an appointment, the days each layout shows,
// where boxes lie at each time step, lanes of overlapping appointments, the month layout's lines and
// "more" marks, and what a point hits.
#include "frame/PlannerModel.h"
#include "frame/PlannerDays.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace velquin;

namespace
{

int64_t Day(int y, int m, int d)
{
    return DayOf(OleDate::FromLocal(y, m, d));
}

std::unique_ptr<CalendarItem> Item(const std::string& subject, OleDate start,
                                   OleDate end = OleDate::Invalid(), int recurring = 0)
{
    auto item = std::make_unique<CalendarItem>();
    item->strSubject = subject;
    item->dtStart = start;
    item->dtEnd = end;
    item->nRecurring = recurring;
    return item;
}

OleDate At(int d, int h, int min = 0)
{
    return OleDate::FromLocal(2024, 5, d, h, min);
}

// 15 May 2024 is a Wednesday.
struct PlannerFixture : ::testing::Test
{
    void SetUp() override
    {
        model.SetDate(Day(2024, 5, 15));
        model.SetToday(Day(2024, 5, 16));
    }
    // Each arrangement gets an index of its own: a geometry points into the index it was made from.
    PlannerGeometry Arrange(int layout, int width = 700, int height = 600)
    {
        PlannerIndex& index = indexes.emplace_back();
        index.Build(items);
        model.SetLayout(layout);
        return model.Arrange(indexes.back(), width, height);
    }
    const PlannerBox* BoxOf(const PlannerGeometry& g, const std::string& subject)
    {
        for (const PlannerBox& box : g.boxes)
            if (box.text == subject)
                return &box;
        return nullptr;
    }
    std::vector<std::unique_ptr<CalendarItem>> items;
    std::deque<PlannerIndex> indexes;
    PlannerModel model;
};

} // namespace

TEST(PlannerDays, WeekdaysMonthsAndSteps)
{
    EXPECT_EQ(WeekdayOf(0), 6); // 30 Dec 1899, a Saturday
    EXPECT_EQ(WeekdayOf(Day(2024, 5, 15)), 3);
    EXPECT_EQ(StartOfWeek(Day(2024, 5, 15), 0), Day(2024, 5, 12));
    EXPECT_EQ(StartOfWeek(Day(2024, 5, 15), 1), Day(2024, 5, 13));
    EXPECT_EQ(StartOfWeek(Day(2024, 5, 12), 1), Day(2024, 5, 6));
    EXPECT_EQ(FirstOfMonth(Day(2024, 5, 15)), Day(2024, 5, 1));
    EXPECT_EQ(AddMonths(Day(2024, 1, 31), 1), Day(2024, 2, 29));
    EXPECT_EQ(AddMonths(Day(2024, 3, 31), -13), Day(2023, 2, 28));
    const DateTimeStyle us = DateTimeStyle::FromFormats("%m/%d/%y", "%r", "%I:%M:%S %p", 0);
    EXPECT_EQ(us.DateTime(OleDate::FromLocal(2024, 5, 15, 13, 5)), "05/15/2024 01:05 PM");
    EXPECT_EQ(us.DateTime(OleDate::Invalid()), "");
}

// The planner opens on the earliest start that is a date; a zero or invalid start (even of the first
// item) never makes it open on 30 Dec 1899; with no date at all it opens today.
TEST(PlannerModel, FirstDateSkipsStartsThatAreNoDate)
{
    const OleDate now = At(20, 8);
    struct Case
    {
        const char* name;
        std::vector<OleDate> starts;
        bool nullEntry;
        OleDate expected;
    };
    const Case cases[] = {
        {"empty folder", {}, false, now},
        {"earliest of several", {At(10, 9), At(3, 9), At(7, 9)}, false, At(3, 9)},
        {"first item zero", {OleDate(0), At(9, 9)}, false, At(9, 9)},
        {"first item invalid", {OleDate::Invalid(), At(9, 9), At(12, 9)}, false, At(9, 9)},
        {"no item has a date", {OleDate(0), OleDate::Invalid()}, false, now},
        {"null entries skipped", {At(4, 9)}, true, At(4, 9)},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<CalendarItem>> items;
        if (c.nullEntry)
            items.push_back(nullptr);
        for (const OleDate& start : c.starts)
            items.push_back(Item("x", start));
        EXPECT_EQ(FirstPlannerDate(items, now), c.expected) << c.name;
    }
}

// Icons in list order: recurring first, private before the importance mark.
TEST(PlannerModel, IconOrder)
{
    struct Case
    {
        const char* name;
        bool recurring;
        bool isPrivate;
        std::vector<int> importances; // set in this order
        std::vector<int> icons;
    };
    const Case cases[] = {
        {"the view's appointment", false, false, {1}, {6}},
        {"recurring", true, false, {1}, {3, 6}},
        {"private", false, true, {1}, {2, 6}},
        {"recurring private", true, true, {1}, {3, 2, 6}},
        {"low replaces high", false, false, {1, -1}, {7}},
        {"normal removes the mark", false, true, {-1, 0}, {2}},
    };
    for (const Case& c : cases)
    {
        CAppointment a(nullptr, 0, 0);
        for (int importance : c.importances)
            a.SetImportance(importance);
        if (c.isPrivate)
            a.SetPrivate(true);
        if (c.recurring)
            a.SetRecurring();
        EXPECT_EQ(a.Icons(), c.icons) << c.name;
    }
    const auto item = Item("r", At(1, 9), At(1, 10), 1);
    EXPECT_EQ(MakeAppointment(*item).Icons(), (std::vector<int>{3, 6}));
}

// The days each layout shows around Wednesday 15 May 2024, and the step of each.
TEST_F(PlannerFixture, ShownDaysAndStepOfEachLayout)
{
    struct Case
    {
        int layout;
        int firstWeekday;
        int compress;
        int64_t first, last, afterStep;
    };
    const Case cases[] = {
        {kLayoutDay, 0, 0, Day(2024, 5, 15), Day(2024, 5, 15), Day(2024, 5, 16)},
        {kLayoutWorkWeek, 0, 0, Day(2024, 5, 13), Day(2024, 5, 17), Day(2024, 5, 22)},
        {kLayoutWeek, 0, 0, Day(2024, 5, 12), Day(2024, 5, 18), Day(2024, 5, 22)},
        {kLayoutWeek, 1, 0, Day(2024, 5, 13), Day(2024, 5, 19), Day(2024, 5, 22)},
        {kLayoutMonth, 0, 0, Day(2024, 4, 28), Day(2024, 6, 8), Day(2024, 6, 15)},
        // A compressed weekend leaves the first day alone: weeks begin on the same day in every layout.
        {kLayoutMonth, 0, 1, Day(2024, 4, 28), Day(2024, 6, 8), Day(2024, 6, 15)},
        {kLayoutMonth, 1, 1, Day(2024, 4, 29), Day(2024, 6, 9), Day(2024, 6, 15)},
    };
    for (const Case& c : cases)
    {
        PlannerOptions options;
        options.nFirstDayOfWeek = c.firstWeekday;
        options.bMonthCompressWeekend = c.compress;
        model.SetOptions(options);
        model.SetDate(Day(2024, 5, 15));
        model.SetLayout(c.layout);
        EXPECT_EQ(model.FirstShownDay(), c.first) << c.layout << "/" << c.firstWeekday;
        EXPECT_EQ(model.LastShownDay(), c.last) << c.layout;
        model.Step(1);
        EXPECT_EQ(model.Date(), c.afterStep) << c.layout;
    }
}

// A box's top and height follow its times at every time step; the header row stays above the rows.
TEST_F(PlannerFixture, DayBoxesFollowTheTimeStep)
{
    items.push_back(Item("meeting", At(15, 9), At(15, 10, 30)));
    struct Case
    {
        int step;
        int top, height;
    };
    const int header = model.m_metrics.headerHeight, row = model.m_metrics.rowHeight;
    const Case cases[] = {
        {0, header + 9 * row, row * 3 / 2}, {60, header + 9 * row, row * 3 / 2},
        {30, header + 18 * row, 3 * row},   {15, header + 36 * row, 6 * row},
        {7, header + 9 * row, row * 3 / 2}, // not a divisor of an hour: the coarsest step
    };
    for (const Case& c : cases)
    {
        PlannerOptions options;
        options.nDayTimeStep = c.step;
        model.SetOptions(options);
        model.ScrollTo(0);
        const PlannerGeometry g = Arrange(kLayoutDay, 700, 5000);
        const PlannerBox* box = BoxOf(g, "meeting");
        ASSERT_NE(box, nullptr) << c.step;
        EXPECT_EQ(box->rect.y - 1, c.top) << c.step;
        EXPECT_EQ(box->rect.h + 2, c.height) << c.step;
        EXPECT_EQ(box->rect.x - 1, model.m_metrics.timeBarWidth) << c.step;
    }
}

// Work week: Monday to Friday in five columns; Saturday's item is not shown.
TEST_F(PlannerFixture, WorkWeekColumns)
{
    items.push_back(Item("monday", At(13, 9), At(13, 10)));
    items.push_back(Item("friday", At(17, 9), At(17, 10)));
    items.push_back(Item("saturday", At(18, 9), At(18, 10)));
    const PlannerGeometry g = Arrange(kLayoutWorkWeek, 56 + 500, 1000);
    ASSERT_EQ(g.cells.size(), 5u);
    EXPECT_EQ(g.headers.front().text, "Monday, May 13");
    EXPECT_TRUE(g.cells[3].today);
    ASSERT_NE(BoxOf(g, "monday"), nullptr);
    ASSERT_NE(BoxOf(g, "friday"), nullptr);
    EXPECT_EQ(BoxOf(g, "saturday"), nullptr);
    EXPECT_EQ(BoxOf(g, "friday")->rect.x - 1, 56 + 400);
}

// Overlapping appointments share their column side by side; one after them takes the whole width again;
// one over midnight shows in both days; one outside the visible hours shows at the nearer edge.
TEST_F(PlannerFixture, LanesAndClipping)
{
    PlannerOptions options;
    options.nFirstViewHour = 8;
    options.nLastViewHour = 17;
    model.SetOptions(options);
    items.push_back(Item("a", At(15, 9), At(15, 11)));
    items.push_back(Item("b", At(15, 10), At(15, 12)));
    items.push_back(Item("c", At(15, 13), At(15, 14)));
    items.push_back(Item("night", At(14, 22), At(15, 9)));
    items.push_back(Item("early", At(15, 6), At(15, 7)));
    const int width = 56 + 400;
    const PlannerGeometry g = Arrange(kLayoutDay, width, 2000);
    const PlannerBox *a = BoxOf(g, "a"), *b = BoxOf(g, "b"), *c = BoxOf(g, "c");
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a->rect.w, 200);
    EXPECT_EQ(b->rect.x - 1, 56 + 200);
    EXPECT_GT(c->rect.w, 390);
    const PlannerBox* night = BoxOf(g, "night");
    ASSERT_NE(night, nullptr);
    EXPECT_TRUE(night->continuesBefore);
    EXPECT_EQ(night->rect.y - 1, model.m_metrics.headerHeight);
    const PlannerBox* early = BoxOf(g, "early");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->rect.y - 1, model.m_metrics.headerHeight);
}

// All-day items take whole days, not hours: in the day layouts a band above the hour rows holds them,
// one box across all the shown days each takes, stacked in lines, with a "more" mark for what the band
// has no room for, and the hour rows begin below the band; the week and month layouts list them first
// in their days, without the "00:00 00:00" of a timed item.
TEST_F(PlannerFixture, AllDayItemsTakeTheBandNotTheHours)
{
    const auto allDay = [](const std::string& subject, int first, int afterLast)
    {
        auto item = Item(subject, At(first, 0), At(afterLast, 0));
        item->bAllDay = true;
        return item;
    };
    items.push_back(allDay("holiday", 15, 16));
    items.push_back(allDay("trip", 14, 17)); // Tuesday to Thursday
    items.push_back(Item("meeting", At(15, 9), At(15, 10)));
    const PlannerMetrics& m = model.m_metrics;

    const PlannerGeometry week = Arrange(kLayoutWorkWeek, 56 + 500, 800); // 13 to 17 May
    const PlannerBox *holiday = BoxOf(week, "holiday"), *trip = BoxOf(week, "trip");
    const PlannerBox* meeting = BoxOf(week, "meeting");
    ASSERT_TRUE(holiday && trip && meeting);
    EXPECT_TRUE(holiday->allDay);
    EXPECT_TRUE(trip->allDay);
    EXPECT_FALSE(meeting->allDay);
    // The longer item that starts first takes the first line, across its three columns.
    EXPECT_EQ(trip->rect.y, m.headerHeight + 2);
    EXPECT_EQ(trip->rect.x - 1, 56 + 100);
    EXPECT_EQ(trip->rect.x + trip->rect.w + 2, 56 + 400);
    EXPECT_EQ(holiday->rect.y, m.headerHeight + 2 + m.lineHeight);
    EXPECT_EQ(holiday->rect.h, m.lineHeight - 1);
    EXPECT_EQ(week.allDayBand.y, m.headerHeight);
    EXPECT_EQ(week.rowsTop, m.headerHeight + 2 * m.lineHeight + 4);
    EXPECT_EQ(week.timeBar.y, week.rowsTop);
    EXPECT_EQ(meeting->rect.y - 1, week.rowsTop + 9 * m.rowHeight);
    EXPECT_EQ(
        std::count_if(week.boxes.begin(), week.boxes.end(), [](const PlannerBox& b) { return b.allDay; }), 2);
    const PlannerHit hit = PlannerModel::HitTest(week, holiday->rect.x + 3, holiday->rect.y + 3);
    EXPECT_EQ(hit.kind, PlannerHitKind::Appointment);
    EXPECT_EQ(hit.day, Day(2024, 5, 15));

    // A band of one line for a day without room: the second item is counted, not drawn.
    model.m_metrics.allDayLines = 1;
    model.SetDate(Day(2024, 5, 15));
    const PlannerGeometry day = Arrange(kLayoutDay, 500, 800);
    EXPECT_EQ(day.rowsTop, m.headerHeight + m.lineHeight + 4);
    ASSERT_EQ(day.mores.size(), 1u);
    EXPECT_EQ(day.mores[0].hidden, 2);
    model.m_metrics.allDayLines = 4;

    // No all-day item on the days shown: no band.
    model.SetDate(Day(2024, 5, 20));
    EXPECT_EQ(Arrange(kLayoutDay, 500, 800).rowsTop, m.headerHeight);
    model.SetDate(Day(2024, 5, 15));

    const PlannerGeometry month = Arrange(kLayoutMonth, 722, 622);
    std::vector<std::string> wednesday;
    for (const PlannerBox& box : month.boxes)
        if (PlannerModel::HitTest(month, box.rect.x + 1, box.rect.y + 1).day == Day(2024, 5, 15))
            wednesday.push_back(box.text + "|" + box.detail);
    EXPECT_EQ(wednesday, (std::vector<std::string>{"trip|", "holiday|", "meeting|09:00 10:00"}));
}

// Only the rows and boxes inside the window are made; scrolling brings the rest.
TEST_F(PlannerFixture, OnlyVisibleRowsAndBoxes)
{
    items.push_back(Item("morning", At(15, 1), At(15, 2)));
    items.push_back(Item("evening", At(15, 20), At(15, 21)));
    const int height = model.m_metrics.headerHeight + 5 * model.m_metrics.rowHeight;
    model.ScrollTo(0);
    PlannerGeometry g = Arrange(kLayoutDay, 500, height);
    EXPECT_NE(BoxOf(g, "morning"), nullptr);
    EXPECT_EQ(BoxOf(g, "evening"), nullptr);
    EXPECT_LE(g.rows.size(), 6u);
    EXPECT_EQ(g.maxScrollY, 19 * model.m_metrics.rowHeight);
    model.ScrollToHour(20);
    g = model.Arrange(indexes.back(), 500, height);
    EXPECT_EQ(BoxOf(g, "morning"), nullptr);
    EXPECT_NE(BoxOf(g, "evening"), nullptr);
    EXPECT_EQ(g.rows.front().label, "19:00"); // the scroll stops at the last row
}

// Month layout: six weeks, Saturday over Sunday in one column when the weekend is compressed, lines in
// start order with times, and a "more" mark that counts what has no room.
TEST_F(PlannerFixture, MonthCellsLinesAndMoreMark)
{
    PlannerOptions options; // compressed weekend by default
    model.SetOptions(options);
    model.SetLocaleFirstWeekday(1); // the weekend shares a column in a week that begins on Monday
    for (int i = 0; i < 12; ++i)
        items.push_back(Item("busy " + std::to_string(i), At(15, 8, i), At(15, 9, i)));
    items.push_back(Item("weekend", At(18, 10), At(18, 11)));
    const PlannerGeometry g = Arrange(kLayoutMonth, 22 + 6 * 100, 22 + 6 * 100);
    ASSERT_EQ(g.cells.size(), 42u);
    ASSERT_EQ(g.weekBars.size(), 6u);
    ASSERT_EQ(g.headers.size(), 6u);
    EXPECT_EQ(g.headers[5].text, "Sat/Sun");
    const PlannerDayCell& saturday = g.cells[5];
    const PlannerDayCell& sunday = g.cells[6];
    EXPECT_EQ(saturday.rect.x, sunday.rect.x);
    EXPECT_EQ(saturday.rect.y + saturday.rect.h, sunday.rect.y);
    EXPECT_TRUE(g.cells[0].otherMonth); // 29 April
    EXPECT_EQ(g.cells[0].caption, "29 Apr");
    EXPECT_EQ(g.cells[2].caption, "1 May");

    const int room = (100 - model.m_metrics.captionHeight) / model.m_metrics.lineHeight;
    ASSERT_EQ(g.mores.size(), 1u);
    EXPECT_EQ(g.mores[0].day, Day(2024, 5, 15));
    EXPECT_EQ(g.mores[0].hidden, 12 - (room - 1));
    const PlannerBox* first = BoxOf(g, "busy 0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->detail, "08:00 09:00");
    EXPECT_NE(BoxOf(g, "weekend"), nullptr);

    options.bMonthShowEndTime = 0;
    model.SetOptions(options);
    EXPECT_EQ(BoxOf(model.Arrange(indexes.back(), 622, 622), "busy 0")->detail, "08:00");
}

// The week and month layouts begin their weeks on one day: the options' day, or the locale's while the
// options say -1. Saturday and Sunday share a column of the month layout only in a week that begins on
// Monday; a week that begins on another day keeps its seven columns.
TEST_F(PlannerFixture, WeeksBeginOnTheSameDayInEveryLayout)
{
    struct Case
    {
        int option, locale, compress;
        int first;
        size_t columns;
    };
    const Case cases[] = {
        {-1, 0, 1, 0, 7}, {-1, 1, 1, 1, 6}, {-1, 6, 1, 6, 7}, {0, 1, 1, 0, 7},
        {1, 0, 1, 1, 6},  {1, 0, 0, 1, 7},  {3, 1, 1, 3, 7},  {7, 2, 1, 2, 7}, // 7 is no day: the locale's
    };
    for (const Case& c : cases)
    {
        PlannerOptions options;
        options.nFirstDayOfWeek = c.option;
        options.bMonthCompressWeekend = c.compress;
        model.SetOptions(options);
        model.SetLocaleFirstWeekday(c.locale);
        const std::string name = std::to_string(c.option) + "/" + std::to_string(c.locale);
        EXPECT_EQ(FirstDayOfWeek(options, c.locale), c.first) << name;
        EXPECT_EQ(WeekdayOf(Arrange(kLayoutWeek).firstDay), c.first) << name;
        const PlannerGeometry month = Arrange(kLayoutMonth);
        EXPECT_EQ(WeekdayOf(month.firstDay), c.first) << name;
        EXPECT_EQ(month.headers.size(), c.columns) << name;
        EXPECT_EQ(month.cells.size(), 42u) << name;
        EXPECT_LE(month.firstDay, Day(2024, 5, 1)) << name;
        EXPECT_GT(month.firstDay + 7, Day(2024, 5, 1)) << name;
    }
}

// What a point hits in each part of the planner.
TEST_F(PlannerFixture, HitTesting)
{
    items.push_back(Item("lunch", At(15, 12), At(15, 13)));
    const PlannerGeometry month = Arrange(kLayoutMonth, 722, 622);
    const PlannerBox* box = BoxOf(month, "lunch");
    ASSERT_NE(box, nullptr);
    struct Case
    {
        const char* name;
        const PlannerGeometry& g;
        int x, y;
        PlannerHitKind kind;
        int64_t day;
    };
    const PlannerGeometry day = Arrange(kLayoutDay, 500, 600);
    const PlannerBox* dayBox = BoxOf(day, "lunch");
    ASSERT_NE(dayBox, nullptr);
    const Case cases[] = {
        {"month appointment", month, box->rect.x + 3, box->rect.y + 3, PlannerHitKind::Appointment,
         Day(2024, 5, 15)},
        {"month header", month, 100, 5, PlannerHitKind::Header, -1},
        {"week bar", month, 5, 300, PlannerHitKind::WeekBar, Day(2024, 5, 12)},
        {"empty day", month, box->rect.x + 3, box->rect.y + 60, PlannerHitKind::DayCell, Day(2024, 5, 15)},
        {"day appointment", day, dayBox->rect.x + 5, dayBox->rect.y + 5, PlannerHitKind::Appointment,
         Day(2024, 5, 15)},
        {"time bar", day, 10, 100, PlannerHitKind::TimeBar, 0},
        {"day header", day, 200, 5, PlannerHitKind::Header, Day(2024, 5, 15)},
        {"outside", day, 900, 900, PlannerHitKind::Nothing, 0},
    };
    for (const Case& c : cases)
    {
        const PlannerHit hit = PlannerModel::HitTest(c.g, c.x, c.y);
        EXPECT_EQ(hit.kind, c.kind) << c.name;
        EXPECT_EQ(hit.day, c.day) << c.name;
        if (c.kind == PlannerHitKind::Appointment)
            EXPECT_EQ(hit.appointment->Item()->strSubject, "lunch") << c.name;
    }
}

// The index finds appointments that started long before the shown days, ends at midnight on the day
// before, and counts records it cannot place.
TEST(PlannerIndex, QueryAndMarks)
{
    std::vector<std::unique_ptr<CalendarItem>> items;
    items.push_back(Item("trip", At(1, 9), OleDate::FromLocal(2024, 7, 1)));
    items.push_back(Item("to midnight", At(10, 20), At(11, 0)));
    items.push_back(Item("no start", OleDate::Invalid()));
    items.push_back(nullptr);
    items.push_back(Item("same day", At(10, 8), At(10, 9)));
    PlannerIndex index;
    index.Build(items);
    EXPECT_EQ(index.Count(), 3u);
    EXPECT_EQ(index.Unplaced(), 1u);
    std::vector<const CAppointment*> found;
    index.Query(Day(2024, 6, 20), Day(2024, 6, 20), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Item()->strSubject, "trip");
    index.Query(Day(2024, 5, 11), Day(2024, 5, 11), found);
    EXPECT_EQ(found.size(), 1u); // the trip; "to midnight" ended on the 10th
    index.Query(Day(2024, 5, 10), Day(2024, 5, 10), found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->Item()->strSubject, "trip");
    EXPECT_EQ(found[1]->Item()->strSubject, "same day");
    EXPECT_EQ(index.MarkedDays(), (std::vector<int64_t>{Day(2024, 5, 1), Day(2024, 5, 10)}));
    EXPECT_TRUE(index.IsMarked(Day(2024, 5, 10)));
    EXPECT_FALSE(index.IsMarked(Day(2024, 5, 11)));
}
