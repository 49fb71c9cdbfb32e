// Day and minute arithmetic of the planner and the month calendar: a date becomes whole minutes and a
// day number counted from the date type's zero day (1899-12-30, a Saturday), so that placing, sorting
// and comparing appointments needs no calendar library.
#pragma once

#include "platform/OleDate.h"

#include <cstdint>

namespace velquin
{

constexpr int64_t kMinutesPerDay = 1440;

// Division rounding towards minus infinity, so that times before the zero day fall on earlier days.
int64_t FloorDiv(int64_t a, int64_t b);
// The date as minutes since the zero day, rounded to the nearest minute.
int64_t MinutesOf(const OleDate& date);
// The day number of a minute (floor division, so times before the zero day fall on earlier days).
int64_t DayOfMinute(int64_t minute);
int64_t DayOf(const OleDate& date);
// Midnight of the day.
OleDate DateOfDay(int64_t day);
// 0 Sunday to 6 Saturday.
int WeekdayOf(int64_t day);
// The first day on or before the day that is the given weekday.
int64_t StartOfWeek(int64_t day, int firstWeekday);
// The day numbers of the first of the day's month and of the first of the following month.
int64_t FirstOfMonth(int64_t day);
int64_t FirstOfNextMonth(int64_t day);
// The day moved by whole months, kept inside the target month ("31 Jan" + 1 month is "28/29 Feb").
int64_t AddMonths(int64_t day, int months);
// Year, month (1-12) and day of month of a day number.
void CivilOfDay(int64_t day, int& year, int& month, int& dayOfMonth);

} // namespace velquin
