// The planner's geometry.
#include "frame/PlannerModel.h"

#include "frame/PlannerDays.h"
#include "platform/DateTimeStyle.h"

#include <algorithm>
#include <cstdio>

namespace velquin
{
namespace
{

// Produces the weekday name, the month name and a two-digit day such as "05", for the headers of
// the day and week layouts.
std::string DayHeaderText(int64_t day, const DateTimeStyle& style)
{
    int y, m, d;
    CivilOfDay(day, y, m, d);
    char number[16];
    std::snprintf(number, sizeof number, "%02d", d);
    return style.WeekdayName(WeekdayOf(day)) + ", " + style.MonthName(m) + " " + number;
}

// The first line of a day box: the day of the month, with the month's name on its first day and on the
// first box of the layout.
std::string DayCaption(int64_t day, bool withMonth, const DateTimeStyle& style)
{
    int y, m, d;
    CivilOfDay(day, y, m, d);
    // The month name on the 1st and on the layout's first box shows where one month hands over to
    // the next in the grid.
    if (withMonth || d == 1)
        return std::to_string(d) + " " + style.MonthShortName(m);
    return std::to_string(d);
}

// One box segment of a day column: the minutes it covers inside the day's visible hours.
struct Segment
{
    const CAppointment* appointment;
    int64_t top, bottom; // minutes inside the day, bottom > top
    // lane is the segment's slot across the column and lanes the count its overlap group needs;
    // AssignLanes sets both.
    int lane = 0, lanes = 1;
};

// Side-by-side lanes for overlapping segments: each group of segments that overlap one another in a
// chain shares the column width by the number of lanes the group needs.
void AssignLanes(std::vector<Segment>& segments)
{
    // Sorted by top, so each segment only compares with the lanes' latest bottoms; stable, so
    // equal tops keep query order.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.top < b.top; });
    size_t groupStart = 0;
    // INT64_MIN stands for no group yet; the first segment opens one.
    int64_t groupEnd = INT64_MIN;
    std::vector<int64_t> laneEnds;
    const auto closeGroup = [&](size_t end)
    {
        for (size_t i = groupStart; i < end; ++i)
            segments[i].lanes = static_cast<int>(laneEnds.size());
        laneEnds.clear();
    };
    for (size_t i = 0; i < segments.size(); ++i)
    {
        Segment& s = segments[i];
        // A segment that starts at or after every bottom in the group so far opens a new group; a
        // top equal to the end touches but does not overlap.
        if (s.top >= groupEnd && i > groupStart)
        {
            closeGroup(i);
            groupStart = i;
        }
        size_t lane = 0;
        // Takes the first lane free by s.top: with lane ends 600 and 660 and a top of 630, lane 0
        // is free since 600 is not past 630.
        while (lane < laneEnds.size() && laneEnds[lane] > s.top)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(s.bottom);
        else
            laneEnds[lane] = s.bottom;
        s.lane = static_cast<int>(lane);
        // groupEnd is the furthest bottom in the current group, restarted at the group's first
        // segment.
        groupEnd = i == groupStart ? s.bottom : std::max(groupEnd, s.bottom);
    }
    // The last group is closed here; with no segments at all this only clears the empty lane list.
    closeGroup(segments.size());
}

bool IsAllDay(const CAppointment& appointment)
{
    // An appointment without an item counts as timed.
    return appointment.Item() && appointment.Item()->bAllDay;
}

} // namespace

void PlannerModel::SetLayout(int layout)
{
    // A layout outside the range is clamped to the nearest end, so Step and the shown-day methods
    // only see layouts from kLayoutDay to kLayoutMonth.
    m_nLayout = std::clamp(layout, static_cast<int>(kLayoutDay), static_cast<int>(kLayoutMonth));
}

int PlannerModel::FirstWeekday() const
{
    return FirstDayOfWeek(m_options, m_nLocaleFirstWeekday);
}

// Saturday and Sunday share the last column of the month layout only where they are the last two days
// of the week: the weeks of every layout and of the month calendar begin on the same day, and a week
// that begins on another day keeps seven columns.
bool PlannerModel::CompressedWeekend() const
{
    // First weekday 1 is Monday, which puts Saturday and Sunday in columns 5 and 6.
    return m_nLayout == kLayoutMonth && m_options.bMonthCompressWeekend != 0 && FirstWeekday() == 1;
}

int FirstDayOfWeek(const PlannerOptions& options, int localeFirstWeekday)
{
    // An option in 0..6 wins; any other value falls back to the locale's, folded into 0..6 so that
    // -1 gives 6.
    if (options.nFirstDayOfWeek >= 0 && options.nFirstDayOfWeek <= 6)
        return options.nFirstDayOfWeek;
    return ((localeFirstWeekday % 7) + 7) % 7;
}

int PlannerModel::StepMinutes() const
{
    const int step = m_options.nDayTimeStep;
    // Only steps that divide an hour are kept, so every hour starts a row: 15 stays, while 7, 0 or
    // 90 become 60.
    return step > 0 && step <= 60 && 60 % step == 0 ? step : 60;
}

void PlannerModel::Step(int direction)
{
    switch (m_nLayout)
    {
    case kLayoutDay:
        m_nDate += direction;
        break;
    case kLayoutWorkWeek:
    case kLayoutWeek:
        m_nDate += 7 * direction;
        break;
    default:
        // Month layouts move by AddMonths, which keeps a 31st inside a shorter month.
        m_nDate = AddMonths(m_nDate, direction);
        break;
    }
}

int64_t PlannerModel::FirstShownDay() const
{
    switch (m_nLayout)
    {
    case kLayoutDay:
        return m_nDate;
    case kLayoutWorkWeek:
        // The work week always begins on Monday, whatever FirstWeekday returns.
        return StartOfWeek(m_nDate, 1); // Monday to Friday
    case kLayoutWeek:
        return StartOfWeek(m_nDate, FirstWeekday());
    default:
        // Starts at the week holding the 1st, so the first days of the month lie in the top row.
        return StartOfWeek(FirstOfMonth(m_nDate), FirstWeekday());
    }
}

int64_t PlannerModel::LastShownDay() const
{
    switch (m_nLayout)
    {
    case kLayoutDay:
        return m_nDate;
    case kLayoutWorkWeek:
        return FirstShownDay() + 4;
    case kLayoutWeek:
        return FirstShownDay() + 6;
    default:
        return FirstShownDay() + 6 * 7 - 1; // six week rows hold every month
    }
}

void PlannerModel::ScrollToHour(double hour)
{
    const int first = std::clamp(m_options.nFirstViewHour, 0, 23);
    // Counts rows from the first visible hour: hour 9.5 with first hour 8 and step 30 is 3 rows,
    // scrolled to three row heights.
    const double rows = (hour - first) * 60.0 / StepMinutes();
    ScrollTo(static_cast<int>(rows * m_metrics.rowHeight));
}

PlannerGeometry PlannerModel::Arrange(const PlannerIndex& index, int width, int height)
{
    PlannerGeometry g;
    g.layout = m_nLayout;
    g.firstDay = FirstShownDay();
    g.lastDay = LastShownDay();
    // With no area the geometry keeps its days but gets no cells, rows or boxes.
    if (width <= 0 || height <= 0)
        return g;
    // Day and work week get hour rows and a column per day; week and month get day boxes with
    // lines of text.
    if (m_nLayout == kLayoutDay || m_nLayout == kLayoutWorkWeek)
        ArrangeDays(index, width, height, g);
    else
        ArrangeBoxes(index, width, height, g);
    return g;
}

void PlannerModel::ArrangeDays(const PlannerIndex& index, int width, int height, PlannerGeometry& g)
{
    const PlannerMetrics& m = m_metrics;
    const int firstHour = std::clamp(m_options.nFirstViewHour, 0, 23);
    // lastHour is clamped to at least firstHour, so at least one hour shows.
    const int lastHour = std::clamp(m_options.nLastViewHour, firstHour, 23);
    const int step = StepMinutes();
    // Visible minutes of the day, end exclusive: hours 8 to 17 give 480 up to 1080.
    const int64_t viewTop = int64_t{firstHour} * 60, viewBottom = int64_t{lastHour + 1} * 60;
    // (1080 - 480) / 30 gives 20 rows; the step divides an hour, so the division is exact.
    const int rowCount = static_cast<int>((viewBottom - viewTop) / step);

    const int days = static_cast<int>(g.lastDay - g.firstDay + 1);
    // At least one pixel per day column even when the width is smaller than the time bar.
    const int columnsWidth = std::max(days, width - m.timeBarWidth);
    const auto columnX = [&](int i) { return m.timeBarWidth + columnsWidth * i / days; };
    // A day's cell runs from the day names to the bottom, through the all-day band and the hour rows.
    const int below = std::max(0, height - m.headerHeight);
    for (int i = 0; i < days; ++i)
    {
        const int64_t day = g.firstDay + i;
        const PlannerRect column{columnX(i), m.headerHeight, columnX(i + 1) - columnX(i), below};
        g.headers.push_back({{column.x, 0, column.w, m.headerHeight}, day, DayHeaderText(day, *m_pStyle)});
        // Day cells of these layouts carry no caption and are never flagged as another month.
        g.cells.push_back({column, day, std::string(), day == m_nToday, false});
    }

    std::vector<const CAppointment*> found, allDay;
    // Passing &g.occurrences ties the occurrence set's life to the geometry that points into it.
    index.Query(g.firstDay, g.lastDay, found, &g.occurrences);
    // All-day items leave the timed list for the band, keeping their order.
    std::erase_if(found,
                  [&](const CAppointment* a)
                  {
                      if (!IsAllDay(*a))
                          return false;
                      allDay.push_back(a);
                      return true;
                  });
    // Hour rows start below the band, whose height ArrangeAllDayBand returns, 0 when there are no
    // all-day items.
    g.rowsTop = m.headerHeight + ArrangeAllDayBand(allDay, width, height, g);
    const int visible = std::max(0, height - g.rowsTop);
    // The stored scroll is clamped here, so a resize or a shorter range of hours never leaves it
    // past the last row.
    g.maxScrollY = std::max(0, rowCount * m.rowHeight - visible);
    m_nScrollY = std::clamp(m_nScrollY, 0, g.maxScrollY);
    g.scrollY = m_nScrollY;
    g.timeBar = {0, g.rowsTop, m.timeBarWidth, visible};

    // Only the rows inside the window.
    const int firstRow = g.scrollY / m.rowHeight;
    // From the first partly visible row to the last: scroll 50, rowHeight 20 and 100 visible
    // pixels give rows 2 to 7.
    const int lastRow = std::min(rowCount - 1, (g.scrollY + visible) / m.rowHeight);
    for (int r = firstRow; r <= lastRow; ++r)
    {
        PlannerTimeRow row;
        row.y = g.rowsTop + r * m.rowHeight - g.scrollY;
        row.height = m.rowHeight;
        // The step divides an hour, so minuteOfDay % 60 is 0 exactly on whole hours, the rows that
        // carry a label.
        row.minuteOfDay = static_cast<int>(viewTop + int64_t{r} * step);
        row.hourStart = row.minuteOfDay % 60 == 0;
        // dWorkStart and dWorkEnd are scaled by 60 to compare with minutes.
        row.working =
            row.minuteOfDay >= m_options.dWorkStart * 60 && row.minuteOfDay < m_options.dWorkEnd * 60;
        if (row.hourStart)
            row.label = m_pStyle->Clock(row.minuteOfDay);
        g.rows.push_back(std::move(row));
    }

    std::vector<std::vector<Segment>> columns(static_cast<size_t>(days));
    for (const CAppointment* a : found)
    {
        // An appointment over several days gives one segment per shown day it touches, each
        // measured from that day's midnight.
        const int64_t first = std::max(g.firstDay, DayOfMinute(a->Start()));
        const int64_t last = std::min(g.lastDay, a->LastDay());
        for (int64_t day = first; day <= last; ++day)
        {
            const int64_t dayStart = day * kMinutesPerDay;
            // Inside the visible hours; an appointment outside them shows as one row at the nearer edge,
            // so it is never out of reach.
            int64_t top = std::clamp(a->Start() - dayStart, viewTop, viewBottom - step);
            // The end is clamped to the visible hours like the start, so a box never reaches past
            // the rows.
            int64_t bottom = std::clamp(a->End() - dayStart, viewTop, viewBottom);
            // At least one step tall: a 07:00 to 07:30 appointment with the view from 08:00 and
            // step 30 becomes 480..510, the first row.
            bottom = std::max(bottom, top + step);
            columns[static_cast<size_t>(day - g.firstDay)].push_back({a, top, bottom});
        }
    }
    for (int i = 0; i < days; ++i)
    {
        auto& segments = columns[static_cast<size_t>(i)];
        AssignLanes(segments);
        const PlannerRect& column = g.cells[static_cast<size_t>(i)].rect;
        for (const Segment& s : segments)
        {
            // Minutes to pixels through rows: top 540, viewTop 480, rowHeight 20 and step 30 give
            // 40 pixels below rowsTop, less the scroll.
            const int y0 = g.rowsTop + static_cast<int>((s.top - viewTop) * m.rowHeight / step) - g.scrollY;
            const int y1 =
                g.rowsTop + static_cast<int>((s.bottom - viewTop) * m.rowHeight / step) - g.scrollY;
            // Boxes wholly above the rows or below the window are not added, so neither drawing
            // nor hit testing sees them.
            if (y1 <= g.rowsTop || y0 >= height)
                continue;
            // The column is split by the group's lane count, each lane taking its share by the
            // same proportional rounding as the columns.
            const int x0 = column.x + column.w * s.lane / s.lanes;
            const int x1 = column.x + column.w * (s.lane + 1) / s.lanes;
            PlannerBox box;
            // The 1-pixel insets leave gaps between neighbouring boxes; max keeps every box at
            // least 1 pixel wide and high.
            box.rect = {x0 + 1, y0 + 1, std::max(1, x1 - x0 - 3), std::max(1, y1 - y0 - 2)};
            box.appointment = s.appointment;
            box.text = s.appointment->Item()->strSubject;
            box.detail = s.appointment->m_strLocation;
            const int64_t dayStart = (g.firstDay + i) * kMinutesPerDay;
            // Measured against this column's visible hours, so the flags also mark boxes clamped
            // at the top or bottom edge.
            box.continuesBefore = s.appointment->Start() < dayStart + viewTop;
            box.continuesAfter = s.appointment->End() > dayStart + viewBottom;
            g.boxes.push_back(std::move(box));
        }
    }
}

int PlannerModel::ArrangeAllDayBand(const std::vector<const CAppointment*>& allDay, int width, int height,
                                    PlannerGeometry& g)
{
    // Without all-day items there is no band and the rows start right below the headers.
    if (allDay.empty())
        return 0;
    const PlannerMetrics& m = m_metrics;
    // Each item as the columns of its shown days, the earlier and then the longer first, each in the
    // first line that is free over all of its columns.
    struct Span
    {
        const CAppointment* appointment;
        size_t first, last;
        size_t line = 0;
    };
    std::vector<Span> spans;
    for (const CAppointment* a : allDay)
    {
        const int64_t first = std::max(g.firstDay, DayOfMinute(a->Start()));
        const int64_t last = std::min(g.lastDay, a->LastDay());
        if (last >= first)
            spans.push_back(
                {a, static_cast<size_t>(first - g.firstDay), static_cast<size_t>(last - g.firstDay)});
    }
    // Earlier first, then longer: spans 0..4 and 0..1 put 0..4 first, so long items sit in the
    // upper lines.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b)
                     { return a.first != b.first ? a.first < b.first : a.last > b.last; });
    std::vector<size_t> lineEnds; // per line: one past the last column it holds so far
    for (Span& span : spans)
    {
        span.line = 0;
        while (span.line < lineEnds.size() && lineEnds[span.line] > span.first)
            ++span.line;
        if (span.line == lineEnds.size())
            lineEnds.push_back(0);
        lineEnds[span.line] = span.last + 1;
    }
    // The band takes at most a third of the planner, so the hours stay in sight; what does not fit is
    // counted by a "more" mark in its last line.
    const int room =
        std::max(1, std::min(m.allDayLines, (height - m.headerHeight) / 3 / std::max(1, m.lineHeight)));
    const size_t lines = std::min(lineEnds.size(), static_cast<size_t>(room));
    // When the items need more lines than fit, the last line holds the more marks, so 5 lines
    // needed with room for 3 shows items in 2.
    const size_t shownLines = lineEnds.size() <= lines ? lines : lines - 1;
    const int top = m.headerHeight + 2;
    // The extra 4 pixels are the 2-pixel margins above and below the lines.
    g.allDayBand = {0, m.headerHeight, width, static_cast<int>(lines) * m.lineHeight + 4};

    std::vector<int> hidden(g.cells.size(), 0);
    for (const Span& span : spans)
    {
        if (span.line >= shownLines)
        {
            // A hidden span counts once in each column it covers, so every column's more mark
            // counts what is hidden there.
            for (size_t c = span.first; c <= span.last; ++c)
                ++hidden[c];
            continue;
        }
        const PlannerRect& from = g.cells[span.first].rect;
        const PlannerRect& to = g.cells[span.last].rect;
        PlannerBox box;
        // The box runs from the left of the first column's cell to the right of the last one's,
        // inset as in the hour rows.
        box.rect = {from.x + 1, top + static_cast<int>(span.line) * m.lineHeight,
                    std::max(1, to.x + to.w - from.x - 3), m.lineHeight - 1};
        box.appointment = span.appointment;
        box.text = span.appointment->Item()->strSubject;
        box.detail = span.appointment->m_strLocation;
        box.continuesBefore = DayOfMinute(span.appointment->Start()) < g.firstDay;
        box.continuesAfter = span.appointment->LastDay() > g.lastDay;
        box.allDay = true;
        g.boxes.push_back(std::move(box));
    }
    for (size_t c = 0; c < hidden.size(); ++c)
        if (hidden[c] > 0)
        {
            const PlannerRect& cell = g.cells[c].rect;
            // The more mark takes the line after the shown ones, the band's last line.
            g.mores.push_back({{cell.x + 2, top + static_cast<int>(shownLines) * m.lineHeight, cell.w - 4,
                                m.lineHeight - 1},
                               g.cells[c].day,
                               hidden[c]});
        }
    // The band's height, margins included, tells ArrangeDays where the hour rows begin.
    return g.allDayBand.h;
}

void PlannerModel::ArrangeBoxes(const PlannerIndex& index, int width, int height, PlannerGeometry& g)
{
    const PlannerMetrics& m = m_metrics;
    const int days = static_cast<int>(g.lastDay - g.firstDay + 1);
    if (m_nLayout == kLayoutWeek)
    {
        for (int i = 0; i < days; ++i)
        {
            const int64_t day = g.firstDay + i;
            // Each of the seven days takes an equal share of the width and the whole height,
            // captioned with the day's full header.
            const int x0 = width * i / days, x1 = width * (i + 1) / days;
            g.cells.push_back(
                {{x0, 0, x1 - x0, height}, day, DayHeaderText(day, *m_pStyle), day == m_nToday, false});
        }
    }
    else
    {
        // The row of day names, the week bars at the left, six rows of weeks.
        const bool compressed = CompressedWeekend();
        const int columns = compressed ? 6 : 7;
        const int gridWidth = std::max(columns, width - m.weekBarWidth);
        const int gridHeight = std::max(6, height - m.headerHeight);
        const auto colX = [&](int c) { return m.weekBarWidth + gridWidth * c / columns; };
        const auto rowY = [&](int r) { return m.headerHeight + gridHeight * r / 6; };
        for (int c = 0; c < columns; ++c)
        {
            std::string name = m_pStyle->WeekdayName(FirstWeekday() + c);
            if (compressed && c == 5)
                name = m_pStyle->WeekdayShortName(6) + "/" + m_pStyle->WeekdayShortName(0);
            g.headers.push_back({{colX(c), 0, colX(c + 1) - colX(c), m.headerHeight}, -1, name});
        }
        int month, year, dayOfMonth;
        // The month of m_nDate, not of the first shown day, decides which cells are flagged as
        // another month.
        CivilOfDay(m_nDate, year, month, dayOfMonth);
        for (int r = 0; r < 6; ++r)
        {
            const int64_t weekStart = g.firstDay + int64_t{r} * 7;
            int wy, wm, wd;
            // Each week bar names the week's first day and its month, and carries that day for hit
            // testing.
            CivilOfDay(weekStart, wy, wm, wd);
            g.weekBars.push_back({{0, rowY(r), m.weekBarWidth, rowY(r + 1) - rowY(r)},
                                  weekStart,
                                  std::to_string(wd) + " " + m_pStyle->MonthShortName(wm)});
            for (int i = 0; i < 7; ++i)
            {
                const int64_t day = weekStart + i;
                int c = i;
                int y0 = rowY(r), y1 = rowY(r + 1);
                if (compressed && i >= 5)
                {
                    // Saturday above Sunday in one column.
                    c = 5;
                    // Saturday ends and Sunday begins at the middle of the row, both in column 5.
                    const int mid = (y0 + y1) / 2;
                    (i == 5 ? y1 : y0) = mid;
                }
                int dy, dm, dd;
                CivilOfDay(day, dy, dm, dd);
                g.cells.push_back({{colX(c), y0, colX(c + 1) - colX(c), y1 - y0},
                                   day,
                                   DayCaption(day, r == 0 && i == 0, *m_pStyle),
                                   day == m_nToday,
                                   dm != month || dy != year});
            }
        }
    }
    std::vector<const CAppointment*> found;
    // As in ArrangeDays, the geometry keeps the occurrence set its boxes point into.
    index.Query(g.firstDay, g.lastDay, found, &g.occurrences);
    FillCellLines(found, g);
}

void PlannerModel::FillCellLines(const std::vector<const CAppointment*>& found, PlannerGeometry& g) const
{
    const PlannerMetrics& m = m_metrics;
    // The week and month layouts each have their own end-time option.
    const bool showEnd =
        (m_nLayout == kLayoutWeek ? m_options.bWeekShowEndTime : m_options.bMonthShowEndTime) != 0;
    // The appointments of each shown day, in start order.
    const size_t dayCount = static_cast<size_t>(g.lastDay - g.firstDay + 1);
    std::vector<std::vector<const CAppointment*>> perDay(dayCount);
    for (const CAppointment* a : found)
    {
        const int64_t first = std::max(g.firstDay, DayOfMinute(a->Start()));
        const int64_t last = std::min(g.lastDay, a->LastDay());
        // An appointment over several days appears in the list of each shown day it covers.
        for (int64_t day = first; day <= last; ++day)
            perDay[static_cast<size_t>(day - g.firstDay)].push_back(a);
    }
    // A day's all-day items head its list, as in the band of the day layouts.
    for (auto& list : perDay)
        std::stable_partition(list.begin(), list.end(), [](const CAppointment* a) { return IsAllDay(*a); });
    for (const PlannerDayCell& cell : g.cells)
    {
        const auto& list = perDay[static_cast<size_t>(cell.day - g.firstDay)];
        // Lines that fit under the caption: a cell 100 high with caption 20 and lines of 16 holds
        // 5.
        const int room = std::max(0, (cell.rect.h - m.captionHeight) / m.lineHeight);
        // When not all fit, one line gives way to the more mark, so 7 items in 5 lines shows 4 and
        // counts 3; with room 0 shown is -1, read as 0 below.
        const int shown = static_cast<int>(list.size()) <= room ? static_cast<int>(list.size()) : room - 1;
        const int64_t dayStart = cell.day * kMinutesPerDay;
        for (int i = 0; i < std::max(0, shown); ++i)
        {
            const CAppointment* a = list[static_cast<size_t>(i)];
            PlannerBox box;
            box.rect = {cell.rect.x + 2, cell.rect.y + m.captionHeight + i * m.lineHeight, cell.rect.w - 4,
                        m.lineHeight - 1};
            box.appointment = a;
            box.text = a->Item()->strSubject;
            // continuesBefore marks an item begun on an earlier day; such an item gets no start
            // time, as that hour belongs to another day.
            box.continuesBefore = a->Start() < dayStart;
            box.continuesAfter = a->End() > dayStart + kMinutesPerDay;
            // An all-day item has no hours to write.
            if (!box.continuesBefore && !IsAllDay(*a))
            {
                box.detail = m_pStyle->Clock(a->Start());
                // The end time is added only when it falls after the start and on the same day.
                if (showEnd && a->End() > a->Start() && !box.continuesAfter)
                    box.detail += " " + m_pStyle->Clock(a->End());
            }
            g.boxes.push_back(std::move(box));
        }
        // A cell without a single line gets no more mark, as it has no line to hold one.
        if (shown < static_cast<int>(list.size()) && room > 0)
        {
            const int y = cell.rect.y + m.captionHeight + std::max(0, shown) * m.lineHeight;
            g.mores.push_back({{cell.rect.x + 2, y, cell.rect.w - 4, m.lineHeight - 1},
                               cell.day,
                               static_cast<int>(list.size()) - std::max(0, shown)});
        }
    }
}

PlannerHit PlannerModel::HitTest(const PlannerGeometry& g, int x, int y)
{
    PlannerHit hit;
    // Boxes are searched from the last added, so of two overlapping boxes the later one wins.
    for (auto it = g.boxes.rbegin(); it != g.boxes.rend(); ++it)
        if (it->rect.Contains(x, y))
        {
            hit.kind = PlannerHitKind::Appointment;
            hit.appointment = it->appointment;
            // The day defaults to the start day, then a cell under the point overrides it, so a
            // box over several days reports the day clicked.
            hit.day = DayOfMinute(it->appointment->Start());
            for (const PlannerDayCell& cell : g.cells)
                if (cell.rect.Contains(x, y))
                    hit.day = cell.day;
            return hit;
        }
    // After boxes, more marks, week bars, headers, the time bar and day cells are tried in that
    // order; the first match wins.
    for (const PlannerMore& more : g.mores)
        if (more.rect.Contains(x, y))
            return {PlannerHitKind::MoreMark, more.day, nullptr};
    for (const PlannerWeekBar& bar : g.weekBars)
        if (bar.rect.Contains(x, y))
            return {PlannerHitKind::WeekBar, bar.firstDay, nullptr};
    for (const PlannerHeader& header : g.headers)
        if (header.rect.Contains(x, y))
            return {PlannerHitKind::Header, header.day, nullptr};
    if (g.timeBar.Contains(x, y))
        return {PlannerHitKind::TimeBar, 0, nullptr};
    for (const PlannerDayCell& cell : g.cells)
        if (cell.rect.Contains(x, y))
            return {PlannerHitKind::DayCell, cell.day, nullptr};
    // Nothing under the point: the default hit, kind Nothing with day 0 and no appointment.
    return hit;
}

} // namespace velquin
