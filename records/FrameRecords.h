// Element records of the conversion state's lists.
#pragma once

#include "platform/OleDate.h"
#include "records/MailRecords.h"
#include "records/SaveOutcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velquin
{

// The tree items chosen for saving, in tree order.
using SaveFoldersArray = std::vector<TreeItem>;

// An attachment of the previewed message.
struct totalAttachment
{
    std::string strName;
    std::string strPath;
};

// A chosen or listed mailbox file.
struct SelectedFolderFile
{
    std::string strText; // empty when the list was restored from the resume file
    std::string strPath;
};

// A folder record of the Claws Mail and MBX sources.
struct Filedetail
{
    std::string strFolderName;
    std::string strFolderPath;
    int64_t nValue = 0;
    std::vector<MailItemDetail> arrItems;
};

// A file found by the file search.
struct FindFiledetails
{
    std::string strPath;
    std::string strSize;
};

// A folder of the calendar, contact or task pane.
struct OutlookShortcutBarFoldersDetails
{
    TreeItem hItem = 0;
    std::string strDisplayName;
};

// One card of the contacts view: a contact or a distribution list, its title, and its lines, each a
// label, a blank and a value. The first seven lines are also kept apart for the card's face.
struct ContactsDetailsData
{
    int32_t m_bIsGroup = 0; // 1 for a distribution list
    std::string m_strName;
    std::string m_strDetails; // every line, each ended by CR LF
    std::string m_strLine1, m_strLine2, m_strLine3, m_strLine4, m_strLine5, m_strLine6, m_strLine7;
};

struct PstFolderInfo
{
    std::string strText;
};

// One row of the conversion log: the file, its size, when its scan started and ended, and its mail count.
// A line that is not a scanned file (a save's failure) is kept whole in m_strFile with the rest empty.
struct LogHeader
{
    std::string m_strFile;
    std::string m_strSize;
    std::string m_strStart;
    std::string m_strEnd;
    std::string m_strSpare;
    std::string m_strMails;
};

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

// One calendar event.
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

// One task.
struct TasksItem
{
    std::string strSpare1;
    std::string strSpare2;
    std::string strSubject;
    std::string strSpare3;
    std::string strBody; // shown when the notes are empty
    std::string strSpare4;
    std::string strNotes;
    std::string strSpare5;
    OleDate dtDue;
    OleDate dtStart;
    OleDate dtSpare;
    std::vector<std::string> arrAttachmentNames;
    std::vector<std::string> arrAttachmentPaths;
    int32_t nFlag = 0;      // above 0: the task has attachments
    int32_t nCompleted = 0; // 1: the task is done
};

// True when the date counts as a date for the views: valid and not the zero date.
inline bool IsShownDate(const OleDate& date)
{
    return date.IsValid() && date.Days() != 0.0;
}

} // namespace velquin
