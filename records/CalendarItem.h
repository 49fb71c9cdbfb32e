// One calendar event.
#pragma once

#include "platform/OleDate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velquin
{

// How a recurring calendar event repeats, as the calendar view expands it (RFC 5545 RRULE). Made by the
// loader and never changed afterwards, so the copies of an item share it.
struct CalendarSeries
{
    std::string strRule; // the rule's value: "FREQ=WEEKLY;BYDAY=MO;UNTIL=20240301T090000Z"
    // The clock the rule runs on: an Olson zone name, "UTC", or empty for a floating time or an all-day
    // date, which keep the machine's clock.
    std::string strZone;
    int64_t nStartWall = 0; // the first start on that clock, in seconds since 1970-01-01 as if it were UTC
    int64_t nDuration = 0;  // seconds from each start to its end (for an all-day series, on the wall)
    bool bAllDay = false;
    // The starts the series leaves out (EXDATE, and the starts that changed occurrences replace), as
    // local times.
    std::vector<OleDate> arrExceptions;
};

struct CalendarItem
{
    int32_t nHasAttachment = 0; // 1 when the loader recorded at least one attachment
    std::string strSubject;
    std::string strLocation;
    std::string strPreviewBody; // shown instead of the description when not empty
    std::string strAltBody;     // shown when both the preview body and the description are empty
    std::string strDescription;
    std::string strSpare;
    OleDate dtStart;
    OleDate dtEnd;        // an all-day item ends at midnight after its last day
    bool bAllDay = false; // the item takes whole days, as the appointment the save writes does
    // Parallel lists: the name of each attachment and the full path of its local copy, or an empty text
    // when no copy was made.
    std::vector<std::string> arrAttachmentNames;
    std::vector<std::string> arrAttachmentPaths;
    int32_t nRecurring = 0; // non-zero when the event has a recurrence rule
    // The rule the view expands into occurrences; null for a single event (and for a series whose
    // start is not known).
    std::shared_ptr<const CalendarSeries> pSeries;
};

} // namespace velquin
