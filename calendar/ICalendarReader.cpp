// iCalendar components into event records: each property is read by its name, never by a search in the
// line, so a description that mentions "DTSTART" or "UID:" is only a description.
#include "calendar/ICalendarReader.h"

#include "calendar/AlarmMapping.h"
#include "calendar/CalendarValues.h"
#include "calendar/ICalZoneResolver.h"
#include "engine/WholeFile.h"
#include "platform/AsciiText.h"

namespace velquin
{
namespace
{

std::string Trimmed(const std::string& text)
{
    return std::string(TrimAsciiView(text, " \t"));
}

bool IsPositiveNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos &&
           std::stol(text) > 0;
}

class EventBuilder
{
public:
    EventBuilder(ICalZoneResolver& zones, std::vector<std::string>& issues) : m_zones(zones), m_issues(issues)
    {
    }

    ICalEvent Build(const ICalComponent& component)
    {
        // Each field is taken from the first property of its name; a property given twice leaves
        // the later ones unread, except the repeatable kinds looped over below.
        ICalEvent event;
        // Names the event in every issue Report adds; a SUMMARY replaces the byte offset with the
        // title cut to 60 bytes.
        m_strWhat = "event at byte " + std::to_string(component.nOffset);
        if (const ICalProperty* summary = component.First("SUMMARY"))
        {
            event.Title = summary->Text();
            m_strWhat = "event \"" + event.Title.substr(0, 60) + "\"";
        }
        auto text = [&](const char* name, std::string& field)
        {
            if (const ICalProperty* p = component.First(name))
                field = p->Text();
        };
        // A keyword value is the raw value trimmed of spaces and tabs and upper-cased, escapes not
        // resolved: "tentative " becomes "TENTATIVE".
        auto word = [&](const char* name, std::string& field)
        {
            if (const ICalProperty* p = component.First(name))
                field = UpperAscii(Trimmed(p->strValue));
        };
        text("DESCRIPTION", event.Description);
        text("LOCATION", event.Location);
        text("UID", event.ItemId);
        word("STATUS", event.Status);
        word("TRANSP", event.Transparency);
        word("CLASS", event.Privacy);
        text("PRIORITY", event.Priority);
        text("SEQUENCE", event.Sequence);
        text("DURATION", event.Duration);
        // Of the organizer only the mail address that ParseAttendeeProperty finds is kept.
        if (const ICalProperty* organizer = component.First("ORGANIZER"))
        {
            CalendarAttendeeRecord record;
            ParseAttendeeProperty(*organizer, record);
            event.Organizer = record.MailAddress;
        }
        // A time the resolver cannot read leaves its field as it was (unset) and reports the
        // problem.
        Time(component, "DTSTART", event.Start);
        Time(component, "DTEND", event.End);
        Time(component, "CREATED", event.CreatedTime);
        Time(component, "LAST-MODIFIED", event.LastModifiedTime);
        Time(component, "DTSTAMP", event.Stamp);
        Time(component, "RECURRENCE-ID", event.RecurrenceId);
        // All-day only when DTSTART was read and is a date value; a missing start never makes an
        // all-day event.
        event.bAllDay = event.Start.bSet && event.Start.bDate;
        event.StartZone = event.Start.strZone;
        event.EndZone = event.End.strZone;
        if (const ICalProperty* start = component.First("DTSTART"))
        {
            // The TZID parameter is kept even when no VTIMEZONE of that id has been added to the
            // resolver; when one has, the whole definition replaces it.
            event.tz.TzId = Trimmed(start->Param("TZID"));
            if (const ICalTimeZone* zone = m_zones.Definition(event.tz.TzId))
                event.tz = *zone;
        }
        // A duration only makes the end when DTEND gave none and the start was read.
        if (!event.End.bSet && event.Start.bSet && !event.Duration.empty())
            EndFromDuration(event);

        // Loops over every property because these four kinds may repeat. Two CATEGORIES lines
        // "Work,Home" and "Trip" give "Work,Home,Trip": each piece is split first, then unescaped.
        for (const ICalProperty& p : component.arrProperties)
        {
            if (p.strName == "CATEGORIES")
                for (const std::string& category : SplitICalList(p.strValue))
                    event.Categories += (event.Categories.empty() ? "" : ",") + UnescapeICalText(category);
            else if (p.strName == "ATTENDEE")
            {
                CalendarAttendeeRecord attendee;
                ParseAttendeeProperty(p, attendee);
                event.Attendees.push_back(std::move(attendee));
            }
            else if (p.strName == "ATTACH")
                Attachment(p, event);
            else if (p.strName == "EXDATE")
                AddExceptionDates(p, m_zones, event.Recurrence.ExceptionDates,
                                  [this](const std::string& problem) { Report(problem); });
        }
        // Only the first RRULE is read; the exception dates gathered from EXDATE above are carried
        // into it.
        if (const ICalProperty* rule = component.First("RRULE"))
            Recurrence(*rule, event);
        // Alarms are built after DTSTART and UID are read, because each alarm takes the event's
        // start and id; the first VALARM in file order gives the reminder trigger.
        for (const ICalComponent& child : component.arrChildren)
            if (child.strName == "VALARM")
                event.Alarms.push_back(Alarm(child, event));
        event.bHasAlarm = !event.Alarms.empty();
        if (event.bHasAlarm)
            event.ReminderTrigger = event.Alarms.front().Trigger;
        return event;
    }

private:
    // An empty problem adds nothing, so callers pass the resolver's problem text whether or not
    // one was set.
    void Report(const std::string& problem)
    {
        if (!problem.empty())
            m_issues.push_back(m_strWhat + ": " + problem);
    }

    void Time(const ICalComponent& component, const char* name, CalendarTime& out)
    {
        const ICalProperty* p = component.First(name);
        if (!p)
            return;
        std::string problem;
        CalendarTime time;
        // A problem may be reported even when the time was read.
        if (m_zones.TimeOf(*p, p->strValue, time, problem))
            out = time;
        Report(problem);
    }

    // An end given as the start plus a duration ("PT1H", "P1D").
    void EndFromDuration(ICalEvent& event)
    {
        // Upper-cased so that "pt1h" is read like "PT1H"; a text without a P is no duration and
        // leaves the end unset.
        const std::string duration = UpperAscii(event.Duration);
        if (duration.find('P') == std::string::npos)
            return;
        // DTSTART;VALUE=DATE:20240105 with P1D gives 1440 minutes: the end is 86,400,000,000
        // microseconds later and stays a date, since 1440 % 1440 is 0. PT1H gives 60 minutes, so
        // the end becomes a time.
        const int64_t minutes = ParseIso8601(duration);
        event.End = event.Start;
        event.End.nMicros += minutes * 60 * 1000000;
        event.End.bDate = event.Start.bDate && minutes % 1440 == 0;
    }

    void Attachment(const ICalProperty& p, ICalEvent& event)
    {
        ICalAttachment attachment;
        // The reason logged depends only on whether the value is blank after trimming.
        if (!ParseAttachmentProperty(p, attachment))
        {
            // An attachment carried inside the file (base64) is not taken; the log names it.
            Report("attachment \"" + p.Param("FILENAME") + "\" not taken: " +
                   (Trimmed(p.strValue).empty() ? "it has no address" : "it is stored inside the file"));
            return;
        }
        attachment.FormatType = p.Param("FMTTYPE");
        // X-FILENAME is taken only when the parsed property gave no file name.
        if (attachment.FileName.empty())
            attachment.FileName = p.Param("X-FILENAME");
        event.Attachments.push_back(std::move(attachment));
    }

    // The first rule of the event. A rule that says nothing usable (no frequency, a count or interval
    // that is not a positive number) is not kept: the event stays a single appointment, and the log says so.
    void Recurrence(const ICalProperty& rule, ICalEvent& event)
    {
        CalendarRecurrenceRecord r;
        // Taken before the rule is parsed so that the exception dates survive both ways: kept with
        // the rule, or moved back when the rule is dropped.
        r.ExceptionDates = std::move(event.Recurrence.ExceptionDates);
        r.RuleText = "RRULE:" + rule.strValue;
        ParseRecurrenceProperty(rule, r);
        // The frequency must equal one of the seven names exactly.
        const bool frequency = r.Frequency == "SECONDLY" || r.Frequency == "MINUTELY" ||
                               r.Frequency == "HOURLY" || r.Frequency == "DAILY" || r.Frequency == "WEEKLY" ||
                               r.Frequency == "MONTHLY" || r.Frequency == "YEARLY";
        std::string problem;
        // Only the first problem is named, checked in this order: frequency, count, interval.
        // "FREQ=WEEKLY;COUNT=0" gives "COUNT=0": the event stays single, and a RecurrenceDropped
        // repair is added at the rule's offset.
        if (!frequency)
            problem = "no frequency";
        else if (!r.Count.empty() && !IsPositiveNumber(r.Count))
            problem = "COUNT=" + r.Count.substr(0, 12);
        else if (!r.Interval.empty() && !IsPositiveNumber(r.Interval))
            problem = "INTERVAL=" + r.Interval.substr(0, 12);
        if (!problem.empty())
        {
            Report("recurrence rule not kept (" + problem + ")");
            event.arrRepairs.push_back({RepairCode::RecurrenceDropped,
                                        "the rule \"" + r.RuleText.substr(0, 200) + "\" was not kept (" +
                                            problem + "); saved as a single appointment",
                                        rule.nOffset});
            event.Recurrence.ExceptionDates = std::move(r.ExceptionDates);
            return;
        }
        event.Recurrence = std::move(r);
        event.HasRecurrence = true;
    }

    ICalAlarm Alarm(const ICalComponent& component, const ICalEvent& event)
    {
        ICalAlarm alarm;
        alarm.ItemId = event.ItemId;
        MapAlarm(component.arrProperties, AlarmMapping::FileAlarm(m_zones, event.Start), alarm);
        return alarm;
    }

    ICalZoneResolver& m_zones;
    std::vector<std::string>& m_issues;
    std::string m_strWhat; // names the event in the issues
};

// A changed occurrence (a VEVENT with a RECURRENCE-ID) names its series by UID, before or after it in the
// file (exports often write the changes first): it goes to the series' overrides, and its original start
// leaves the series' occurrences, so that the series saved with its changes shows no occurrence twice.
// One whose series is not in the file stands as an event of its own.
void AttachChangedOccurrences(std::vector<ICalEvent>& events)
{
    // Series by UID: only events with a kept rule, no RECURRENCE-ID and a UID. For a UID held by
    // two series, emplace keeps the first.
    std::map<std::string, size_t> series;
    for (size_t i = 0; i < events.size(); ++i)
        if (!events[i].RecurrenceId.bSet && events[i].HasRecurrence && !events[i].ItemId.empty())
            series.emplace(events[i].ItemId, i);
    if (series.empty())
        return;
    std::vector<bool> attached(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Only a changed occurrence is looked up; an event without RECURRENCE-ID gets end() and is
        // kept.
        const auto master = events[i].RecurrenceId.bSet ? series.find(events[i].ItemId) : series.end();
        if (master == series.end())
            continue;
        ICalEvent& owner = events[master->second];
        CalendarTime original = events[i].RecurrenceId;
        // Under an all-day series the original start is written as a date, so its exception entry
        // has the series' form.
        original.bDate = original.bDate || owner.bAllDay;
        owner.Recurrence.ExceptionDates.push_back(CalendarWallText(original));
        // The override and its repairs go to two lists at the same index; the repairs are moved
        // out, as the occurrence itself is removed below.
        owner.Overrides.push_back(events[i]);
        owner.arrOverrideRepairs.push_back(std::move(events[i].arrRepairs));
        attached[i] = true;
    }
    // Compacts in place, keeping file order; the events attached above are dropped.
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i)
        if (!attached[i])
        {
            if (kept != i)
                events[kept] = std::move(events[i]);
            ++kept;
        }
    events.erase(events.begin() + std::ptrdiff_t(kept), events.end());
}

// A reply, cancellation, refresh request or declined counter-proposal of RFC 5546 without a DTSTART: it
// answers for an event by UID (who accepts, which occurrence is off) and carries no event itself.
bool IsSchedulingMessage(const ICalComponent& event, const std::string& method)
{
    // A bare VEVENT gets an empty method, so it is never a scheduling message.
    return (method == "REPLY" || method == "CANCEL" || method == "REFRESH" || method == "DECLINECOUNTER") &&
           !event.First("DTSTART");
}

void Count(const ICalComponent& component, std::map<std::string, size_t>& counts)
{
    // Counts the component itself and every descendant, at any depth.
    ++counts[component.strName];
    for (const ICalComponent& child : component.arrChildren)
        Count(child, counts);
}

// The VEVENTs below component that the reader does not take: it takes those of a top-level VCALENDAR
// and the top-level ones, so one nested anywhere else is passed over and named.
void CollectNestedEvents(const ICalComponent& component, bool topLevel, std::vector<std::string>& passedOver)
{
    // Only a top-level VCALENDAR's VEVENT children are taken; a VEVENT under a top-level VEVENT, a
    // VTODO or any deeper component is named. Every recursion passes false.
    const bool takesEvents = topLevel && component.strName == "VCALENDAR";
    for (const ICalComponent& child : component.arrChildren)
    {
        if (child.strName == "VEVENT" && !takesEvents)
            passedOver.push_back("an event (VEVENT at byte " + std::to_string(child.nOffset) + ") inside a " +
                                 component.strName + ", where no calendar keeps events, was not read");
        CollectNestedEvents(child, false, passedOver);
    }
}

// The components the parser lost whole (CICalendarParser::LostComponents), one name each.
void CollectLostComponents(const std::vector<ICalIssue>& lost, std::vector<std::string>& passedOver)
{
    for (const ICalIssue& issue : lost)
    {
        // For NestingTooDeep the detail is the component's name; for the others it is the
        // unreadable BEGIN line.
        if (issue.code == ICalIssueCode::NestingTooDeep)
            passedOver.push_back("a " + issue.strDetail + " at byte " + std::to_string(issue.nOffset) +
                                 ", nested deeper than the reader goes, was not read");
        else
            passedOver.push_back("a component at byte " + std::to_string(issue.nOffset) +
                                 " whose BEGIN line could not be read (\"" + issue.strDetail +
                                 "\") was not read");
    }
}

void ReadHeader(const ICalComponent& calendar, ICalendarContents& contents)
{
    const std::pair<const char*, std::string*> fields[] = {
        {"PRODID", &contents.strProdId},        {"VERSION", &contents.strVersion},
        {"CALSCALE", &contents.strCalScale},    {"METHOD", &contents.strMethod},
        {"X-WR-CALNAME", &contents.strCalName}, {"X-WR-TIMEZONE", &contents.strCalTimeZone}};
    // A field is filled only while empty: with two VCALENDARs, the second's PRODID is used only if
    // the first gave none or an empty one.
    for (const auto& [name, field] : fields)
        if (const ICalProperty* p = calendar.First(name); p && field->empty())
            *field = p->Text();
}

} // namespace

ICalendarContents ReadICalendarText(std::string_view text, const ICalLimits& limits)
{
    ICalendarContents contents;
    // One resolver for the whole text, so a VTIMEZONE seen earlier serves the events of later
    // calendars too.
    ICalZoneResolver zones;
    EventBuilder builder(zones, contents.arrIssues);
    auto addEvent = [&](const ICalComponent& component, const std::string& method)
    {
        if (IsSchedulingMessage(component, method))
            ++contents.mapSchedulingMessages[method];
        else
            contents.arrEvents.push_back(builder.Build(component));
    };
    CICalendarParser parser(text, limits);
    ICalComponent component;
    // Next reuses component, replacing its content on each call.
    while (parser.Next(component))
    {
        Count(component, contents.mapComponents);
        CollectNestedEvents(component, true, contents.arrPassedOver);
        if (component.strName == "VEVENT")
        {
            // A bare VEVENT is built at once, so only zones added before it can resolve its times.
            addEvent(component, std::string());
            continue;
        }
        if (component.strName == "VTIMEZONE")
            zones.AddDefinition(component);
        if (component.strName != "VCALENDAR")
            continue;
        ReadHeader(component, contents);
        // Zones first: an event may come before the definition of its zone.
        for (const ICalComponent& child : component.arrChildren)
            if (child.strName == "VTIMEZONE")
                zones.AddDefinition(child);
        // Each calendar's own METHOD applies to its events, though the header keeps only the first
        // one met.
        const ICalProperty* method = component.First("METHOD");
        for (const ICalComponent& child : component.arrChildren)
            if (child.strName == "VEVENT")
                addEvent(child, method ? UpperAscii(Trimmed(method->strValue)) : std::string());
    }
    // The parser's issues come after the events' own, each worded as one text by RepairText.
    for (const ICalIssue& issue : parser.Issues())
        contents.arrIssues.push_back(RepairText(issue));
    CollectLostComponents(parser.LostComponents(), contents.arrPassedOver);
    // Runs last, once every event is built, because a change may come before its series in the
    // file.
    AttachChangedOccurrences(contents.arrEvents);
    return contents;
}

ICalendarContents ReadICalendarPath(const std::string& path)
{
    std::string text;
    // On failure only strError is set; every list stays empty.
    if (const WholeFileRead read = ReadWholeFile(path, text); !read)
    {
        ICalendarContents contents;
        contents.strError = "the file could not be read (" + read.Reason() + ")";
        return contents;
    }
    // The file is read with the default limits.
    return ReadICalendarText(text);
}

} // namespace velquin
