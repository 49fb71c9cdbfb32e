// The recurrence pattern of appointments and tasks: the occurrences of a series and the
// [MS-OXOCAL] structures that describe them.
#include "mapi/CRdoRecurrencePattern.h"

#include "mapi/LocalTimeZone.h"
#include "mapi/NamedProperties.h"
#include "platform/CRdoError.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cmath>

namespace velquin
{
namespace
{

// Days from 1601-01-01 to 1899-12-30, the zero of the OLE date: pattern dates count from 1601.
constexpr int64_t kOleDayZeroFrom1601 = 109205;
// Outlook's "no end" date in pattern minutes: 31 December 4500, 23:59; and the clip end of a series
// without end, 31 August 4500, 23:59 (PidLidClipEnd).
constexpr uint32_t kNoEndDateMinutes = 0x5AE980DF;
constexpr uint32_t kNoEndClipMinutes = 0x5AE6D29F;
// Far enough for any series a mail client keeps; the loops stop there at the latest.
constexpr int64_t kLastOleDay = 1000000; // about the year 4637

// RecurFrequency and PatternType of the structure (2.2.1.44.1).
constexpr uint16_t kFrequencyDaily = 0x200A, kFrequencyWeekly = 0x200B, kFrequencyMonthly = 0x200C,
                   kFrequencyYearly = 0x200D;
constexpr uint16_t kPatternDay = 0x0000, kPatternWeek = 0x0001, kPatternMonth = 0x0002,
                   kPatternMonthNth = 0x0003;
// The instance that means the last of the days in the month.
constexpr int32_t kLastInstance = 5;
constexpr uint32_t kEndAfterDate = 0x2021, kEndAfterCount = 0x2022, kEndNever = 0x2023;

struct Civil
{
    int year, month, day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (the era-based algorithm of the civil calendar).
int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Civil CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

// OLE day numbers (whole local days since 1899-12-30) and the civil calendar.
constexpr int64_t kOleDayOf1970 = 25569;
int64_t OleDay(const OleDate& date)
{
    return int64_t(std::floor(date.Days()));
}
Civil CivilOfOleDay(int64_t day)
{
    return CivilFromDays(day - kOleDayOf1970);
}
int64_t OleDayOf(int y, int m, int d)
{
    return DaysFromCivil(y, m, d) + kOleDayOf1970;
}
int Weekday(int64_t oleDay) // 0 Sunday; day 0 was a Saturday
{
    return int(((oleDay + 6) % 7 + 7) % 7);
}
int DaysInMonth(int y, int m)
{
    return int(DaysFromCivil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - DaysFromCivil(y, m, 1));
}
uint32_t PatternMinutes(int64_t oleDay)
{
    return uint32_t((oleDay + kOleDayZeroFrom1601) * 1440);
}
bool HasDate(const OleDate& date)
{
    return date.IsValid() && date.Days() > 0;
}
int32_t MinutesOfDay(const OleDate& date)
{
    const double fraction = date.Days() - std::floor(date.Days());
    return int32_t(std::lround(fraction * 1440)) % 1440;
}

// The pattern with its defaults filled from the start and its fields checked.
struct Resolved
{
    int32_t type;
    int64_t start; // OLE day
    int32_t interval;
    int32_t mask, dayOfMonth, month, instance;
};

bool IsNth(int32_t type)
{
    return type == CRdoRecurrencePattern::olRecursMonthNth || type == CRdoRecurrencePattern::olRecursYearNth;
}
bool IsYearly(int32_t type)
{
    return type == CRdoRecurrencePattern::olRecursYearly || type == CRdoRecurrencePattern::olRecursYearNth;
}

// The day (OLE day) of a monthly or yearly series in the given month: the instance-th of the mask's days
// (the last one for 5), or the day of the month, the month's last day standing in for a day it lacks.
int64_t DayInMonth(const Resolved& r, int y, int m)
{
    const int days = DaysInMonth(y, m);
    if (!IsNth(r.type))
        return OleDayOf(y, m, std::min(r.dayOfMonth, days));
    const int64_t first = OleDayOf(y, m, 1);
    if (r.instance == kLastInstance)
    {
        for (int64_t day = first + days - 1; day >= first; --day)
            if (r.mask & (1 << Weekday(day)))
                return day;
    }
    int seen = 0;
    for (int64_t day = first; day < first + days; ++day)
        if ((r.mask & (1 << Weekday(day))) && ++seen == r.instance)
            return day;
    return first; // not reached: every weekday comes at least four times a month
}

// Calls f with each occurrence day (OLE day) in order until f answers false or the far limit is reached.
template <typename F>
void ForEachOccurrence(const Resolved& r, F f)
{
    const Civil start = CivilOfOleDay(r.start);
    switch (r.type)
    {
    case CRdoRecurrencePattern::olRecursDaily:
        for (int64_t day = r.start; day <= kLastOleDay; day += r.interval)
            if (!f(day))
                return;
        return;
    case CRdoRecurrencePattern::olRecursWeekly:
        for (int64_t week = r.start - Weekday(r.start); week <= kLastOleDay; week += 7 * int64_t(r.interval))
            for (int dow = 0; dow < 7; ++dow)
                if ((r.mask & (1 << dow)) && week + dow >= r.start && !f(week + dow))
                    return;
        return;
    default:
    {
        // Months counted from year 0; a month without the day gives its last day, as in Outlook.
        const bool yearly = IsYearly(r.type);
        int64_t month = int64_t(start.year) * 12 + ((yearly ? r.month : start.month) - 1);
        const int64_t step = int64_t(r.interval) * (yearly ? 12 : 1);
        if (yearly && month < int64_t(start.year) * 12 + start.month - 1)
            month += 12;
        for (;; month += step)
        {
            const int y = int(month / 12), m = int(month % 12) + 1;
            const int64_t day = DayInMonth(r, y, m);
            if (day > kLastOleDay)
                return;
            if (day >= r.start && !f(day))
                return;
        }
    }
    }
}

Resolved Resolve(const CRdoRecurrencePattern& p)
{
    if (!HasDate(p.PatternStartDate))
        throw CRdoError(CRdoError::Code::BadArgument, "RecurrencePattern", "the pattern has no start date");
    Resolved r{p.RecurrenceType, OleDay(p.PatternStartDate),
               p.Interval,       p.DayOfWeekMask,
               p.DayOfMonth,     p.MonthOfYear,
               p.Instance};
    const Civil c = CivilOfOleDay(r.start);
    if (r.type != CRdoRecurrencePattern::olRecursDaily && r.type != CRdoRecurrencePattern::olRecursWeekly &&
        r.type != CRdoRecurrencePattern::olRecursMonthly && r.type != CRdoRecurrencePattern::olRecursYearly &&
        !IsNth(r.type))
        throw CRdoError(CRdoError::Code::NotSupported, "RecurrencePattern",
                        "recurrence type " + std::to_string(r.type));
    // Outlook's own limits on the interval: 999 days, 99 weeks, 99 months or years.
    const int32_t maxInterval = r.type == CRdoRecurrencePattern::olRecursDaily ? 999 : 99;
    if (r.interval < 1 || r.interval > maxInterval)
        throw CRdoError(CRdoError::Code::BadArgument, "RecurrencePattern",
                        "interval " + std::to_string(r.interval) + " is outside 1.." +
                            std::to_string(maxInterval));
    if (r.instance < 0 || r.instance > kLastInstance)
        throw CRdoError(CRdoError::Code::BadArgument, "RecurrencePattern",
                        "instance " + std::to_string(r.instance) + " is outside 1..5");
    if (r.mask == 0)
        r.mask = 1 << Weekday(r.start);
    r.mask &= 0x7F;
    if (r.dayOfMonth <= 0 || r.dayOfMonth > 31)
        r.dayOfMonth = c.day;
    if (r.month <= 0 || r.month > 12)
        r.month = c.month;
    if (!IsNth(r.type))
        return r;
    if (r.instance == 0)
        r.instance = (c.day - 1) / 7 + 1;
    // The structure's start is its first occurrence.
    int64_t first = r.start;
    ForEachOccurrence(r,
                      [&](int64_t day)
                      {
                          first = day;
                          return false;
                      });
    r.start = first;
    return r;
}

// FirstDateTime (2.2.1.44.1): where the start falls within one period, counted from 1601.
uint32_t FirstDateTime(const Resolved& r)
{
    switch (r.type)
    {
    case CRdoRecurrencePattern::olRecursDaily:
        return PatternMinutes(r.start) % uint32_t(r.interval * 1440);
    case CRdoRecurrencePattern::olRecursWeekly:
    {
        // The Sunday that opens the start's week (FirstDOW is Sunday).
        const int64_t weekStart = r.start - Weekday(r.start);
        return PatternMinutes(weekStart) % uint32_t(r.interval * 7 * 1440);
    }
    default:
    {
        const Civil c = CivilOfOleDay(r.start);
        const int32_t period = IsYearly(r.type) ? 12 * r.interval : r.interval;
        const int64_t months = (int64_t(c.year - 1601) * 12 + (c.month - 1)) % period;
        const int64_t firstOfMonth = OleDayOf(1601 + int(months / 12), int(months % 12) + 1, 1);
        return PatternMinutes(firstOfMonth);
    }
    }
}

} // namespace

OleDate CRdoRecurrencePattern::LastOccurrenceDate() const
{
    const Resolved r = Resolve(*this);
    int64_t last = -1;
    if (Occurrences > 0)
    {
        int32_t seen = 0;
        ForEachOccurrence(r,
                          [&](int64_t day)
                          {
                              last = day;
                              return ++seen < Occurrences;
                          });
    }
    else if (HasDate(PatternEndDate))
    {
        const int64_t end = OleDay(PatternEndDate);
        ForEachOccurrence(r,
                          [&](int64_t day)
                          {
                              if (day > end)
                                  return false;
                              last = day;
                              return true;
                          });
        // A series whose end lies before its first occurrence still ends on its end date.
        if (last < 0)
            last = end;
    }
    return last < 0 ? OleDate::Invalid() : OleDate(double(last));
}

int32_t CRdoRecurrencePattern::CountOccurrencesUntil(const OleDate& end) const
{
    if (!HasDate(end))
        return 0;
    const Resolved r = Resolve(*this);
    const int64_t endDay = OleDay(end);
    int32_t count = 0;
    ForEachOccurrence(r,
                      [&](int64_t day)
                      {
                          if (day > endDay || count == INT32_MAX)
                              return false;
                          ++count;
                          return true;
                      });
    return count;
}

Bytes CRdoRecurrencePattern::BuildPattern() const
{
    const Resolved r = Resolve(*this);
    uint16_t frequency = kFrequencyDaily, patternType = kPatternDay;
    uint32_t period = uint32_t(r.interval) * 1440;
    switch (r.type)
    {
    case olRecursWeekly:
        frequency = kFrequencyWeekly;
        patternType = kPatternWeek;
        period = uint32_t(r.interval);
        break;
    case olRecursMonthly:
        frequency = kFrequencyMonthly;
        patternType = kPatternMonth;
        period = uint32_t(r.interval);
        break;
    case olRecursMonthNth:
        frequency = kFrequencyMonthly;
        patternType = kPatternMonthNth;
        period = uint32_t(r.interval);
        break;
    case olRecursYearly:
    case olRecursYearNth:
        // A yearly series is a monthly pattern with a period of twelve months per year; its month is the
        // one FirstDateTime falls in.
        frequency = kFrequencyYearly;
        patternType = r.type == olRecursYearly ? kPatternMonth : kPatternMonthNth;
        period = uint32_t(r.interval) * 12;
        break;
    default:
        break;
    }

    uint32_t endType = kEndNever, count = 10, endMinutes = kNoEndDateMinutes;
    const OleDate last = LastOccurrenceDate();
    if (Occurrences > 0)
    {
        endType = kEndAfterCount;
        count = uint32_t(Occurrences);
        endMinutes = PatternMinutes(OleDay(last));
    }
    else if (HasDate(PatternEndDate))
    {
        // The count of a series that ends by date is the number of occurrences up to that date.
        endType = kEndAfterDate;
        count = uint32_t(CountOccurrencesUntil(PatternEndDate));
        endMinutes = PatternMinutes(OleDay(last));
    }

    Bytes b;
    Append16(b, 0x3004); // ReaderVersion
    Append16(b, 0x3004); // WriterVersion
    Append16(b, frequency);
    Append16(b, patternType);
    Append16(b, 0); // CalendarType: Gregorian
    Append32(b, FirstDateTime(r));
    Append32(b, period);
    Append32(b, 0); // SlidingFlag: tasks regenerate only when asked, which no source asks
    if (patternType == kPatternWeek)
        Append32(b, uint32_t(r.mask));
    else if (patternType == kPatternMonth)
        Append32(b, uint32_t(r.dayOfMonth));
    else if (patternType == kPatternMonthNth)
    {
        Append32(b, uint32_t(r.mask));
        Append32(b, uint32_t(r.instance)); // N: 1..4, 5 the last
    }
    Append32(b, endType);
    Append32(b, count);
    Append32(b, 0); // FirstDOW: Sunday
    // DeletedInstanceCount and the days (pattern minutes of their midnights), ascending, each once, and
    // only days the series reaches; no occurrence is modified, only taken out.
    std::vector<int64_t> deleted;
    for (const OleDate& date : DeletedInstanceDates)
        if (HasDate(date))
            deleted.push_back(OleDay(date));
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    std::vector<int64_t> occurring;
    if (!deleted.empty())
    {
        const int64_t lastDeleted = deleted.back();
        const int32_t limit = Occurrences > 0 ? Occurrences : INT32_MAX;
        const int64_t endDay =
            Occurrences <= 0 && HasDate(PatternEndDate) ? OleDay(PatternEndDate) : kLastOleDay;
        int32_t seen = 0;
        size_t next = 0;
        ForEachOccurrence(r,
                          [&](int64_t day)
                          {
                              if (day > lastDeleted || day > endDay || seen++ >= limit)
                                  return false;
                              while (next < deleted.size() && deleted[next] < day)
                                  ++next;
                              if (next < deleted.size() && deleted[next] == day)
                                  occurring.push_back(day);
                              return true;
                          });
    }
    Append32(b, uint32_t(occurring.size()));
    for (int64_t day : occurring)
        Append32(b, PatternMinutes(day));
    Append32(b, 0); // ModifiedInstanceCount
    Append32(b, PatternMinutes(r.start));
    Append32(b, endMinutes);
    return b;
}

Bytes CRdoRecurrencePattern::BuildAppointmentPattern() const
{
    Bytes b = BuildPattern();
    const int32_t startOffset = HasDate(StartTime) ? MinutesOfDay(StartTime) : 0;
    int64_t duration = 0;
    if (HasDate(StartTime) && HasDate(EndTime) && !(EndTime < StartTime))
        duration = std::llround((EndTime.Days() - StartTime.Days()) * 1440);
    Append32(b, 0x3006); // ReaderVersion2
    Append32(b, 0x3009); // WriterVersion2
    Append32(b, uint32_t(startOffset));
    Append32(b, uint32_t(startOffset + duration));
    Append16(b, 0); // ExceptionCount
    Append32(b, 0); // ReservedBlock1Size
    Append32(b, 0); // ReservedBlock2Size
    return b;
}

void CRdoRecurrencePattern::WriteToAppointment(MapiMessage& item) const
{
    // Everything is built before anything is set, so a failure leaves the item as it was.
    const Bytes blob = BuildAppointmentPattern();
    const Resolved r = Resolve(*this);
    const OleDate last = LastOccurrenceDate();
    const LocalTimeZone zone = LocalTimeZone::ForYear(CivilOfOleDay(r.start).year);

    static const int32_t kRecurrenceTypeProperty[] = {1, 2, 3, 3, 0, 4, 4}; // by RecurrenceType
    item.SetNamed(ByLid(PidLidAppointmentRecur), MapiValue::Binary(blob));
    item.SetNamed(ByLid(PidLidRecurring), MapiValue::Boolean(true));
    item.SetNamed(ByLid(PidLidRecurrenceType), MapiValue::Long(kRecurrenceTypeProperty[r.type]));
    item.SetNamed(ByLid(PidLidIsRecurring), MapiValue::Boolean(true));
    // The clip dates are dates, not instants: midnight of the local day, stored as if it were UTC.
    const uint64_t kTicksPerMinute = 600000000ull;
    const uint64_t clipStart = uint64_t(PatternMinutes(r.start)) * kTicksPerMinute;
    const uint64_t clipEnd =
        uint64_t(HasDate(last) ? PatternMinutes(OleDay(last)) : kNoEndClipMinutes) * kTicksPerMinute;
    item.SetNamed(ByLid(PidLidClipStart), MapiValue::SysTime(clipStart));
    item.SetNamed(ByLid(PidLidClipEnd), MapiValue::SysTime(clipEnd));
    item.SetNamed(ByLid(PidLidTimeZoneStruct), MapiValue::Binary(zone.TimeZoneStruct()));
    item.SetNamed(ByLid(PidLidTimeZoneDescription), MapiValue::Unicode(zone.Description()));
    item.SetNamed(ByLid(PidLidAppointmentTimeZoneDefinitionRecur), MapiValue::Binary(zone.Definition(true)));
    item.SetNamed(ByLid(PidLidAppointmentTimeZoneDefinitionStartDisplay),
                  MapiValue::Binary(zone.Definition(false)));
    item.SetNamed(ByLid(PidLidAppointmentTimeZoneDefinitionEndDisplay),
                  MapiValue::Binary(zone.Definition(false)));
}

void CRdoRecurrencePattern::WriteToTask(MapiMessage& item) const
{
    const Bytes blob = BuildPattern();
    item.SetNamed(ByLid(PidLidTaskRecurrence), MapiValue::Binary(blob));
    item.SetNamed(ByLid(PidLidTaskFRecurring), MapiValue::Boolean(true));
}

bool TryWriteRecurrence(MapiMessage& item, const RecurrencePattern& pattern, bool isTask)
{
    const CRdoRecurrencePattern writer(pattern);
    try
    {
        if (isTask)
            writer.WriteToTask(item);
        else
            writer.WriteToAppointment(item);
        return true;
    }
    catch (const CRdoError&)
    {
        return false;
    }
}

} // namespace velquin
