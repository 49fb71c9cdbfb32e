// The planner settings of the calendar view: the layout, the first day of the week, the visible and the
// working hours, the time step and the flags of the week and month layouts.
#pragma once

#include <cstdint>

namespace velquin
{

// Layouts of the planner, also the CalendarView setting.
enum PlannerLayout : int32_t
{
    kLayoutDay = 0,
    kLayoutWorkWeek = 1,
    kLayoutWeek = 2,
    kLayoutMonth = 3,
};

struct PlannerOptions
{
    uint32_t clrBackground = 0xFF000000; // the toolkit's default colour
    int32_t nViewType = kLayoutMonth;
    int32_t nToolTipMode = 2;     // non-zero: appointment tooltips
    int32_t nStyle = -1;          // drawing flags; -1 the style's defaults
    int32_t nFirstDayOfWeek = -1; // 0 Sunday to 6 Saturday; -1 the user's locale
    double dWorkStart = 9.0, dWorkEnd = 18.0;
    int32_t nFirstViewHour = 0, nLastViewHour = 23;
    int32_t nDayTimeStep = 0; // minutes per row of the day and work-week layouts; 0 the coarsest, 60
    int32_t bWeekShowEndTime = 1, bWeekTimeAsClocks = 0;
    int32_t bMonthShowEndTime = 1, bMonthTimeAsClocks = 0, bMonthCompressWeekend = 1;
    int32_t bCalendarGradient = 0;
};

} // namespace velquin
