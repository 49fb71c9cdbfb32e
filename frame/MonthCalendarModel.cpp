// The month calendar's model.
#include "frame/MonthCalendarModel.h"

#include "frame/PlannerDays.h"
#include "platform/DateTimeStyle.h"

#include <algorithm>

namespace velquin
{

void MonthCalendarModel::ShowMonth(int64_t day)
{
    // Stores the first of the month rather than the day itself; FirstShownDay and Arrange read the
    // shown year and month from it.
    m_nMonth = FirstOfMonth(day);
}

void MonthCalendarModel::StepMonth(int direction)
{
    // AddMonths keeps the day inside the target month, then FirstOfMonth snaps it; from the first
    // of January, direction 1 gives the first of February.
    m_nMonth = FirstOfMonth(AddMonths(m_nMonth, direction));
}

int64_t MonthCalendarModel::FirstShownDay() const
{
    return StartOfWeek(m_nMonth, m_nFirstWeekday);
}

void MonthCalendarModel::Select(int64_t day, bool extend)
{
    // Without extend, or with no earlier choice, the anchor moves too and the selection is one
    // day; with extend the old anchor stays, so choosing 10 then 14 covers 10..14.
    if (!extend || !m_bSelection)
        m_nAnchor = day;
    m_nFocus = day;
    m_bSelection = true;
    // The month of the newest day is shown, so extending a range into the next month turns the
    // calendar to that month.
    ShowMonth(day);
}

bool MonthCalendarModel::IsMarked(int64_t day) const
{
    // A binary search, so SetMarkedDays must receive the days sorted or marks are missed.
    return std::binary_search(m_marked.begin(), m_marked.end(), day);
}

MonthCalendarGeometry MonthCalendarModel::Arrange(int width, int height, int titleHeight, int rowHeight) const
{
    const DateTimeStyle& style = DateTimeStyle::User();
    MonthCalendarGeometry g;
    int year, month, dayOfMonth;
    CivilOfDay(m_nMonth, year, month, dayOfMonth);
    g.titleText = style.MonthTitleName(month) + " " + std::to_string(year);
    // The title sits between two square arrow buttons, each titleHeight wide; max keeps its width
    // from going negative in a narrow control.
    g.title = {titleHeight, 0, std::max(0, width - 2 * titleHeight), titleHeight};
    g.previous = {0, 0, titleHeight, titleHeight};
    g.next = {std::max(0, width - titleHeight), 0, titleHeight, titleHeight};
    // Seven columns over the width; the weekday row and six weeks below the title.
    const auto colX = [&](int c) { return width * c / 7; };
    const int weeksTop = titleHeight + rowHeight;
    // The weeks get at least six rows of rowHeight, even when the control is shorter and the last
    // weeks reach below it.
    const int weeksHeight = std::max(6 * rowHeight, height - weeksTop);
    // Edges come from fractions of the total, so rounding is spread over the rows and neighbouring
    // cells share edges without gaps.
    const auto rowY = [&](int r) { return weeksTop + weeksHeight * r / 6; };
    // Weekday headers carry day -1, as they stand for no single day.
    for (int c = 0; c < 7; ++c)
        g.weekdays.push_back({{colX(c), titleHeight, colX(c + 1) - colX(c), rowHeight},
                              -1,
                              style.WeekdayShortName(m_nFirstWeekday + c)});
    const int64_t first = FirstShownDay();
    // Six full weeks from FirstShownDay, 42 cells, hold every month whatever weekday it starts on.
    for (int i = 0; i < 42; ++i)
    {
        const int64_t day = first + i;
        const int r = i / 7, c = i % 7;
        int y, m, d;
        CivilOfDay(day, y, m, d);
        MonthCalendarCell cell;
        cell.rect = {colX(c), rowY(r), colX(c + 1) - colX(c), rowY(r + 1) - rowY(r)};
        cell.day = day;
        cell.text = std::to_string(d);
        // The year is compared too, so a cell in the same month of another year still counts as
        // another month.
        cell.otherMonth = m != month || y != year;
        cell.today = day == m_nToday;
        cell.marked = IsMarked(day);
        // Cells are only flagged inside an existing selection, which may run beyond the shown
        // weeks.
        cell.selected = m_bSelection && day >= SelectionFirst() && day <= SelectionLast();
        g.cells.push_back(std::move(cell));
    }
    return g;
}

MonthCalendarHit MonthCalendarModel::HitTest(const MonthCalendarGeometry& g, int x, int y)
{
    // The arrows are tested before the cells; with no hit, the default kind Nothing with day 0
    // comes back.
    if (g.previous.Contains(x, y))
        return {MonthCalendarHitKind::Previous, 0};
    if (g.next.Contains(x, y))
        return {MonthCalendarHitKind::Next, 0};
    for (const MonthCalendarCell& cell : g.cells)
        if (cell.rect.Contains(x, y))
            return {MonthCalendarHitKind::Day, cell.day};
    return {};
}

} // namespace velquin
