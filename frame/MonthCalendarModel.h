// The month calendar of the Calendar page as data: the six weeks it shows around a month, beginning on
// the first day of the week the planner's layouts begin on; the days chosen (one, or a range with
// Shift); the days marked because appointments start on them; and where the title, the arrows, the
// weekday names and the day cells lie, with what a point hits. The control draws what Arrange returns.
#pragma once

#include "frame/PlannerModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct MonthCalendarCell
{
    PlannerRect rect;
    int64_t day = 0;
    std::string text; // the day of the month
    bool otherMonth = false;
    bool today = false;
    bool marked = false;
    bool selected = false;
};

struct MonthCalendarGeometry
{
    PlannerRect title, previous, next;
    std::string titleText; // "May 2024"
    std::vector<PlannerHeader> weekdays;
    std::vector<MonthCalendarCell> cells; // 42, week by week
};

enum class MonthCalendarHitKind
{
    Nothing,
    Previous,
    Next,
    Day,
};

struct MonthCalendarHit
{
    MonthCalendarHitKind kind = MonthCalendarHitKind::Nothing;
    int64_t day = 0;
};

class MonthCalendarModel
{
public:
    // 0 Sunday .. 6 Saturday.
    void SetFirstWeekday(int weekday) { m_nFirstWeekday = ((weekday % 7) + 7) % 7; }
    int FirstWeekday() const { return m_nFirstWeekday; }
    void SetToday(int64_t day) { m_nToday = day; }
    // The month shown: the one holding the day.
    void ShowMonth(int64_t day);
    int64_t ShownMonth() const { return m_nMonth; }
    void StepMonth(int direction);
    int64_t FirstShownDay() const;
    int64_t LastShownDay() const { return FirstShownDay() + 41; }

    // Chooses a day, or with extend the days between the day chosen before and this one; the month of
    // the day is shown.
    void Select(int64_t day, bool extend = false);
    void ClearSelection() { m_bSelection = false; }
    bool HasSelection() const { return m_bSelection; }
    // The earliest and the latest chosen day, whatever order they were chosen in.
    int64_t SelectionFirst() const { return std::min(m_nAnchor, m_nFocus); }
    int64_t SelectionLast() const { return std::max(m_nAnchor, m_nFocus); }
    // The day a key moves from: the last one chosen.
    int64_t Focus() const { return m_nFocus; }

    // The marked days, sorted (days outside the shown weeks may be among them).
    void SetMarkedDays(std::vector<int64_t> days) { m_marked = std::move(days); }
    bool IsMarked(int64_t day) const;

    MonthCalendarGeometry Arrange(int width, int height, int titleHeight, int rowHeight) const;
    static MonthCalendarHit HitTest(const MonthCalendarGeometry& geometry, int x, int y);

private:
    int m_nFirstWeekday = 0;
    int64_t m_nToday = 0;
    int64_t m_nMonth = 0; // the first day of the month shown
    bool m_bSelection = false;
    int64_t m_nAnchor = 0, m_nFocus = 0;
    std::vector<int64_t> m_marked;
};

} // namespace velquin
