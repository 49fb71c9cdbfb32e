// The events of an iCalendar file (a Google Takeout calendar, or any RFC 5545 file): every VEVENT of
// every VCALENDAR in the file (and bare VEVENTs) as an ICalEvent, with its times resolved (UTC and
// zoned times as instants, all-day dates and floating times as wall times), its text values unescaped,
// its first recurrence rule, its alarms and its attachments.
#pragma once

#include "calendar/CalendarRecords.h"
#include "calendar/ICalendarParser.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

struct ICalendarContents
{
    // The header texts of the file's calendars: each the first value met.
    std::string strProdId;
    std::string strVersion;
    std::string strCalScale;
    std::string strMethod;
    std::string strCalName;     // X-WR-CALNAME
    std::string strCalTimeZone; // X-WR-TIMEZONE
    // In file order; a changed occurrence whose series the file holds is in the series' Overrides.
    std::vector<ICalEvent> arrEvents;
    // How many components of each name the file holds (nested ones included): "VEVENT" -> 4.
    std::map<std::string, size_t> mapComponents;
    // The VEVENTs that are scheduling messages about an event (RFC 5546: the iTIP methods REPLY, CANCEL,
    // REFRESH and DECLINECOUNTER), without a start of their own, by method: they name an event by its
    // UID and hold no subject or time, so they are no events (not in arrEvents).
    std::map<std::string, size_t> mapSchedulingMessages;
    // What the reading could not take as written, one text each ("NotEnded at byte 120: VEVENT",
    // "event \"Lunch\": time zone ... is unknown"), for the log.
    std::vector<std::string> arrIssues;
    // Each component that may hold an event and was passed over, named with its place and why ("an event
    // (VEVENT at byte 812) inside a VTODO, where no calendar keeps events"): a save names each as not
    // saved. The kinds the reader never takes (VTODO, VJOURNAL) are counted in mapComponents instead.
    std::vector<std::string> arrPassedOver;
    std::string strError; // the file could not be read; empty otherwise
};

ICalendarContents ReadICalendarText(std::string_view text, const ICalLimits& limits = {});

// The file at path; strError when it cannot be read.
ICalendarContents ReadICalendarPath(const std::string& path);

} // namespace velquin
