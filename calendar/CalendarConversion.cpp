// Calendar rows into view items and save requests. Every time goes through CalendarWallTime, so a
// floating or all-day value keeps its day whatever the machine's zone.
#include "calendar/CalendarConversion.h"

#include "calendar/CalendarValues.h"
#include "platform/FileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// The leading decimal integer of a text ("40", "40%"); 0 when it has none.
int32_t LeadingInt(const std::string& text)
{
    int64_t value = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < INT32_MAX; ++i)
        value = value * 10 + (text[i] - '0');
    value = std::min<int64_t>(value, INT32_MAX);
    return int32_t(negative ? -value : value);
}

// The value of the digits of a text, read wherever they stand ("2" of "2x"); 0 without any. Saturates.
int32_t DigitsValue(const std::string& text)
{
    int64_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9' && value < INT32_MAX / 10)
            value = value * 10 + (c - '0');
    return int32_t(value);
}

// A date the store writes: one after the zero date (30 December 1899).
bool HasDate(const OleDate& date)
{
    return date.IsValid() && date.Days() > 0;
}

// Midnight of the date's day.
OleDate DayOf(const OleDate& date)
{
    if (!date.IsValid())
        return date;
    return OleDate(std::floor(date.Days()));
}

// The end of an event as a wall time. Without an end (no DTEND, no DURATION) an event ends as RFC 5545
// 3.6.1 says: an all-day one lasts one day, a timed one ends at its start.
OleDate EventEnd(const CalendarEventRecord& event, const OleDate& start)
{
    if (event.End.bSet || !event.Start.bSet || !start.IsValid())
        return CalendarWallTime(event.End);
    return event.bAllDay ? OleDate(DayOf(start).Days() + 1) : start;
}

// Outlook keeps times from 1601 on and takes 4501-01-01 for "none": a time outside them is none it holds.
bool IsStorableTime(const OleDate& date)
{
    static const double first = OleDate::FromLocal(1601, 1, 1).Days();
    static const double none = OleDate::FromLocal(4501, 1, 1).Days();
    return date.IsValid() && date.Days() >= first && date.Days() < none;
}

// "2024-03-05 10:00" for a note.
std::string NoteTime(const OleDate& date)
{
    std::tm tm{};
    if (!date.GetLocal(tm))
        return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return text;
}

// What is wrong with a start or end: "missing", or the stored value out of range.
std::string TimeFault(const char* what, const CalendarTime& time)
{
    if (!time.bSet)
        return std::string(what) + " is missing";
    return std::string(what) + " (stored as " + std::to_string(time.nMicros) +
           " microseconds since 1970) lies outside the years 1601 to 4500 that Outlook keeps";
}

// The start and end an appointment is saved with, and what was replaced. An event whose start is
// missing or out of range (a damaged row, a VEVENT without DTSTART) is saved at the first time of it
// that is sound, its end, its creation or its last change, so that it keeps its place in the calendar
// and nothing of it is lost; the note says so. One with none of them is saved without times. An end out
// of range is replaced by the start.
struct EventTimes
{
    OleDate start;
    OleDate end;
    std::vector<ItemRepair> notes;
};

EventTimes ResolveEventTimes(const CalendarEventRecord& event)
{
    EventTimes t;
    t.start = CalendarWallTime(event.Start);
    if (event.Start.bSet && IsStorableTime(t.start))
    {
        t.end = EventEnd(event, t.start);
        if (event.End.bSet && !IsStorableTime(t.end))
        {
            t.end = event.bAllDay ? OleDate(DayOf(t.start).Days() + 1) : t.start;
            t.notes.push_back({RepairCode::TimeReplaced,
                               TimeFault("the end", event.End) + "; saved ending at " + NoteTime(t.end)});
        }
        return t;
    }
    const std::pair<const CalendarTime*, const char*> stand[] = {
        {&event.End, "its end"},
        {&event.CreatedTime, "the time it was created"},
        {&event.LastModifiedTime, "its last change"}};
    for (const auto& [time, which] : stand)
    {
        const OleDate at = time->bSet ? CalendarWallTime(*time) : OleDate::Invalid();
        if (!IsStorableTime(at))
            continue;
        t.start = t.end = at;
        if (event.bAllDay && time == &event.End)
            t.start = OleDate(DayOf(at).Days() - 1);
        t.notes.push_back({RepairCode::TimeReplaced, TimeFault("the start", event.Start) + "; saved at " +
                                                         which + ", " + NoteTime(t.start)});
        return t;
    }
    t.start = t.end = OleDate();
    t.notes.push_back({RepairCode::TimeReplaced,
                       TimeFault("the start", event.Start) +
                           ", and neither its end nor the times it was created and changed are sound; saved "
                           "without a start and an end"});
    return t;
}

// Thunderbird keeps categories comma-separated; the writers take them separated by ";".
std::string Keywords(const std::string& categories)
{
    std::string keywords = categories;
    for (char& c : keywords)
        if (c == ',')
            c = ';';
    return keywords;
}

OleDate UntilDate(const CalendarRecurrenceRecord& r)
{
    if (r.Until.empty())
        return OleDate();
    if (!r.bUntilUtc)
        return ParseWallTimeText(r.Until);
    // An UNTIL in UTC is an instant: the series ends on the local day it falls on.
    std::tm tm{};
    if (std::sscanf(r.Until.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6)
        return OleDate::Invalid();
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return OleDate::FromTimeT(timegm(&tm));
}

// One BYDAY entry ("TU", "2TU", "-1FR"): the ordinal (0 for none) and the day's bit (bit 0 Sunday).
struct RuleDay
{
    int32_t ordinal = 0;
    int32_t bit = 0;
};

bool ParseRuleDay(const std::string& entry, RuleDay& out)
{
    static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    if (entry.size() < 2)
        return false;
    const std::string number = entry.substr(0, entry.size() - 2);
    std::string day = entry.substr(entry.size() - 2);
    for (char& c : day)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    out.ordinal = number.empty() ? 0 : LeadingInt(number);
    if (!number.empty() &&
        (out.ordinal == 0 || number.find_first_not_of("+-0123456789") != std::string::npos))
        return false;
    for (int i = 0; i < 7; ++i)
        if (day == kDays[i])
        {
            out.bit = 1 << i;
            return true;
        }
    return false;
}

// A rule's list of integers ("3", "1,-1"); false when a part is no integer other than 0.
bool ParseIntegers(const std::string& text, std::vector<int32_t>& out)
{
    size_t from = 0;
    while (from < text.size())
    {
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string part = text.substr(from, comma - from);
        const int32_t value = LeadingInt(part);
        if (value == 0 || part.find_first_not_of(" +-0123456789") != std::string::npos)
            return false;
        out.push_back(value);
        from = comma + 1;
    }
    return true;
}

// A monthly or yearly rule on weekdays. Outlook's "nth" series holds one set of days, their place in the
// month (first to fourth, or last) and, yearly, one month: what BYDAY=2TU, BYDAY=-1FR or
// BYDAY=MO,TU;BYSETPOS=1 say (a yearly rule without BYMONTH counts in the year: its first days are in
// January, its last in December). A rule on every such weekday that skips no month is a weekly series.
// No series holds any other shape (-2FR, 5TU, several ordinals, weekdays together with days of the
// month or with several months): a near one would add occurrences the source does not have and leave
// out some it has. The item is saved alone at its own start, and the save names the rule.
template <typename Details>
void ApplyWeekdayRule(const CalendarRecurrenceRecord& r, Details& d)
{
    const bool yearly = d.m_nFrequency == 4;
    std::vector<RuleDay> days;
    std::vector<int32_t> setPositions, months;
    bool readable = ParseIntegers(r.BySetPos, setPositions) && ParseIntegers(r.ByMonth, months);
    int32_t mask = 0;
    bool ordinals = false;
    for (const std::string& entry : r.ByDay)
    {
        RuleDay day;
        readable = ParseRuleDay(entry, day) && readable;
        days.push_back(day);
        mask |= day.bit;
        ordinals = ordinals || day.ordinal != 0;
    }
    for (int32_t m : months)
        readable = readable && m >= 1 && m <= 12;

    int32_t place = 0; // the rule's place of the day in its month: 1.., or -1.. from the end
    if (readable && r.ByMonthDay.empty() && months.size() <= (yearly ? 1u : 0u))
    {
        if (!ordinals && setPositions.size() == 1)
            place = setPositions[0];
        else if (ordinals && days.size() == 1 && setPositions.empty())
            place = days[0].ordinal;
        else if (!ordinals && setPositions.empty() && months.empty() && LeadingInt(r.Interval) <= 1)
        {
            d.m_nFrequency = 2;
            d.m_pattern.DayOfWeekMask = mask;
            return;
        }
    }
    const int32_t instance = place >= 1 && place <= 4 ? place : place == -1 ? 5 : 0;
    if (instance == 0)
    {
        std::string rule = r.RuleText;
        while (!rule.empty() && std::isspace(static_cast<unsigned char>(rule.back())))
            rule.pop_back();
        d.m_bRecurring = 0;
        d.m_nFrequency = 0;
        d.m_recurrenceRepair =
            ItemRepair{RepairCode::RecurrenceDropped,
                       "the rule" + (rule.empty() ? std::string() : " \"" + rule + "\"") +
                           " was not kept (no Outlook series holds it); saved as a single " +
                           (std::is_same_v<Details, TaskSaveDetails> ? "task" : "appointment")};
        return;
    }
    const int32_t month = months.empty() ? (instance == 5 ? 12 : 1) : months[0];
    d.m_pattern.DayOfWeekMask = mask;
    d.m_pattern.Instance = instance;
    if (yearly)
        d.m_pattern.MonthOfYear = month;
}

// Outlook's pattern type of a frequency code and the place of its day (RecurrencePattern::olRecurs...);
// -1 for no frequency Outlook has.
int32_t RecurrenceTypeOf(int32_t frequency, int32_t instance)
{
    switch (frequency)
    {
    case 1:
        return RecurrencePattern::olRecursDaily;
    case 2:
        return RecurrencePattern::olRecursWeekly;
    case 3:
        return instance > 0 ? RecurrencePattern::olRecursMonthNth : RecurrencePattern::olRecursMonthly;
    case 4:
        return instance > 0 ? RecurrencePattern::olRecursYearNth : RecurrencePattern::olRecursYearly;
    default:
        return -1;
    }
}

// The series both writers share, built as the store writes it: frequency, interval, count, end and
// weekdays. A daily rule on some weekdays is Outlook's weekly series on those days. The pattern starts
// on the day of start or, without one, on itemStart.
template <typename Details>
void ApplyRecurrence(const CalendarRecurrenceRecord& r, const OleDate& start, const OleDate& itemStart,
                     Details& d)
{
    RecurrencePattern& p = d.m_pattern;
    d.m_bRecurring = 1;
    d.m_nFrequency = FrequencyCode(r.Frequency);
    p.Interval = r.Interval.empty() ? 1 : std::max(1, DigitsValue(r.Interval));
    p.Occurrences = r.Count.empty() ? 0 : DigitsValue(r.Count);
    p.PatternStartDate = HasDate(DayOf(start)) ? DayOf(start) : itemStart;
    p.PatternEndDate = UntilDate(r);
    const int32_t mask = DayOfWeekMask(r.ByDay);
    if (d.m_nFrequency == 2)
        p.DayOfWeekMask = mask;
    else if (d.m_nFrequency == 1 && mask != 0 && LeadingInt(r.Interval) <= 1)
    {
        d.m_nFrequency = 2;
        p.DayOfWeekMask = mask;
    }
    else if ((d.m_nFrequency == 3 || d.m_nFrequency == 4) && !r.ByDay.empty())
        ApplyWeekdayRule(r, d);
    p.RecurrenceType = std::max(0, RecurrenceTypeOf(d.m_nFrequency, p.Instance));
}

// The minutes before the start at which the first alarm rings: an alarm after the start rings at it.
int32_t ReminderMinutes(const CalendarAlarmRecord& alarm, const OleDate& start, const OleDate& end)
{
    int64_t before = -int64_t(alarm.TriggerMinutes);
    if (alarm.bRelatedToEnd && start.IsValid() && end.IsValid())
        before -= std::llround((end.Days() - start.Days()) * 1440);
    return int32_t(std::clamp<int64_t>(before, 0, INT32_MAX));
}

// The value of a series' rule as libical reads it. A database row stores the whole RRULE line; the
// older layout stores the parts in columns, which are put together again.
std::string RuleValue(const CalendarRecurrenceRecord& r)
{
    if (!r.RuleText.empty())
    {
        const ICalProperty line = ParseICalLine(UnfoldICalText(r.RuleText));
        return line.strName == "RRULE" ? line.strValue : std::string();
    }
    std::string rule = "FREQ=" + r.Frequency;
    const auto part = [&rule](const char* name, const std::string& value)
    {
        if (!value.empty())
            rule += std::string(";") + name + "=" + value;
    };
    part("INTERVAL", r.Interval);
    part("COUNT", r.Count);
    if (!r.Until.empty())
    {
        // "%Y-%m-%d %H:%M:%S" back to the rule's form.
        std::string until;
        for (const char c : r.Until)
            if (std::isdigit(static_cast<unsigned char>(c)))
                until += c;
        if (until.size() == 14)
            part("UNTIL", until.substr(0, 8) + "T" + until.substr(8) + (r.bUntilUtc ? "Z" : ""));
    }
    std::string byDay;
    for (const std::string& day : r.ByDay)
        byDay += (byDay.empty() ? "" : ",") + day;
    part("BYDAY", byDay);
    part("BYMONTHDAY", r.ByMonthDay);
    part("BYMONTH", r.ByMonth);
    part("BYSETPOS", r.BySetPos);
    part("WKST", r.WeekStart);
    return rule;
}

// What the calendar view needs to repeat an event: its rule, the clock its times keep, its length and
// the starts it leaves out. Null for an event that does not repeat, or whose start is not known.
std::shared_ptr<const CalendarSeries> MakeCalendarSeries(const CalendarEventRecord& event)
{
    if (!event.HasRecurrence || !event.Start.bSet)
        return nullptr;
    auto series = std::make_shared<CalendarSeries>();
    series->strRule = RuleValue(event.Recurrence);
    if (series->strRule.empty())
        return nullptr;
    series->bAllDay = event.Start.bDate;
    series->nStartWall = ClockReading(event.Start, series->strZone);
    if (event.End.bSet)
    {
        std::string endZone;
        const int64_t endWall = ClockReading(event.End, endZone);
        // Elapsed time between two instants; a date, or times of different clocks, by the wall.
        const bool instants = !series->bAllDay && !series->strZone.empty() && !endZone.empty();
        const int64_t duration =
            instants ? (event.End.nMicros - event.Start.nMicros) / 1000000 : endWall - series->nStartWall;
        series->nDuration = std::max<int64_t>(0, duration);
    }
    for (const std::string& text : event.Recurrence.ExceptionDates)
    {
        const OleDate date = ParseWallTimeText(text);
        if (date.IsValid())
            series->arrExceptions.push_back(date);
    }
    return series;
}

// A web attachment as an Internet shortcut file in folder; empty when it cannot be written.
// The note of an attachment that names a file of this machine, which is never read.
ItemRepair LocalFileAttachmentNote(const CalendarAttachmentRecord& attachment)
{
    return {RepairCode::AttachmentLocalFile,
            "the attachment \"" + attachment.FileName + "\" names the file " + attachment.Uri +
                " of this computer; files named by a calendar are never read, so it was left out"};
}

std::string WriteShortcut(const fs::path& folder, const std::string& url)
{
    if (folder.empty())
        return std::string();
    std::string path = (folder / "link-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return std::string();
    const std::string text = "[InternetShortcut]\r\nURL=" + url + "\r\n";
    const bool written = WriteAllToFd(fd, text) == 0;
    ::close(fd);
    if (!written)
    {
        ::unlink(path.c_str());
        return std::string();
    }
    return path;
}

} // namespace

int32_t FrequencyCode(const std::string& frequency)
{
    std::string f = frequency;
    while (!f.empty() && (f.back() == '\r' || f.back() == '\n' || f.back() == ' '))
        f.pop_back();
    return f == "DAILY" ? 1 : f == "WEEKLY" ? 2 : f == "MONTHLY" ? 3 : f == "YEARLY" ? 4 : 0;
}

int32_t TaskPriorityCode(const std::string& priority)
{
    if (priority == "NULL")
        return 0;
    const int32_t value = LeadingInt(priority);
    return value >= 1 && value <= 4 ? 2 : value >= 6 && value <= 9 ? 4 : 0;
}

CalendarItem MakeCalendarItem(const CalendarEventRecord& event)
{
    CalendarItem item;
    item.strSubject = event.Title;
    item.strLocation = event.Location;
    item.strDescription = event.Description;
    const EventTimes times = ResolveEventTimes(event);
    item.dtStart = times.start;
    item.dtEnd = times.end;
    // The same flag as the appointment's (MakeAppointmentRequest), so the planner shows what is saved.
    item.bAllDay = event.bAllDay;
    item.nRecurring = event.HasRecurrence ? 1 : 0;
    item.pSeries = MakeCalendarSeries(event);
    for (const CalendarAttachmentRecord& a : event.Attachments)
    {
        item.arrAttachmentNames.push_back(a.FileName.empty() ? a.Uri : a.FileName);
        item.arrAttachmentPaths.push_back(a.Uri);
    }
    item.nHasAttachment = event.Attachments.empty() ? 0 : 1;
    return item;
}

TasksItem MakeTasksItem(const CalendarTodoRecord& todo)
{
    TasksItem item;
    item.strSubject = todo.Title;
    item.strNotes = todo.Description;
    item.dtStart = CalendarWallTime(todo.Start);
    item.dtDue = CalendarWallTime(todo.Due);
    item.nCompleted = IsCompletedTodo(todo) ? 1 : 0;
    return item;
}

bool IsCompletedTodo(const CalendarTodoRecord& todo)
{
    return todo.Status == "COMPLETED" || todo.CompletedTime.bSet || LeadingInt(todo.PercentComplete) >= 100;
}

void MakeAppointmentRequest(const CalendarEventRecord& event, CalendarSaveRequest& out,
                            const fs::path& linkFolder, UncopiedAttachment uncopied)
{
    out.request.m_pContext = &out.context;
    out.request.m_pAppointment = &out.appointment;
    out.request.m_nItemKind = 8;
    out.context.m_strSubject = event.Title;
    // The description is plain text: the plain body, where no character is taken for markup.
    out.context.m_strBody = event.Description;
    out.context.m_strKeywords = Keywords(event.Categories);

    AppointmentSaveDetails& a = out.appointment;
    a.m_strLocation = event.Location;
    EventTimes times = ResolveEventTimes(event);
    a.m_dtStart = times.start;
    a.m_dtEnd = times.end;
    a.m_arrRepairNotes = std::move(times.notes);
    a.m_bAllDay = event.bAllDay ? 1 : 0;
    a.m_nBusyStatus = 0;
    if (!event.Alarms.empty())
    {
        a.m_nReminder = 1;
        a.m_nReminderMinutes = ReminderMinutes(event.Alarms.front(), a.m_dtStart, a.m_dtEnd);
    }
    if (event.HasRecurrence)
    {
        ApplyRecurrence(event.Recurrence, a.m_dtStart, a.m_dtStart, a);
        for (const std::string& date : event.Recurrence.ExceptionDates)
        {
            const OleDate day = DayOf(ParseWallTimeText(date));
            if (day.IsValid())
                a.m_pattern.DeletedInstanceDates.push_back(day);
        }
        // The first occurrence gives the series its time of day and length.
        a.m_pattern.StartTime = a.m_dtStart;
        a.m_pattern.EndTime = a.m_dtEnd;
    }
    for (const CalendarAttachmentRecord& attachment : event.Attachments)
    {
        if (attachment.bLocalFile)
            out.appointment.m_arrRepairNotes.push_back(LocalFileAttachmentNote(attachment));
        else if (!attachment.LocalPath.empty())
            out.request.m_arrAttachments.push_back({attachment.FileName.empty()
                                                        ? fs::path(attachment.LocalPath).filename().string()
                                                        : attachment.FileName,
                                                    attachment.LocalPath});
        else if (uncopied == UncopiedAttachment::Left)
            out.appointment.m_arrRepairNotes.push_back(
                {RepairCode::AttachmentNotDownloaded,
                 "the attachment \"" + attachment.FileName + "\" (" + attachment.Uri +
                     ") was not downloaded" +
                     (attachment.DownloadError.empty() ? "" : " (" + attachment.DownloadError + ")") +
                     "; it was left out"});
        else
        {
            // Without its shortcut file the writer names the location as an attachment it could not read.
            const std::string link = WriteShortcut(linkFolder, attachment.Uri);
            out.request.m_arrAttachments.push_back(
                {(attachment.FileName.empty() ? "link" : attachment.FileName) + ".url",
                 link.empty() ? attachment.Uri : link});
        }
    }
}

void MakeTaskRequest(const CalendarTodoRecord& todo, CalendarSaveRequest& out)
{
    out.request.m_pContext = &out.context;
    out.request.m_pTask = &out.task;
    out.request.m_nItemKind = 1;
    out.context.m_strSubject = todo.Title;
    out.context.m_strKeywords = Keywords(todo.Categories);
    out.context.m_strBody = todo.Description;

    TaskSaveDetails& t = out.task;
    const OleDate start = CalendarWallTime(todo.Start);
    const OleDate due = CalendarWallTime(todo.Due);
    // A task's dates are days: the writer keeps each as that day, whatever the machine's zone.
    if (todo.Start.bSet)
        t.m_dtStart = DayOf(start);
    if (todo.Due.bSet)
        t.m_dtDue = DayOf(due);
    if (todo.CompletedTime.bSet)
        t.m_dtCompleted = DayOf(CalendarWallTime(todo.CompletedTime));
    if (!todo.Alarms.empty())
    {
        // The reminder rings at the start's (or, for an alarm tied to the end, the due) time of day, not
        // at the midnight that begins the start's day.
        const CalendarAlarmRecord& alarm = todo.Alarms.front();
        const bool fromDue = alarm.bRelatedToEnd || !todo.Start.bSet;
        const OleDate base = fromDue ? due : start;
        if ((fromDue ? todo.Due.bSet : todo.Start.bSet) && base.IsValid())
        {
            const int32_t before = int32_t(std::clamp<int64_t>(-int64_t(alarm.TriggerMinutes), 0, INT32_MAX));
            t.m_nReminder = 1;
            t.m_dtReminder = OleDate(base.Days() - before / 1440.0);
        }
    }
    t.m_nPriority = TaskPriorityCode(todo.Priority);
    t.m_nPercentComplete = std::clamp(LeadingInt(todo.PercentComplete), 0, 100);
    if (todo.HasRecurrence)
        ApplyRecurrence(todo.Recurrence, todo.Start.bSet ? start : due, t.m_dtStart, t);
    t.m_nStatus = todo.Status == "COMPLETED" ? 2 : todo.Status == "IN-PROCESS" ? 1 : 0;
}

} // namespace velquin
