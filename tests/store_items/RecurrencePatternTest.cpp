// The RecurrencePattern structure our store writes: frequency, period, the day fields, the three kinds
// of end with an end date and count that describe the same last occurrence, and refusals that leave the
// item untouched.
#include "mapi/CRdoRecurrencePattern.h"
#include "platform/CRdoError.h"

#include <gtest/gtest.h>

namespace velquin
{
namespace
{

// Reads four bytes from offset at as an unsigned value, lowest byte first. The caller keeps at + 3
// inside b.
uint32_t U32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Two-byte counterpart of U32, lowest byte first: the bytes 0x04, 0x30 give 0x3004.
uint16_t U16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

TEST(RecurrencePatternTest, FieldsOfEachFormAndEnd)
{
    struct Case
    {
        const char* name;
        int32_t type, interval, count, mask;
        OleDate start, end;
        uint16_t frequency, patternType;
        uint32_t firstDateTime, period;
        // The daily case has -1, so its end-type field comes right after the period block at
        // offset 22 instead of 26.
        int64_t specific; // -1: the form has none
        uint32_t endType, occurrences, startMinutes, endMinutes;
    };
    // Minutes since 1601-01-01 of the local dates, computed independently.
    const Case cases[] = {
        {"weekly Mon+Wed every 2 weeks, 5 times", CRdoRecurrencePattern::olRecursWeekly, 2, 5, 2 | 8,
         OleDate::FromLocal(2024, 3, 4), OleDate(), 0x200B, 1, 18720, 2, 0x0A, 0x2022, 5, 222566400,
         222606720},
        {"every 3 days until a date", CRdoRecurrencePattern::olRecursDaily, 3, 0, 0,
         OleDate::FromLocal(2024, 3, 5), OleDate::FromLocal(2024, 3, 20, 23, 59), 0x200A, 0, 1440, 4320, -1,
         0x2021, 6, 222567840, 222589440},
        {"monthly on the 31st, never ending", CRdoRecurrencePattern::olRecursMonthly, 1, 0, 0,
         OleDate::FromLocal(2024, 1, 31), OleDate(), 0x200C, 2, 0, 1, 31, 0x2023, 10, 222518880, 0x5AE980DF},
        {"yearly on 29 February, twice", CRdoRecurrencePattern::olRecursYearly, 1, 2, 0,
         OleDate::FromLocal(2024, 2, 29), OleDate(), 0x200D, 2, 44640, 12, 29, 0x2022, 2, 222560640,
         223086240},
    };
    // Each case gets its own pattern, so no field set by one case carries into the next. Fields a
    // case leaves unset keep their defaults.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRdoRecurrencePattern p;
        p.RecurrenceType = c.type;
        p.Interval = c.interval;
        p.Occurrences = c.count;
        p.DayOfWeekMask = c.mask;
        p.PatternStartDate = c.start;
        p.PatternEndDate = c.end;
        // BuildPattern reads only the fields set above; the first case's mask 2 | 8 comes back as
        // the pattern-specific value 0x0A.
        const Bytes b = p.BuildPattern();
        EXPECT_EQ(U16(b, 0), 0x3004);
        EXPECT_EQ(U16(b, 4), c.frequency);
        EXPECT_EQ(U16(b, 6), c.patternType);
        EXPECT_EQ(U32(b, 10), c.firstDateTime);
        // The period follows the recurrence type. Every 3 days gives 3 * 1440 = 4320 minutes,
        // every 2 weeks gives 2, a monthly series gives 1 and a yearly one 12.
        EXPECT_EQ(U32(b, 14), c.period);
        // Pattern-specific data, when there is any, begins at offset 22, and the end block follows
        // it, so every later offset is relative to at.
        size_t at = 22;
        if (c.specific >= 0)
        {
            EXPECT_EQ(U32(b, at), uint32_t(c.specific));
            at += 4;
        }
        EXPECT_EQ(U32(b, at), c.endType);
        EXPECT_EQ(U32(b, at + 4), c.occurrences);
        // Start and end minutes are 20 and 24 bytes past the end type. The bytes between them are
        // not checked here.
        EXPECT_EQ(U32(b, at + 20), c.startMinutes);
        EXPECT_EQ(U32(b, at + 24), c.endMinutes);
        // The structure ends 28 bytes past the end type: 26 + 28 = 54 bytes with a specific value,
        // 22 + 28 = 50 without.
        EXPECT_EQ(b.size(), at + 28);
    }
}

// A series on the nth weekday of the month or of one month a year: MonthNth pattern with the day mask and
// N (5 the last), the start moved onto the first occurrence, and an end date and count that agree.
TEST(RecurrencePatternTest, NthWeekdayOfTheMonthOrYear)
{
    struct Case
    {
        const char* name;
        int32_t type, interval, count, mask, instance;
        OleDate start, end;
        uint16_t frequency;
        uint32_t firstDateTime, period, occurrences, startMinutes, endMinutes;
        OleDate last;
    };
    using P = CRdoRecurrencePattern;
    // Minutes since 1601-01-01 of the local dates, computed independently.
    const Case cases[] = {
        {"second Tuesday, 6 times", P::olRecursMonthNth, 1, 6, P::olTuesday, 2,
         OleDate::FromLocal(2024, 1, 9), OleDate(), 0x200C, 0, 1, 6, 222487200, 222708960,
         OleDate::FromLocal(2024, 6, 11)},
        {"last Friday every 2 months until a date", P::olRecursMonthNth, 2, 0, P::olFriday, 5,
         OleDate::FromLocal(2024, 1, 26), OleDate::FromLocal(2024, 12, 31), 0x200C, 0, 2, 6, 222511680,
         222955200, OleDate::FromLocal(2024, 11, 29)},
        {"fourth Thursday of November, 3 times", P::olRecursYearNth, 1, 3, P::olThursday, 4,
         OleDate::FromLocal(2024, 11, 28), OleDate(), 0x200D, 437760, 12, 3, 222953760, 224002080,
         OleDate::FromLocal(2026, 11, 26)},
        // The third of Tuesday, Wednesday or Thursday: 1997-09-04 .. 1998-02-05 (RFC 5545's example).
        {"third of three weekdays, 6 times", P::olRecursMonthNth, 1, 6,
         P::olTuesday | P::olWednesday | P::olThursday, 3, OleDate::FromLocal(1997, 9, 4), OleDate(), 0x200C,
         0, 1, 6, 208630080, 208851840, OleDate::FromLocal(1998, 2, 5)},
        {"a start after the month's first Monday", P::olRecursMonthNth, 1, 1, P::olMonday, 1,
         OleDate::FromLocal(2024, 3, 5), OleDate(), 0x200C, 0, 1, 1, 222606720, 222606720,
         OleDate::FromLocal(2024, 4, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The Nth cases also set Instance, which the earlier test leaves at its default.
        CRdoRecurrencePattern p;
        p.RecurrenceType = c.type;
        p.Interval = c.interval;
        p.Occurrences = c.count;
        p.DayOfWeekMask = c.mask;
        p.Instance = c.instance;
        p.PatternStartDate = c.start;
        p.PatternEndDate = c.end;
        const Bytes b = p.BuildPattern();
        EXPECT_EQ(U16(b, 4), c.frequency);
        EXPECT_EQ(U16(b, 6), 0x0003); // MonthNth
        EXPECT_EQ(U32(b, 10), c.firstDateTime);
        EXPECT_EQ(U32(b, 14), c.period);
        // For this form the specific data is two values, the day mask and then N, so the end type
        // moves to offset 30.
        EXPECT_EQ(U32(b, 22), uint32_t(c.mask));
        EXPECT_EQ(U32(b, 26), uint32_t(c.instance));
        // A count yields the same end type the first test expects for a count, and an end date
        // yields the one it expects for an end date.
        EXPECT_EQ(U32(b, 30), c.count > 0 ? 0x2022u : 0x2021u);
        EXPECT_EQ(U32(b, 34), c.occurrences);
        EXPECT_EQ(U32(b, 50), c.startMinutes);
        EXPECT_EQ(U32(b, 54), c.endMinutes);
        // 30 + 28 = 58 bytes, with the end block placed as in the first test.
        EXPECT_EQ(b.size(), 58u);
        // Last Friday every 2 months from 2024-01-26 until 2024-12-31 falls in January, March,
        // May, July, September and November. That gives 6 occurrences and ends on 2024-11-29.
        EXPECT_EQ(p.LastOccurrenceDate(), c.last);
    }
}

// A month without the day gives its last day, as in Outlook.
TEST(RecurrencePatternTest, MonthlyOnADayTheMonthLacks)
{
    CRdoRecurrencePattern p;
    p.RecurrenceType = CRdoRecurrencePattern::olRecursMonthly;
    p.PatternStartDate = OleDate::FromLocal(2023, 1, 31);
    p.Occurrences = 2;
    // Two occurrences from 31 January 2023 are 31 January and 28 February.
    EXPECT_EQ(p.LastOccurrenceDate(), OleDate::FromLocal(2023, 2, 28));
    // Up to 30 April the series is 31 January, 28 February, 31 March and 30 April: 4 occurrences.
    EXPECT_EQ(p.CountOccurrencesUntil(OleDate::FromLocal(2023, 4, 30)), 4);
}

TEST(RecurrencePatternTest, RefusedPatternsLeaveTheItemUntouched)
{
    struct Case
    {
        const char* name;
        int32_t type, interval;
        OleDate start;
        int32_t instance = 0;
    };
    const Case cases[] = {
        {"no start", CRdoRecurrencePattern::olRecursDaily, 1, OleDate()},
        {"interval 0", CRdoRecurrencePattern::olRecursWeekly, 0, OleDate::FromLocal(2024, 1, 1)},
        {"weeks beyond 99", CRdoRecurrencePattern::olRecursWeekly, 100, OleDate::FromLocal(2024, 1, 1)},
        {"an unknown type", 4, 1, OleDate::FromLocal(2024, 1, 1)},
        {"an nth weekday beyond the last", CRdoRecurrencePattern::olRecursMonthNth, 1,
         OleDate::FromLocal(2024, 1, 1), 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRdoRecurrencePattern p;
        p.RecurrenceType = c.type;
        p.Interval = c.interval;
        p.PatternStartDate = c.start;
        // Only the last case sets Instance; the others keep the Case default of 0.
        p.Instance = c.instance;
        MapiMessage item;
        // A property set beforehand lets the comparison below also catch a write that removed or
        // changed existing content.
        item.Props().SetText(PR_SUBJECT, "x");
        // The copy is taken before either call, so the check covers both the appointment and the
        // task write.
        const MapiMessage before = item;
        // Both targets must refuse the same patterns, each with CRdoError.
        EXPECT_THROW(p.WriteToAppointment(item), CRdoError);
        EXPECT_THROW(p.WriteToTask(item), CRdoError);
        EXPECT_TRUE(item == before);
    }
}

} // namespace
} // namespace velquin
