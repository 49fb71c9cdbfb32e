// The iCalendar event reader: properties read by name (a description never overwrites another field),
// text unescaped, times converted to the machine's zone (UTC, Olson and vendor TZIDs, the file's own
// VTIMEZONE), all-day dates, recurrence rules kept only when they make sense, alarms and attachments;
// and every calendar of the corpus read to its known component counts.
#include "calendar/ICalendarReader.h"
#include "calendar/CalendarValues.h"
#include "support/Corpus.h"
#include "support/ScopedTimeZone.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

std::string Calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\n" + body +
           "END:VCALENDAR\r\n";
}

std::string Event(const std::string& lines)
{
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

// The local wall time of a calendar time as the views show it: "2024-01-05 10:00:00", "-" when unset.
std::string Local(const CalendarTime& time)
{
    if (!time.bSet)
        return "-";
    std::tm tm{};
    if (!CalendarWallTime(time).GetLocal(tm))
        return "invalid";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

const std::string kUsEastern =
    "BEGIN:VTIMEZONE\r\nTZID:US-Eastern\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19671029T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19870405T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nEND:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n";

} // namespace

// A description whose continuation lines begin with "DTSTART:", "UID:" or "STATUS:" is one description;
// the fields keep their own values, unescaped.
TEST(ICalendarReaderTest, PropertiesAreReadByNameNotBySearch)
{
    const ICalendarContents c = ReadICalendarText(Calendar(Event(
        "DTSTART:20240105T090000Z\r\nDTEND:20240105T100000Z\r\nUID:real-uid@google.com\r\nSTATUS:"
        "CONFIRMED\r\n"
        "DESCRIPTION:Agenda\\n\r\n DTSTART:20990101T000000Z\\nUID:fake\\, STATUS:CANCELLED\\; SUMMARY:x\r\n"
        "SUMMARY:Team\\, weekly\r\nLOCATION:Room 1\\; floor 2\r\n"
        "ORGANIZER;CN=\"Doe, Jane\":MAILTO:jane@example.org\r\n")));
    ASSERT_EQ(c.arrEvents.size(), 1u);
    const ICalEvent& e = c.arrEvents[0];
    EXPECT_EQ(e.Title, "Team, weekly");
    EXPECT_EQ(e.Location, "Room 1; floor 2");
    EXPECT_EQ(e.Description, "Agenda\nDTSTART:20990101T000000Z\nUID:fake, STATUS:CANCELLED; SUMMARY:x");
    EXPECT_EQ(e.ItemId, "real-uid@google.com");
    EXPECT_EQ(e.Organizer, "jane@example.org");
    EXPECT_EQ(e.Status, "CONFIRMED");
    EXPECT_EQ(e.Start.nMicros, int64_t(1704445200) * 1000000);
    EXPECT_EQ(c.strProdId, "-//Google Inc//Google Calendar 70.9054//EN");
    EXPECT_TRUE(c.arrIssues.empty());
}

// Times land in the machine's zone (here Berlin): UTC and zoned times are instants, a floating time and an
// all-day date stay as written; a TZID is found in the database, by the Olson tail of a vendor's id, by
// the X-LIC-LOCATION of its VTIMEZONE, or through the VTIMEZONE's own rules.
TEST(ICalendarReaderTest, TimesAreConvertedToTheLocalZone)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    const struct
    {
        const char* id;
        std::string start;
        std::string local;
        bool allDay;
    } cases[] = {
        {"UTC", "DTSTART:20240105T090000Z", "2024-01-05 10:00:00", false},
        {"UTC in summer", "DTSTART:20240705T090000Z", "2024-07-05 11:00:00", false},
        {"Olson", "DTSTART;TZID=America/New_York:20240105T090000", "2024-01-05 15:00:00", false},
        {"quoted Olson", "DTSTART;TZID=\"America/New_York\":20240705T090000", "2024-07-05 15:00:00", false},
        {"mozilla prefix", "DTSTART;TZID=/mozilla.org/20050126_1/America/New_York:20240105T090000",
         "2024-01-05 15:00:00", false},
        {"X-LIC-LOCATION", "DTSTART;TZID=Eastern:20240105T090000", "2024-01-05 15:00:00", false},
        {"own rules, standard", "DTSTART;TZID=US-Eastern:19971105T090000", "1997-11-05 15:00:00", false},
        {"own rules, daylight", "DTSTART;TZID=US-Eastern:19970805T090000", "1997-08-05 15:00:00", false},
        {"floating", "DTSTART:20190101T150000", "2019-01-01 15:00:00", false},
        {"all-day", "DTSTART;VALUE=DATE:20240105", "2024-01-05 00:00:00", true},
        // Berlin kept its local mean time (+0:53:28) until 1893.
        {"year 1864", "DTSTART:18640509T133726Z", "1864-05-09 14:30:54", false},
    };
    const std::string zones =
        kUsEastern +
        "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nX-LIC-LOCATION:America/New_York\r\nEND:VTIMEZONE\r\n";
    for (const auto& c : cases)
    {
        const ICalendarContents contents = ReadICalendarText(Calendar(zones + Event(c.start + "\r\n")));
        ASSERT_EQ(contents.arrEvents.size(), 1u) << c.id;
        const ICalEvent& e = contents.arrEvents[0];
        EXPECT_EQ(Local(e.Start), c.local) << c.id;
        EXPECT_EQ(e.bAllDay, c.allDay) << c.id;
        EXPECT_TRUE(contents.arrIssues.empty()) << c.id << ": " << contents.arrIssues[0];
    }
}

// Values that are no time leave the field unset; an unknown zone keeps the clock time as written; both
// are named in the issues. An end given as a duration counts from the start.
TEST(ICalendarReaderTest, BadTimesAreReportedAndDurationsGiveTheEnd)
{
    test::ScopedTimeZone utc("UTC");
    const ICalendarContents c =
        ReadICalendarText(Calendar(Event("SUMMARY:A\r\nDTSTART:2024\r\nDTEND:20241305T100000\r\n") +
                                   Event("SUMMARY:B\r\nDTSTART;TZID=Mars/Olympus:20240105T090000\r\n") +
                                   Event("SUMMARY:C\r\nDTSTART:20240105T090000Z\r\nDURATION:PT1H30M\r\n") +
                                   Event("SUMMARY:D\r\nDTSTART;VALUE=DATE:20240105\r\nDURATION:P2D\r\n")));
    ASSERT_EQ(c.arrEvents.size(), 4u);
    EXPECT_FALSE(c.arrEvents[0].Start.bSet);
    EXPECT_FALSE(c.arrEvents[0].End.bSet);
    EXPECT_EQ(Local(c.arrEvents[1].Start), "2024-01-05 09:00:00");
    EXPECT_EQ(Local(c.arrEvents[2].End), "2024-01-05 10:30:00");
    EXPECT_EQ(Local(c.arrEvents[3].End), "2024-01-07 00:00:00");
    EXPECT_TRUE(c.arrEvents[3].End.bDate);
    const std::vector<std::string> expected{
        "event \"A\": DTSTART \"2024\" is no date", "event \"A\": DTEND \"20241305T100000\" is no date",
        "event \"B\": time zone \"Mars/Olympus\" is unknown: DTSTART kept as written"};
    EXPECT_EQ(c.arrIssues, expected);
}

// Recurrence rules: weekly on days with a count, monthly until a day, exception dates in local time; a
// rule with COUNT=0, INTERVAL=0 or a negative interval, or without a frequency, is not kept.
TEST(ICalendarReaderTest, RecurrenceRulesAreKeptWhenTheyMakeSense)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    const struct
    {
        const char* id;
        std::string lines;
        bool kept;
        std::string expected; // FREQ|INTERVAL|COUNT|UNTIL|BYDAY|BYMONTHDAY|EXDATE...
    } cases[] = {
        {"weekly", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10\r\n", true, "WEEKLY|2|10||MO,WE|"},
        {"monthly until", "RRULE:FREQ=MONTHLY;UNTIL=20241231T235959Z;BYMONTHDAY=15\r\n", true,
         "MONTHLY|||2024-12-31 23:59:59||15"},
        {"exdates", "RRULE:FREQ=DAILY\r\nEXDATE:20240106T090000Z,20240107T090000Z\r\n", true,
         "DAILY||||||2024-01-06 10:00:00|2024-01-07 10:00:00"},
        {"count zero", "RRULE:FREQ=WEEKLY;COUNT=0\r\n", false, ""},
        {"interval zero", "RRULE:FREQ=DAILY;INTERVAL=0\r\n", false, ""},
        {"interval negative", "RRULE:FREQ=SECONDLY;INTERVAL=-1\r\n", false, ""},
        {"no frequency", "RRULE:COUNT=3\r\n", false, ""},
    };
    for (const auto& c : cases)
    {
        const ICalendarContents contents =
            ReadICalendarText(Calendar(Event("DTSTART:20240105T090000Z\r\n" + c.lines)));
        ASSERT_EQ(contents.arrEvents.size(), 1u) << c.id;
        const ICalEvent& e = contents.arrEvents[0];
        EXPECT_EQ(e.HasRecurrence, c.kept) << c.id;
        EXPECT_EQ(contents.arrIssues.size(), c.kept ? 0u : 1u) << c.id;
        if (!c.kept)
            continue;
        const CalendarRecurrenceRecord& r = e.Recurrence;
        std::string days;
        for (const std::string& d : r.ByDay)
            days += (days.empty() ? "" : ",") + d;
        std::string text =
            r.Frequency + "|" + r.Interval + "|" + r.Count + "|" + r.Until + "|" + days + "|" + r.ByMonthDay;
        for (const std::string& d : r.ExceptionDates)
            text += "|" + d;
        EXPECT_EQ(text, c.expected) << c.id;
    }
}

// Alarms keep action, trigger and description (the alarm's description is not the event's); attachments
// keep their name, type and address exactly; a changed occurrence takes its original start out of its
// series.
TEST(ICalendarReaderTest, AlarmsAttachmentsAndChangedOccurrences)
{
    test::ScopedTimeZone utc("UTC");
    const ICalendarContents c = ReadICalendarText(Calendar(
        Event("UID:s1\r\nSUMMARY:Series\r\nDESCRIPTION:Own text\r\nDTSTART:20240105T090000Z\r\n"
              "RRULE:FREQ=DAILY;COUNT=5\r\n"
              "ATTACH;FILENAME=Agenda.pdf;FMTTYPE=application/pdf:https://drive.google.com/"
              "open?id=X&authuser=0\r\n"
              "ATTACH:https://example.org/files/notes.txt?x=1\r\n"
              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nDESCRIPTION:This is an event reminder\r\n"
              "END:VALARM\r\nBEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER;RELATED=END:PT0S\r\nEND:VALARM\r\n"
              "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20240105T080000Z\r\nEND:VALARM\r\n") +
        Event("UID:s1\r\nRECURRENCE-ID:20240107T090000Z\r\nSUMMARY:Moved\r\nDTSTART:20240107T120000Z\r\n")));
    ASSERT_EQ(c.arrEvents.size(), 1u);
    const ICalEvent& e = c.arrEvents[0];
    EXPECT_EQ(e.Description, "Own text");
    ASSERT_EQ(e.Alarms.size(), 3u);
    EXPECT_TRUE(e.bHasAlarm);
    EXPECT_EQ(e.ReminderTrigger, "-PT30M");
    EXPECT_EQ(e.Alarms[0].Action, "DISPLAY");
    EXPECT_EQ(e.Alarms[0].Description, "This is an event reminder");
    EXPECT_EQ(e.Alarms[0].TriggerMinutes, -30);
    EXPECT_TRUE(e.Alarms[1].bRelatedToEnd);
    EXPECT_EQ(e.Alarms[2].TriggerMinutes, -60);
    ASSERT_EQ(e.Attachments.size(), 2u);
    EXPECT_EQ(e.Attachments[0].FileName, "Agenda.pdf");
    EXPECT_EQ(e.Attachments[0].FormatType, "application/pdf");
    EXPECT_EQ(e.Attachments[0].Uri, "https://drive.google.com/open?id=X&authuser=0");
    EXPECT_EQ(e.Attachments[1].FileName, "notes.txt");
    const std::vector<std::string> exceptions{"2024-01-07 09:00:00"};
    EXPECT_EQ(e.Recurrence.ExceptionDates, exceptions);
    ASSERT_EQ(e.Overrides.size(), 1u);
    EXPECT_EQ(e.Overrides[0].Title, "Moved");
    EXPECT_TRUE(e.Overrides[0].RecurrenceId.bSet);
}

// A changed occurrence belongs to its series wherever the file has it (exports write the changes before
// the series too), an all-day series takes the day out, one whose series is not in the file stands as
// an event of its own, and what the reading repaired in a changed occurrence goes with it.
TEST(ICalendarReaderTest, ChangedOccurrencesJoinTheirSeriesInAnyOrder)
{
    test::ScopedTimeZone utc("UTC");
    const ICalendarContents c = ReadICalendarText(Calendar(
        Event("UID:a\r\nRECURRENCE-ID;VALUE=DATE:20240103\r\nSUMMARY:Moved "
              "day\r\nDTSTART;VALUE=DATE:20240104\r\n") +
        Event("UID:lone\r\nRECURRENCE-ID:20240110T090000Z\r\nSUMMARY:Lone "
              "change\r\nDTSTART:20240110T100000Z\r\n") +
        Event("UID:a\r\nSUMMARY:Days\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=DAILY;COUNT=5\r\n") +
        Event("UID:b\r\nRECURRENCE-ID:20240102T090000Z\r\nSUMMARY:Moved hour\r\nDTSTART:20240102T110000Z\r\n"
              "RRULE:COUNT=2\r\n") +
        Event("UID:b\r\nSUMMARY:Hours\r\nDTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\n")));
    ASSERT_EQ(c.arrEvents.size(), 3u);
    EXPECT_EQ(c.arrEvents[0].Title, "Lone change");
    EXPECT_TRUE(c.arrEvents[0].Overrides.empty());
    EXPECT_EQ(c.arrEvents[1].Title, "Days");
    EXPECT_EQ(c.arrEvents[1].Recurrence.ExceptionDates, std::vector<std::string>{"2024-01-03 00:00:00"});
    ASSERT_EQ(c.arrEvents[1].Overrides.size(), 1u);
    EXPECT_EQ(c.arrEvents[1].Overrides[0].Title, "Moved day");
    EXPECT_EQ(c.arrEvents[2].Title, "Hours");
    EXPECT_EQ(c.arrEvents[2].Recurrence.ExceptionDates, std::vector<std::string>{"2024-01-02 09:00:00"});
    ASSERT_EQ(c.arrEvents[2].Overrides.size(), 1u);
    EXPECT_TRUE(c.arrEvents[2].arrRepairs.empty());
    ASSERT_EQ(c.arrEvents[2].arrOverrideRepairs.size(), 1u);
    ASSERT_EQ(c.arrEvents[2].arrOverrideRepairs[0].size(), 1u);
    EXPECT_EQ(RepairText(c.arrEvents[2].arrOverrideRepairs[0][0])
                  .rfind("recurrence-dropped: the rule \"RRULE:COUNT=2\"", 0),
              0u);
}

// A changed occurrence may come before its series in the file (RFC 5545 puts no order on components):
// its original start joins the series' own exception dates, and an occurrence of another series keeps
// its own.
TEST(ICalendarReaderTest, ChangedOccurrenceBeforeItsSeries)
{
    test::ScopedTimeZone utc("UTC");
    const ICalendarContents c = ReadICalendarText(Calendar(
        Event("UID:s1\r\nRECURRENCE-ID:20240107T090000Z\r\nSUMMARY:Moved\r\nDTSTART:20240107T120000Z\r\n") +
        Event("UID:s2\r\nRECURRENCE-ID:20240108T090000Z\r\nSUMMARY:Other\r\nDTSTART:20240108T120000Z\r\n") +
        Event("UID:s1\r\nSUMMARY:Series\r\nDTSTART:20240105T090000Z\r\nRRULE:FREQ=DAILY\r\n"
              "EXDATE:20240109T090000Z\r\n")));
    ASSERT_EQ(c.arrEvents.size(), 2u);
    EXPECT_EQ(c.arrEvents[0].Title, "Other");
    const std::vector<std::string> exceptions{"2024-01-09 09:00:00", "2024-01-07 09:00:00"};
    EXPECT_EQ(c.arrEvents[1].Recurrence.ExceptionDates, exceptions);
    ASSERT_EQ(c.arrEvents[1].Overrides.size(), 1u);
    EXPECT_EQ(c.arrEvents[1].Overrides[0].Title, "Moved");
}

// Each component the reader could not take is named once, however many other faulty lines of the same
// kind the file holds: a save counts every name as an item not saved.
TEST(ICalendarReaderTest, EveryComponentLostWholeIsNamed)
{
    const std::string lostBegin = "BEGIN VEVENT\r\nSUMMARY:Lost\r\nEND:VEVENT\r\n";
    const std::string deep =
        "BEGIN:X-A\r\nBEGIN:X-B\r\n" + Event("SUMMARY:Deep\r\n") + "END:X-B\r\nEND:X-A\r\n";
    const struct
    {
        const char* id;
        std::string text;
        std::vector<std::string> named; // the start of each name, in order
    } cases[] = {
        {"a BEGIN line without its colon",
         Calendar(lostBegin),
         {"a component at byte 81 whose BEGIN line could not be read"}},
        {"the same after another line without a colon",
         Calendar("X-NOTE\r\n" + lostBegin),
         {"a component at byte 89 whose BEGIN line could not be read"}},
        {"two BEGIN lines without their colon",
         Calendar(lostBegin + lostBegin),
         {"a component at byte 81 whose", "a component at byte 121 whose"}},
        {"two components nested too deep",
         Calendar(deep + deep),
         {"a VEVENT at byte 103, nested deeper", "a VEVENT at byte 183, nested deeper"}},
    };
    ICalLimits limits;
    limits.nMaxDepth = 3;
    for (const auto& c : cases)
    {
        const ICalendarContents contents = ReadICalendarText(c.text, limits);
        ASSERT_EQ(contents.arrPassedOver.size(), c.named.size()) << c.id;
        for (size_t i = 0; i < c.named.size(); ++i)
            EXPECT_TRUE(contents.arrPassedOver[i].starts_with(c.named[i]))
                << c.id << ": " << contents.arrPassedOver[i];
    }
}

// Every calendar of the corpus reads to the component counts of its manifest, in bounded time; the
// fuzzer's pathological file (year 1864, COUNT=0, INTERVAL=0 and -1) reads without hanging.
TEST(ICalendarReaderTest, CorpusCalendarsReadToTheirCounts)
{
    const fs::path corpus = test::CorpusFolder();
    if (!fs::is_directory(corpus / "libical"))
        GTEST_SKIP() << "no corpus at " << corpus;
    const struct
    {
        const char* file;
        std::map<std::string, size_t> counts;
        std::vector<std::string> summaries; // the first ones, when the manifest names them
    } cases[] = {
        {"libical/2445.ics",
         {{"VCALENDAR", 6},
          {"VEVENT", 6},
          {"VTODO", 2},
          {"VJOURNAL", 2},
          {"VTIMEZONE", 5},
          {"VALARM", 5},
          {"VFREEBUSY", 4}},
         {}},
        {"libical/incoming.ics", {{"VCALENDAR", 15}, {"VEVENT", 14}, {"VFREEBUSY", 1}}, {}},
        {"libical/calendar.ics",
         {{"VCALENDAR", 3}, {"VEVENT", 3}},
         {"Conference", "Phone Conference", "Conference"}},
        {"libical/large.ics",
         {{"VCALENDAR", 1788},
          {"VEVENT", 1458},
          {"VTODO", 306},
          {"VJOURNAL", 96},
          {"VTIMEZONE", 225},
          {"VALARM", 225},
          {"VFREEBUSY", 222}},
         {}},
        {"libical/recur-errors.ics", {{"VEVENT", 4}}, {}},
        {"libical/zday.ics", {}, {}},
        {"comm-central/calendar/import.ics",
         {{"VCALENDAR", 1}, {"VEVENT", 4}},
         {"Event One", "Event Four", "Event Three", "Event Tv\xC3\xA5"}},
    };
    for (const auto& c : cases)
    {
        const auto started = std::chrono::steady_clock::now();
        const ICalendarContents contents = ReadICalendarPath((corpus / c.file).string());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.file;
        ASSERT_TRUE(contents.strError.empty()) << c.file;
        for (const auto& [name, count] : c.counts)
        {
            const auto found = contents.mapComponents.find(name);
            EXPECT_EQ(found == contents.mapComponents.end() ? 0 : found->second, count)
                << c.file << " " << name;
        }
        for (size_t i = 0; i < c.summaries.size() && i < contents.arrEvents.size(); ++i)
            EXPECT_EQ(contents.arrEvents[i].Title, c.summaries[i]) << c.file;
    }
}

// The folded properties of recur-errors.ics (a fold between the name and its parameters) give the start,
// its zone and the rule; import.ics's floating hours between 15:00 and 19:00 on 2019-01-01 stay as written.
TEST(ICalendarReaderTest, CorpusTimesAndFoldedStarts)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    const fs::path corpus = test::CorpusFolder();
    if (!fs::is_directory(corpus / "libical"))
        GTEST_SKIP() << "no corpus at " << corpus;
    const ICalendarContents recur = ReadICalendarPath((corpus / "libical/recur-errors.ics").string());
    ASSERT_EQ(recur.arrEvents.size(), 4u);
    const ICalEvent& first = recur.arrEvents[0];
    EXPECT_TRUE(first.Start.bSet);
    EXPECT_FALSE(first.Start.bDate);
    EXPECT_EQ(first.tz.TzId, "US-Eastern");
    EXPECT_EQ(first.Recurrence.Frequency, "WEEKLY");
    EXPECT_EQ(first.Recurrence.Count, "4");
    // The continuation " WKST:" loses its one blank: the file's words run together, as written.
    EXPECT_EQ(first.Description, "An example where the days generated makes a difference because ofWKST:");
    // US-Eastern has no definition in the file and is no Olson name: the clock time stays as written,
    // with an issue that names the zone.
    EXPECT_EQ(Local(first.Start), "1997-08-05 09:00:00");
    ASSERT_FALSE(recur.arrIssues.empty());
    EXPECT_NE(recur.arrIssues[0].find("\"US-Eastern\""), std::string::npos) << recur.arrIssues[0];
    EXPECT_EQ(
        recur.arrEvents[2].Description,
        "The 3rd instance into the month of one of Tuesday, Wednesday orThursday, for the next 6 months:");

    const ICalendarContents import =
        ReadICalendarPath((corpus / "comm-central/calendar/import.ics").string());
    std::string hours;
    for (const ICalEvent& e : import.arrEvents)
        hours += Local(e.Start).substr(11, 5) + "-" + Local(e.End).substr(11, 5) + " ";
    EXPECT_EQ(hours, "15:00-16:00 18:00-19:00 17:00-18:00 16:00-17:00 ");
}
