// The RecurrencePattern structure our store writes: frequency, period, the day fields, the three kinds
// of end with an end date and count that describe the same last occurrence, and refusals that leave the
// item untouched.
#include "store/CRdoError.h"
#include "store/CRdoRecurrencePattern.h"

#include <gtest/gtest.h>

namespace velquin
{
namespace
{

uint32_t U32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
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
        const Bytes b = p.BuildPattern();
        EXPECT_EQ(U16(b, 0), 0x3004);
        EXPECT_EQ(U16(b, 4), c.frequency);
        EXPECT_EQ(U16(b, 6), c.patternType);
        EXPECT_EQ(U32(b, 10), c.firstDateTime);
        EXPECT_EQ(U32(b, 14), c.period);
        size_t at = 22;
        if (c.specific >= 0)
        {
            EXPECT_EQ(U32(b, at), uint32_t(c.specific));
            at += 4;
        }
        EXPECT_EQ(U32(b, at), c.endType);
        EXPECT_EQ(U32(b, at + 4), c.occurrences);
        EXPECT_EQ(U32(b, at + 20), c.startMinutes);
        EXPECT_EQ(U32(b, at + 24), c.endMinutes);
        EXPECT_EQ(b.size(), at + 28);
    }
}

// A month without the day gives its last day, as in Outlook.
TEST(RecurrencePatternTest, MonthlyOnADayTheMonthLacks)
{
    CRdoRecurrencePattern p;
    p.RecurrenceType = CRdoRecurrencePattern::olRecursMonthly;
    p.PatternStartDate = OleDate::FromLocal(2023, 1, 31);
    p.Occurrences = 2;
    EXPECT_EQ(p.LastOccurrenceDate(), OleDate::FromLocal(2023, 2, 28));
    EXPECT_EQ(p.CountOccurrencesUntil(OleDate::FromLocal(2023, 4, 30)), 4);
}

TEST(RecurrencePatternTest, RefusedPatternsLeaveTheItemUntouched)
{
    struct Case
    {
        const char* name;
        int32_t type, interval;
        OleDate start;
    };
    const Case cases[] = {
        {"no start", CRdoRecurrencePattern::olRecursDaily, 1, OleDate()},
        {"interval 0", CRdoRecurrencePattern::olRecursWeekly, 0, OleDate::FromLocal(2024, 1, 1)},
        {"weeks beyond 99", CRdoRecurrencePattern::olRecursWeekly, 100, OleDate::FromLocal(2024, 1, 1)},
        {"an unknown type", 4, 1, OleDate::FromLocal(2024, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRdoRecurrencePattern p;
        p.RecurrenceType = c.type;
        p.Interval = c.interval;
        p.PatternStartDate = c.start;
        MapiMessage item;
        item.Props().SetText(PR_SUBJECT, "x");
        const MapiMessage before = item;
        EXPECT_THROW(p.WriteToAppointment(item), CRdoError);
        EXPECT_THROW(p.WriteToTask(item), CRdoError);
        EXPECT_TRUE(item == before);
    }
}

} // namespace
} // namespace velquin
