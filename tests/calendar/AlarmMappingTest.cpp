// Alarms read the same way from both of their homes: the VALARM of an iCalendar file and the alarm block
// a calendar database stores per row. Each case runs through both; the two differ only where the
// mapping's options say (which of several TRIGGER lines counts, and whether a trigger at a fixed time is
// resolved against the event's start).
#include "calendar/CalendarValues.h"
#include "calendar/ICalendarReader.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

struct AlarmExpected
{
    size_t count; // alarms read
    int minutes;  // the first alarm's TriggerMinutes
    bool toEnd;   // its bRelatedToEnd
    bool found;   // its bTriggerFound
};

struct AlarmCase
{
    const char* id;
    std::vector<std::string> blocks; // the alarm blocks: a file's VALARMs, a database's rows
    AlarmExpected stored;
    AlarmExpected file;
};

std::string Block(const std::string& lines)
{
    return "BEGIN:VALARM\r\n" + lines + "END:VALARM\r\n";
}

// The event that holds the alarms starts at 09:00 UTC and ends an hour later.
std::vector<CalendarAlarmRecord> FromFile(const std::vector<std::string>& blocks)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a1\r\n"
                       "DTSTART:20240110T090000Z\r\nDTEND:20240110T100000Z\r\n";
    for (const std::string& block : blocks)
        text += block;
    text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const ICalendarContents contents = ReadICalendarText(text);
    return contents.arrEvents.size() == 1 ? contents.arrEvents[0].Alarms : std::vector<CalendarAlarmRecord>();
}

std::vector<CalendarAlarmRecord> FromDatabase(const std::vector<std::string>& blocks)
{
    std::vector<CalendarAlarmRecord> alarms;
    for (const std::string& block : blocks)
    {
        CalendarAlarmRecord alarm;
        alarm.AlarmText = block;
        ParseAlarmText(alarm.AlarmText, alarm);
        alarms.push_back(alarm);
    }
    return alarms;
}

void ExpectAlarms(const std::vector<CalendarAlarmRecord>& alarms, const AlarmExpected& expected)
{
    ASSERT_EQ(alarms.size(), expected.count);
    if (alarms.empty())
        return;
    EXPECT_EQ(alarms[0].TriggerMinutes, expected.minutes);
    EXPECT_EQ(alarms[0].bRelatedToEnd, expected.toEnd);
    EXPECT_EQ(alarms[0].bTriggerFound, expected.found);
}

} // namespace

// Durations before and after the start or the end, in any case (RFC 5545 3.2: parameter values and
// enumerated values are case-insensitive), and triggers at a fixed time: a file resolves them against
// its event's start, a database's block (read apart from its item) passes them over, so a date-time
// never reads as its time of day in minutes. Several TRIGGER lines: the file's first counts, the
// database's last.
TEST(AlarmMappingTest, BothRoadsReadTheSameAlarms)
{
    test::ScopedTimeZone zone("UTC");
    const AlarmCase cases[] = {
        {"before the start",
         {Block("ACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n")},
         {1, -15, false, true},
         {1, -15, false, true}},
        {"after the start", {Block("TRIGGER:PT10M\r\n")}, {1, 10, false, true}, {1, 10, false, true}},
        {"explicit start",
         {Block("TRIGGER;RELATED=START:-P1DT2H\r\n")},
         {1, -1560, false, true},
         {1, -1560, false, true}},
        {"before the end",
         {Block("TRIGGER;RELATED=END:-P1D\r\n")},
         {1, -1440, true, true},
         {1, -1440, true, true}},
        {"lower-case names and values",
         {Block("trigger;related=end:-pt5m\r\n")},
         {1, -5, true, true},
         {1, -5, true, true}},
        {"date-time",
         {Block("TRIGGER;VALUE=DATE-TIME:20240110T083000Z\r\n")},
         {1, 0, false, false},
         {1, -30, false, true}},
        {"date-time, lower-case value",
         {Block("TRIGGER;value=date-time:20240110T083000Z\r\n")},
         {1, 0, false, false},
         {1, -30, false, true}},
        {"date-time without VALUE",
         {Block("TRIGGER:20240110T083000Z\r\n")},
         {1, 0, false, false},
         {1, -30, false, true}},
        {"date-time in a named zone",
         {Block("TRIGGER;VALUE=DATE-TIME;TZID=Europe/Berlin:20240110T093000\r\n")},
         {1, 0, false, false},
         {1, -30, false, true}},
        {"two triggers",
         {Block("TRIGGER:-PT5M\r\nTRIGGER:-PT10M\r\n")},
         {1, -10, false, true},
         {1, -5, false, true}},
        {"date-time, then a duration",
         {Block("TRIGGER;VALUE=DATE-TIME:20240110T083000Z\r\nTRIGGER:-PT10M\r\n")},
         {1, -10, false, true},
         {1, -30, false, true}},
        {"several alarms",
         {Block("TRIGGER:-PT15M\r\n"), Block("TRIGGER;RELATED=END:-PT1H\r\n")},
         {2, -15, false, true},
         {2, -15, false, true}},
        {"no trigger", {Block("ACTION:DISPLAY\r\n")}, {1, 0, false, false}, {1, 0, false, false}},
        {"no alarm", {}, {0, 0, false, false}, {0, 0, false, false}},
    };
    for (const AlarmCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        {
            SCOPED_TRACE("database");
            ExpectAlarms(FromDatabase(c.blocks), c.stored);
        }
        {
            SCOPED_TRACE("file");
            ExpectAlarms(FromFile(c.blocks), c.file);
        }
    }
}

// The alarm's texts read alike from both: ACTION upper-cased, DESCRIPTION unescaped (RFC 5545 3.3.11),
// the trigger kept as written.
TEST(AlarmMappingTest, TextsReadAlikeFromBothRoads)
{
    const std::vector<std::string> blocks{
        Block("action:display\r\nDESCRIPTION:Lunch\\, then coffee\\nat two\r\nTRIGGER: -PT15M\r\n")};
    for (const std::vector<CalendarAlarmRecord>& alarms : {FromDatabase(blocks), FromFile(blocks)})
    {
        ASSERT_EQ(alarms.size(), 1u);
        EXPECT_EQ(alarms[0].Action, "DISPLAY");
        EXPECT_EQ(alarms[0].Description, "Lunch, then coffee\nat two");
        EXPECT_EQ(alarms[0].Trigger, "-PT15M");
        EXPECT_EQ(alarms[0].TriggerMinutes, -15);
    }
}
