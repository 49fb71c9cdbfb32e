// Planner day arithmetic.
#include "frame/PlannerDays.h"

#include <algorithm>
#include <cmath>

namespace velquin
{
namespace
{

// The day of a calendar date; the date type's own rules, so days and dates never disagree.
int64_t DayFromCivil(int year, int month, int day)
{
    // Goes through DayOf, so the day is rounded to a minute and floored in the same way as every
    // other date turned into a day number.
    return DayOf(OleDate::FromLocal(year, month, day));
}

} // namespace

int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // C++ division truncates towards zero; with a remainder and differing signs the quotient is
    // one too high, so -1 / 1440 gives 0 and is corrected to -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t MinutesOf(const OleDate& date)
{
    // Days() is a fractional day count; rounding to the nearest minute absorbs floating-point
    // error in the stored time.
    return static_cast<int64_t>(std::llround(date.Days() * kMinutesPerDay));
}

int64_t DayOfMinute(int64_t minute)
{
    return FloorDiv(minute, kMinutesPerDay);
}

int64_t DayOf(const OleDate& date)
{
    return DayOfMinute(MinutesOf(date));
}

OleDate DateOfDay(int64_t day)
{
    return OleDate(static_cast<double>(day));
}

// Day 0 gives (0 + 6) % 7 = 6, Saturday; the extra + 7 and % 7 keep negative days in 0..6, so day
// -1 gives 5, Friday.
int WeekdayOf(int64_t day)
{
    // Day 0 was a Saturday.
    return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

int64_t StartOfWeek(int64_t day, int firstWeekday)
{
    // back is how far the day lies after firstWeekday, 0..6; a Saturday with firstWeekday 1 goes
    // back 5 days to Monday.
    const int back = ((WeekdayOf(day) - firstWeekday) % 7 + 7) % 7;
    return day - back;
}

void CivilOfDay(int64_t day, int& year, int& month, int& dayOfMonth)
{
    std::tm local{};
    DateOfDay(day).GetLocal(local);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    dayOfMonth = local.tm_mday;
}

int64_t FirstOfMonth(int64_t day)
{
    int y, m, d;
    CivilOfDay(day, y, m, d);
    return DayFromCivil(y, m, 1);
}

int64_t FirstOfNextMonth(int64_t day)
{
    int y, m, d;
    CivilOfDay(day, y, m, d);
    return m == 12 ? DayFromCivil(y + 1, 1, 1) : DayFromCivil(y, m + 1, 1);
}

int64_t AddMonths(int64_t day, int months)
{
    int y, m, d;
    CivilOfDay(day, y, m, d);
    // Months as one running index make the year carry a single floor division: December 2024 plus
    // 1 gives 2024 * 12 + 11 + 1 = 24300, which is January 2025.
    const int64_t index = int64_t{y} * 12 + (m - 1) + months;
    const int ny = static_cast<int>(FloorDiv(index, 12));
    const int nm = static_cast<int>(index - int64_t{ny} * 12) + 1;
    const int64_t first = DayFromCivil(ny, nm, 1);
    const int64_t length = FirstOfNextMonth(first) - first;
    // The day of the month is clamped to the target month's length: the 31st moved into a 29-day
    // month becomes first + 28, the 29th.
    return first + std::min<int64_t>(d, length) - 1;
}

} // namespace velquin
