// The occurrences of recurring calendar items that the planner shows: rules expanded by libical on the
// clock of the item's zone (weekly, BYDAY with ordinals, BYSETPOS, UNTIL, COUNT, no end, all-day), the
// starts a series leaves out, daylight-saving changes, and the bounds that keep a rule from taking
// long; then the same through the index, with changed occurrences moved into and out of the days
// shown, and through both loaders (an iCalendar file and a profile's calendar database).
#include "calendar/CalendarConversion.h"
#include "calendar/ICalendarReader.h"
#include "frame/PlannerDays.h"
#include "frame/PlannerIndex.h"
#include "profile/CalendarDatabase.h"
#include "support/CalendarFixtures.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

using namespace velquin;

namespace
{

int64_t Day(int y, int m, int d)
{
    return DayOf(OleDate::FromLocal(y, m, d));
}

// Seconds since 1970 of a wall time, as if it were UTC.
int64_t Wall(int y, int m, int d, int h = 0, int mi = 0)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return int64_t{timegm(&tm)};
}

// "2024-01-08 10:00" of a planner minute (the machine's clock).
std::string Text(int64_t minute)
{
    std::tm tm{};
    OleDate(static_cast<double>(minute) / kMinutesPerDay).GetLocal(tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return text;
}

std::vector<std::string> Starts(const std::vector<AppointmentSpan>& spans)
{
    std::vector<std::string> texts;
    for (const AppointmentSpan& span : spans)
        texts.push_back(Text(span.start));
    return texts;
}

std::shared_ptr<CalendarSeries> Series(const std::string& rule, int64_t startWall,
                                       const std::string& zone = "", int64_t duration = 3600,
                                       bool allDay = false)
{
    auto series = std::make_shared<CalendarSeries>();
    series->strRule = rule;
    series->nStartWall = startWall;
    series->strZone = zone;
    series->nDuration = duration;
    series->bAllDay = allDay;
    return series;
}

} // namespace

// Each rule as a calendar client means it, on the days asked for. The machine keeps New York's clock;
// floating series keep it too.
TEST(SeriesExpander, RulesOnTheDaysShown)
{
    test::ScopedTimeZone zone("America/New_York");
    struct Case
    {
        const char* name;
        std::shared_ptr<CalendarSeries> series;
        int64_t firstDay, lastDay;
        std::vector<std::string> starts;
    };
    const auto exdate = Series("FREQ=WEEKLY", Wall(2024, 1, 1, 10));
    exdate->arrExceptions = {OleDate::FromLocal(2024, 1, 15, 10), OleDate::FromLocal(2024, 1, 22, 11)};
    const auto allDayOut = Series("FREQ=DAILY;COUNT=4", Wall(2024, 3, 1), "", 86400, true);
    allDayOut->arrExceptions = {OleDate::FromLocal(2024, 3, 2)};
    const Case cases[] = {
        {"weekly",
         Series("FREQ=WEEKLY", Wall(2024, 1, 1, 10)),
         Day(2024, 1, 1),
         Day(2024, 1, 31),
         {"2024-01-01 10:00", "2024-01-08 10:00", "2024-01-15 10:00", "2024-01-22 10:00",
          "2024-01-29 10:00"}},
        {"second Tuesday",
         Series("FREQ=MONTHLY;BYDAY=2TU", Wall(2024, 1, 9, 10)),
         Day(2024, 1, 1),
         Day(2024, 6, 30),
         {"2024-01-09 10:00", "2024-02-13 10:00", "2024-03-12 10:00", "2024-04-09 10:00", "2024-05-14 10:00",
          "2024-06-11 10:00"}},
        {"last working day",
         Series("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", Wall(2024, 1, 31, 10)),
         Day(2024, 1, 1),
         Day(2024, 6, 30),
         {"2024-01-31 10:00", "2024-02-29 10:00", "2024-03-29 10:00", "2024-04-30 10:00", "2024-05-31 10:00",
          "2024-06-28 10:00"}},
        {"every other week from Sunday",
         Series("FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=MO,SU", Wall(2024, 1, 1, 10)),
         Day(2024, 1, 1),
         Day(2024, 1, 31),
         {"2024-01-01 10:00", "2024-01-14 10:00", "2024-01-15 10:00", "2024-01-28 10:00",
          "2024-01-29 10:00"}},
        // Only an exception at the very start of an occurrence takes it out.
        {"exception dates",
         exdate,
         Day(2024, 1, 1),
         Day(2024, 1, 31),
         {"2024-01-01 10:00", "2024-01-08 10:00", "2024-01-22 10:00", "2024-01-29 10:00"}},
        {"until, inclusive",
         Series("FREQ=WEEKLY;UNTIL=20240115T100000", Wall(2024, 1, 1, 10)),
         Day(2024, 1, 1),
         Day(2024, 12, 31),
         {"2024-01-01 10:00", "2024-01-08 10:00", "2024-01-15 10:00"}},
        {"until a date ends after that whole day",
         Series("FREQ=DAILY;UNTIL=20240103", Wall(2024, 1, 1, 10)),
         Day(2024, 1, 1),
         Day(2024, 1, 31),
         {"2024-01-01 10:00", "2024-01-02 10:00", "2024-01-03 10:00"}},
        // 10:00 in Berlin is 09:00Z; the last occurrence is the one at the UTC end itself.
        {"until in UTC, series in a zone",
         Series("FREQ=DAILY;UNTIL=20240103T090000Z", Wall(2024, 1, 1, 10), "Europe/Berlin"),
         Day(2023, 12, 1),
         Day(2024, 1, 31),
         {"2024-01-01 04:00", "2024-01-02 04:00", "2024-01-03 04:00"}},
        {"count",
         Series("FREQ=WEEKLY;COUNT=3", Wall(2024, 1, 1, 10)),
         Day(2023, 1, 1),
         Day(2025, 1, 1),
         {"2024-01-01 10:00", "2024-01-08 10:00", "2024-01-15 10:00"}},
        // 2024-01-01 and 999 days: 2026-09-26 is the last of 1000.
        {"count reaching into the days shown",
         Series("FREQ=DAILY;COUNT=1000", Wall(2024, 1, 1, 10)),
         Day(2026, 9, 24),
         Day(2026, 9, 30),
         {"2026-09-24 10:00", "2026-09-25 10:00", "2026-09-26 10:00"}},
        // The start counts as the first occurrence even where the rule would not give it.
        {"start off the rule",
         Series("FREQ=WEEKLY;BYDAY=MO;COUNT=3", Wall(2024, 1, 3, 10)),
         Day(2024, 1, 1),
         Day(2024, 1, 31),
         {"2024-01-03 10:00", "2024-01-08 10:00", "2024-01-15 10:00"}},
        {"no end, thirty years on",
         Series("FREQ=WEEKLY", Wall(2000, 1, 3, 10)),
         Day(2030, 1, 1),
         Day(2030, 1, 31),
         {"2030-01-07 10:00", "2030-01-14 10:00", "2030-01-21 10:00", "2030-01-28 10:00"}},
        {"no end, before the start",
         Series("FREQ=DAILY", Wall(2024, 1, 1, 10)),
         Day(2023, 12, 1),
         Day(2023, 12, 31),
         {}},
        // An occurrence that began before the days shown and lasts into them is shown.
        {"reaching in from the day before",
         Series("FREQ=WEEKLY", Wall(2024, 1, 7, 22), "", 4 * 3600),
         Day(2024, 1, 8),
         Day(2024, 1, 8),
         {"2024-01-07 22:00"}},
        {"all-day, yearly on 29 February",
         Series("FREQ=YEARLY", Wall(2024, 2, 29), "", 86400, true),
         Day(2025, 1, 1),
         Day(2028, 12, 31),
         {"2028-02-29 00:00"}},
        {"all-day, a day taken out",
         allDayOut,
         Day(2024, 3, 1),
         Day(2024, 3, 31),
         {"2024-03-01 00:00", "2024-03-03 00:00", "2024-03-04 00:00"}},
        // Berlin changes to summer time on 31 March, New York on 10 March: the meeting keeps 10:00 in
        // Berlin, so on New York's clock it moves by an hour for three weeks.
        {"daylight saving, zoned",
         Series("FREQ=WEEKLY", Wall(2024, 3, 4, 10), "Europe/Berlin"),
         Day(2024, 3, 1),
         Day(2024, 4, 10),
         {"2024-03-04 04:00", "2024-03-11 05:00", "2024-03-18 05:00", "2024-03-25 05:00", "2024-04-01 04:00",
          "2024-04-08 04:00"}},
        {"daylight saving, floating",
         Series("FREQ=WEEKLY", Wall(2024, 3, 4, 10)),
         Day(2024, 3, 1),
         Day(2024, 3, 20),
         {"2024-03-04 10:00", "2024-03-11 10:00", "2024-03-18 10:00"}},
        // 02:30 does not exist in New York on 10 March 2024: it reads with the offset before the change.
        {"a start the change skips",
         Series("FREQ=DAILY", Wall(2024, 3, 9, 2, 30), "America/New_York"),
         Day(2024, 3, 9),
         Day(2024, 3, 11),
         {"2024-03-09 02:30", "2024-03-10 03:30", "2024-03-11 02:30"}},
    };
    for (const Case& c : cases)
    {
        SeriesExpander expander(c.series);
        ASSERT_TRUE(expander.Valid()) << c.name;
        std::vector<AppointmentSpan> spans;
        expander.Expand(c.firstDay, c.lastDay, spans);
        EXPECT_EQ(Starts(spans), c.starts) << c.name;
        // A second expansion (the next repaint) gives the same.
        spans.clear();
        expander.Expand(c.firstDay, c.lastDay, spans);
        EXPECT_EQ(Starts(spans), c.starts) << c.name << ", again";
        EXPECT_FALSE(expander.Cut()) << c.name;
    }
}

// An occurrence keeps the series' length; an all-day one covers its day and ends at midnight.
TEST(SeriesExpander, SpansKeepTheLength)
{
    test::ScopedTimeZone zone("Europe/Berlin");
    SeriesExpander timed(Series("FREQ=DAILY", Wall(2024, 3, 30, 23), "Europe/Berlin", 4 * 3600));
    std::vector<AppointmentSpan> spans;
    // Across the night of the change: four hours elapsed from 23:00 end at 04:00 summer time.
    timed.Expand(Day(2024, 3, 30), Day(2024, 3, 30), spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(Text(spans[0].start), "2024-03-30 23:00");
    EXPECT_EQ(Text(spans[0].end), "2024-03-31 04:00");
    SeriesExpander allDay(Series("FREQ=WEEKLY", Wall(2024, 3, 4), "", 86400, true));
    spans.clear();
    allDay.Expand(Day(2024, 4, 1), Day(2024, 4, 7), spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(Text(spans[0].end), "2024-04-02 00:00");
    EXPECT_EQ(spans[0].LastDay(), Day(2024, 4, 1));
}

// Rules libical cannot use leave the item as one appointment; rules that would run long are cut at
// their bound, quickly, and say so.
TEST(SeriesExpander, BadAndEndlessRules)
{
    for (const char* rule :
         {"", "FREQ=SOMETIMES", "FREQ=DAILY;INTERVAL=0", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"})
        EXPECT_FALSE(SeriesExpander(Series(rule, Wall(2024, 1, 1, 10))).Valid()) << rule;

    struct Case
    {
        const char* rule;
        int64_t firstDay, lastDay;
        size_t occurrences;
        bool cut;
        double firstSeconds; // what the first expansion may take; 0: libical's own search, not bounded here
    };
    const Case cases[] = {
        // A count of a hundred million minutes reaches far past the bound: cut there, nothing shown
        // years later. Without the bound the walk would take minutes.
        {"FREQ=MINUTELY;COUNT=100000000", Day(2026, 1, 1), Day(2026, 1, 31), 0, true, 20},
        // Ninety thousand hours all lie before the days shown: walked once, then skipped.
        {"FREQ=HOURLY;COUNT=90000", Day(2026, 1, 1), Day(2026, 1, 31), 0, false, 20},
        // A rule no day matches: libical searches for the next occurrence (for centuries) once.
        {"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=31", Day(2026, 1, 1), Day(2026, 1, 31), 0, false, 0},
        // Every second of a month is more than one expansion makes.
        {"FREQ=SECONDLY", Day(2026, 1, 1), Day(2026, 1, 31), SeriesExpander::kMaxSteps, true, 20},
    };
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point t0)
    { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    for (const Case& c : cases)
    {
        SeriesExpander expander(Series(c.rule, Wall(2000, 1, 1, 10), "", 60));
        ASSERT_TRUE(expander.Valid()) << c.rule;
        std::vector<AppointmentSpan> spans;
        auto t0 = Clock::now();
        expander.Expand(c.firstDay, c.lastDay, spans);
        if (c.firstSeconds > 0)
            EXPECT_LT(secondsSince(t0), c.firstSeconds) << c.rule;
        EXPECT_LE(spans.size(), c.occurrences) << c.rule;
        EXPECT_GE(spans.size(), c.occurrences / 2) << c.rule;
        EXPECT_EQ(expander.Cut(), c.cut) << c.rule;
        // The next repaints of the same days, and of a later month, find what the first one learnt.
        t0 = Clock::now();
        spans.clear();
        expander.Expand(c.firstDay, c.lastDay, spans);
        if (!c.cut)
            expander.Expand(c.lastDay + 1, c.lastDay + 28, spans);
        EXPECT_LT(secondsSince(t0), c.cut ? 20.0 : 1.0) << c.rule;
    }
}

namespace
{

std::unique_ptr<CalendarItem> Single(const std::string& subject, OleDate start, OleDate end)
{
    auto item = std::make_unique<CalendarItem>();
    item->strSubject = subject;
    item->dtStart = start;
    item->dtEnd = end;
    return item;
}

// "subject at start" of every appointment on the days, in the order the planner gets them.
std::vector<std::string> Shown(const PlannerIndex& index, int64_t firstDay, int64_t lastDay)
{
    std::vector<const CAppointment*> found;
    index.Query(firstDay, lastDay, found);
    std::vector<std::string> texts;
    for (const CAppointment* a : found)
        texts.push_back(a->Item()->strSubject + " at " + Text(a->Start()));
    return texts;
}

} // namespace

// A weekly series with two changed occurrences: one moved out of January into February, one moved from
// February into January. Each month shows the moved one where it now lies and not where it was.
TEST(PlannerIndexSeries, ChangedOccurrencesMoveInAndOut)
{
    test::ScopedTimeZone zone("Europe/Berlin");
    std::vector<std::unique_ptr<CalendarItem>> items;
    auto weekly = Single("Weekly", OleDate::FromLocal(2024, 1, 1, 10), OleDate::FromLocal(2024, 1, 1, 11));
    weekly->nRecurring = 1;
    auto series = Series("FREQ=WEEKLY", Wall(2024, 1, 1, 10));
    series->arrExceptions = {OleDate::FromLocal(2024, 1, 15, 10), OleDate::FromLocal(2024, 2, 5, 10)};
    weekly->pSeries = series;
    items.push_back(std::move(weekly));
    items.push_back(
        Single("Moved out", OleDate::FromLocal(2024, 2, 2, 12), OleDate::FromLocal(2024, 2, 2, 13)));
    items.push_back(
        Single("Moved in", OleDate::FromLocal(2024, 1, 20, 9), OleDate::FromLocal(2024, 1, 20, 10)));
    items.push_back(Single("Lunch", OleDate::FromLocal(2024, 1, 8, 12), OleDate::FromLocal(2024, 1, 8, 13)));
    PlannerIndex index;
    index.Build(items);
    EXPECT_EQ(index.Count(), 4u);

    EXPECT_EQ(Shown(index, Day(2024, 1, 1), Day(2024, 1, 31)),
              (std::vector<std::string>{"Weekly at 2024-01-01 10:00", "Weekly at 2024-01-08 10:00",
                                        "Lunch at 2024-01-08 12:00", "Moved in at 2024-01-20 09:00",
                                        "Weekly at 2024-01-22 10:00", "Weekly at 2024-01-29 10:00"}));
    EXPECT_EQ(Shown(index, Day(2024, 2, 1), Day(2024, 2, 13)),
              (std::vector<std::string>{"Moved out at 2024-02-02 12:00", "Weekly at 2024-02-12 10:00"}));
    EXPECT_EQ(index.MarkedDaysIn(Day(2024, 1, 1), Day(2024, 1, 31)),
              (std::vector<int64_t>{Day(2024, 1, 1), Day(2024, 1, 8), Day(2024, 1, 20), Day(2024, 1, 22),
                                    Day(2024, 1, 29)}));
    EXPECT_TRUE(index.IsMarked(Day(2024, 3, 4)));
    EXPECT_FALSE(index.IsMarked(Day(2024, 3, 5)));

    // An occurrence carries the series' record and icons and its own times, and stays valid while the
    // answer that handed it out is kept, whatever is asked afterwards.
    std::vector<const CAppointment*> week, other;
    std::shared_ptr<const PlannerIndex::OccurrenceSet> keep;
    index.Query(Day(2024, 1, 22), Day(2024, 1, 28), week, &keep);
    for (int month = 1; month <= 12; ++month)
        index.Query(Day(2025, month, 1), Day(2025, month, 28), other);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week[0]->Item(), items[0].get());
    EXPECT_EQ(Text(week[0]->Start()), "2024-01-22 10:00");
    EXPECT_EQ(week[0]->End() - week[0]->Start(), 60);
    EXPECT_EQ(week[0]->Icons(), (std::vector<int>{kIconRecurring, kIconHighImportance}));
}

// A series whose rule cannot be expanded is still shown, once, at its start.
TEST(PlannerIndexSeries, UnreadableRuleShowsTheItemOnce)
{
    std::vector<std::unique_ptr<CalendarItem>> items;
    items.push_back(Single("Odd", OleDate::FromLocal(2024, 1, 1, 10), OleDate::FromLocal(2024, 1, 1, 11)));
    items[0]->pSeries = Series("FREQ=FORTNIGHTLY", Wall(2024, 1, 1, 10));
    PlannerIndex index;
    index.Build(items);
    EXPECT_EQ(Shown(index, Day(2024, 1, 1), Day(2024, 1, 31)),
              (std::vector<std::string>{"Odd at 2024-01-01 10:00"}));
}

// The Takeout road: an iCalendar file's series in a named zone, an exception date and a changed
// occurrence written before its series reach the view as the calendar client shows them.
TEST(PlannerIndexSeries, FromAnICalendarFile)
{
    test::ScopedTimeZone zone("America/New_York");
    const ICalendarContents contents = ReadICalendarText(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VEVENT\r\nUID:standup\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240313T100000\r\n"
        "SUMMARY:Standup (later)\r\nDTSTART;TZID=Europe/Berlin:20240313T150000\r\n"
        "DTEND;TZID=Europe/Berlin:20240313T151500\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
        "DTSTART;TZID=Europe/Berlin:20240304T100000\r\nDTEND;TZID=Europe/Berlin:20240304T101500\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20240403T080000Z\r\n"
        "EXDATE;TZID=Europe/Berlin:20240320T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:trip\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240325\r\n"
        "DTEND;VALUE=DATE:20240326\r\nRRULE:FREQ=MONTHLY;COUNT=2\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
    // The changed occurrence joins its series, as the view takes it.
    ASSERT_EQ(contents.arrEvents.size(), 2u);
    std::vector<std::unique_ptr<CalendarItem>> items;
    for (const ICalEvent& event : contents.arrEvents)
    {
        items.push_back(std::make_unique<CalendarItem>(MakeCalendarItem(event)));
        for (const CalendarEventRecord& changed : event.Overrides)
            items.push_back(std::make_unique<CalendarItem>(MakeCalendarItem(changed)));
    }
    PlannerIndex index;
    index.Build(items);
    // 10:00 in Berlin is 04:00 in New York, 05:00 while only New York keeps summer time (10-30 March).
    EXPECT_EQ(Shown(index, Day(2024, 3, 1), Day(2024, 4, 30)),
              (std::vector<std::string>{
                  "Standup at 2024-03-04 04:00", "Standup at 2024-03-06 04:00", "Standup at 2024-03-11 05:00",
                  "Standup (later) at 2024-03-13 10:00", "Standup at 2024-03-18 05:00",
                  "Trip at 2024-03-25 00:00", "Standup at 2024-03-25 05:00", "Standup at 2024-03-27 05:00",
                  "Standup at 2024-04-01 04:00", "Standup at 2024-04-03 04:00", "Trip at 2024-04-25 00:00"}));
}

// The profile road: the test profile's weekly "Team sync" (Monday, Wednesday and Friday at 10:00 in
// Berlin until 31 January, 10 January taken out, 12 January moved to 14:00) and its daily series across
// the change to summer time, read from the calendar database.
TEST(PlannerIndexSeries, FromAProfileDatabase)
{
    test::ScopedTimeZone zone("Europe/Berlin");
    test::TempDir dir;
    test::AddCalendarFixture(dir.Path());
    const CalendarData data = ReadCalendarDatabase(dir.Path() / "calendar-data" / "local.sqlite");
    ASSERT_TRUE(data.Ok()) << data.strError;
    std::vector<std::unique_ptr<CalendarItem>> items;
    for (const CalendarEventRecord& event : data.arrEvents)
    {
        if (event.CalendarId != "h1")
            continue;
        items.push_back(std::make_unique<CalendarItem>(MakeCalendarItem(event)));
        for (const CalendarEventRecord& changed : event.Overrides)
            items.push_back(std::make_unique<CalendarItem>(MakeCalendarItem(changed)));
    }
    PlannerIndex index;
    index.Build(items);
    std::vector<std::string> sync;
    for (const std::string& text : Shown(index, Day(2024, 1, 1), Day(2024, 2, 29)))
        if (text.rfind("Team sync", 0) == 0)
            sync.push_back(text);
    EXPECT_EQ(sync, (std::vector<std::string>{
                        "Team sync at 2024-01-08 10:00", "Team sync (moved) at 2024-01-12 14:00",
                        "Team sync at 2024-01-15 10:00", "Team sync at 2024-01-17 10:00",
                        "Team sync at 2024-01-19 10:00", "Team sync at 2024-01-22 10:00",
                        "Team sync at 2024-01-24 10:00", "Team sync at 2024-01-26 10:00",
                        "Team sync at 2024-01-29 10:00", "Team sync at 2024-01-31 10:00"}));
    EXPECT_EQ(Shown(index, Day(2024, 3, 28), Day(2024, 4, 3)),
              (std::vector<std::string>{
                  "Daily across DST at 2024-03-29 09:00", "Daily across DST at 2024-03-30 09:00",
                  "Daily across DST at 2024-03-31 09:00", "Daily across DST at 2024-04-01 09:00",
                  "Daily across DST at 2024-04-02 09:00"}));
}
