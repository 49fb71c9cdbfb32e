// The planner's geometry without a window: which days a layout shows (day, work week, week, month), the
// hour rows of the day layouts at their time step, where each visible appointment's box lies, and what a
// point hits. The planner control draws what Arrange returns and asks HitTest about clicks, so tests
// check placement, steps and hit-testing without a display.
//
// Only what lies on the screen is touched: the appointments of the shown days come from the index by a
// binary search, boxes above or below the visible rows are not made, and a day box lists only the lines
// it has room for, with a "more" mark counting the rest.
//
// An all-day item has no hours: the day layouts show it in a band above the hour rows, across the days
// it takes (as mail clients' planners do), and the week and month layouts list it first in its days,
// without times.
#pragma once

#include "frame/PlannerIndex.h"
#include "platform/DateTimeStyle.h"
#include "records/PlannerOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct PlannerRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What a point of the planner hits. Header (the row of day names) and WeekBar (the bar at the left of a
// month row) keep the numbers the double-click rule names.
enum class PlannerHitKind : int
{
    Nothing = 0,
    Appointment = 1,
    DayCell = 2,
    Header = 3,
    TimeBar = 4,
    MoreMark = 5,
    WeekBar = 8,
};

struct PlannerHit
{
    PlannerHitKind kind = PlannerHitKind::Nothing;
    int64_t day = 0;
    const CAppointment* appointment = nullptr;
};

// Sizes in pixels, scaled by the control for the display.
struct PlannerMetrics
{
    int timeBarWidth = 56;
    int headerHeight = 22;
    int rowHeight = 22;
    int lineHeight = 17;
    int weekBarWidth = 22;
    int captionHeight = 18;
    int allDayLines = 4; // the most lines of all-day items the day layouts show before a "more" mark
};

struct PlannerHeader
{
    PlannerRect rect;
    int64_t day = 0; // -1 for a weekday name of the month layout
    std::string text;
};

struct PlannerTimeRow
{
    int y = 0;
    int height = 0;
    int minuteOfDay = 0;
    bool hourStart = false;
    bool working = false;
    std::string label; // the clock ("09:00", "09:00 AM") on the first row of an hour; else empty
};

struct PlannerDayCell
{
    PlannerRect rect;
    int64_t day = 0;
    std::string caption; // week and month layouts: the date line of the box
    bool today = false;
    bool otherMonth = false; // month layout: a day outside the month being shown
};

struct PlannerBox
{
    PlannerRect rect;
    const CAppointment* appointment = nullptr;
    std::string text;   // the subject
    std::string detail; // day layouts: the location; week and month: the time text before the subject
    bool continuesBefore = false, continuesAfter = false;
    bool allDay = false; // day layouts: a box of the all-day band above the hour rows
};

struct PlannerMore
{
    PlannerRect rect;
    int64_t day = 0;
    int hidden = 0;
};

struct PlannerWeekBar
{
    PlannerRect rect;
    int64_t firstDay = 0;
    std::string text;
};

struct PlannerGeometry
{
    int layout = kLayoutMonth;
    int64_t firstDay = 0, lastDay = 0;
    int scrollY = 0, maxScrollY = 0; // day layouts: the rows scroll under the fixed header and band
    // Day layouts: the band of all-day items between the day names and the hour rows, as wide as the
    // planner, and where the scrolling rows begin (its bottom).
    PlannerRect allDayBand;
    int rowsTop = 0;
    PlannerRect timeBar;
    std::vector<PlannerHeader> headers;
    std::vector<PlannerTimeRow> rows;
    std::vector<PlannerDayCell> cells;
    std::vector<PlannerBox> boxes;
    std::vector<PlannerMore> mores;
    std::vector<PlannerWeekBar> weekBars;
    // Keeps the occurrences of recurring items that the boxes point at.
    std::shared_ptr<const PlannerIndex::OccurrenceSet> occurrences;
};

// The first day of the week (0 Sunday) of the planner's week and month layouts and of the month
// calendar: the options' day, or the locale's while the options say -1.
int FirstDayOfWeek(const PlannerOptions& options, int localeFirstWeekday);

class PlannerModel
{
public:
    void SetOptions(const PlannerOptions& options) { m_options = options; }
    const PlannerOptions& Options() const { return m_options; }
    // The layout shown (PlannerLayout); the options' layout is what the view sets it from.
    void SetLayout(int layout);
    int Layout() const { return m_nLayout; }
    // The planner's current date (a day number) and today.
    void SetDate(int64_t day) { m_nDate = day; }
    int64_t Date() const { return m_nDate; }
    void SetToday(int64_t day) { m_nToday = day; }
    int64_t Today() const { return m_nToday; }
    // How dates and times are written (the user's locale unless a test says otherwise); the style must
    // outlive the model.
    void SetDateStyle(const DateTimeStyle& style) { m_pStyle = &style; }
    // The locale's first day of the week (0 Sunday), used while the options say -1.
    void SetLocaleFirstWeekday(int weekday) { m_nLocaleFirstWeekday = ((weekday % 7) + 7) % 7; }
    int FirstWeekday() const;
    // Minutes per row of the day layouts: the option's step when it divides an hour, else 60.
    int StepMinutes() const;
    // Moves the date by the layout's span (a day, a week or a month) forward (1) or back (-1).
    void Step(int direction);
    // The days the layout shows around the current date.
    int64_t FirstShownDay() const;
    int64_t LastShownDay() const;
    // Day layouts: the vertical scroll offset, kept inside the rows by Arrange; ScrollToHour puts the
    // hour's row at the top.
    void ScrollTo(int y) { m_nScrollY = y < 0 ? 0 : y; }
    int ScrollY() const { return m_nScrollY; }
    void ScrollToHour(double hour);

    // Everything visible in a width by height planner.
    PlannerGeometry Arrange(const PlannerIndex& index, int width, int height);
    static PlannerHit HitTest(const PlannerGeometry& geometry, int x, int y);

    PlannerMetrics m_metrics;

private:
    bool CompressedWeekend() const;
    void ArrangeDays(const PlannerIndex& index, int width, int height, PlannerGeometry& g);
    // The all-day band of the day layouts: one box per item across the columns of its days, stacked in
    // lines; returns the band's height.
    int ArrangeAllDayBand(const std::vector<const CAppointment*>& allDay, int width, int height,
                          PlannerGeometry& g);
    void ArrangeBoxes(const PlannerIndex& index, int width, int height, PlannerGeometry& g);
    void FillCellLines(const std::vector<const CAppointment*>& found, PlannerGeometry& g) const;

    PlannerOptions m_options;
    const DateTimeStyle* m_pStyle = &DateTimeStyle::User();
    int m_nLayout = kLayoutMonth;
    int64_t m_nDate = 0;
    int64_t m_nToday = 0;
    int m_nLocaleFirstWeekday = 0;
    int m_nScrollY = 0;
};

} // namespace velquin
