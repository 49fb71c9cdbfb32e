// The task's details onto its named properties, in one pass.
#include "mapi/TaskItem.h"

#include "mapi/AppointmentItem.h"
#include "mapi/CRdoRecurrencePattern.h"
#include "mapi/NamedProperties.h"

#include <algorithm>
#include <ctime>

namespace velquin
{
namespace
{

// PR_IMPORTANCE ([MS-OXCMSG] 2.2.1.11).
constexpr int32_t kImportanceLow = 0;
constexpr int32_t kImportanceHigh = 2;
// PidLidTaskStatus.
constexpr int32_t kTaskComplete = 2;
constexpr int32_t kTaskDeferred = 4;

MapiValue Time(const OleDate& date)
{
    return MapiValue::SysTime(date.ToFileTime());
}

} // namespace

OleDate UtcDateToLocalDate(const OleDate& utc)
{
    // Read the date's fields as UTC wall-clock time, then show that instant in the local zone with the
    // zone's rules for that date (summer time included). Whole seconds are kept.
    std::tm fields{};
    if (!utc.GetLocal(fields))
        return OleDate::Invalid();
    fields.tm_isdst = 0;
    return OleDate::FromTimeT(::timegm(&fields));
}

void SetTaskDetails(MapiMessage& item, const TaskSaveDetails& t)
{
    if (HasItemDate(t.m_dtStart))
        item.SetNamed(ByLid(PidLidTaskStartDate), Time(UtcDateToLocalDate(t.m_dtStart)));
    if (HasItemDate(t.m_dtDue))
        item.SetNamed(ByLid(PidLidTaskDueDate), Time(UtcDateToLocalDate(t.m_dtDue)));
    // A status above deferred is clamped to it, so 7 is written as 4; zero or a negative status
    // writes neither the status nor the complete flag.
    const int32_t status = std::min(t.m_nStatus, kTaskDeferred);
    if (status > 0)
    {
        item.SetNamed(ByLid(PidLidTaskStatus), MapiValue::Long(status));
        if (status == kTaskComplete)
            item.SetNamed(ByLid(PidLidTaskComplete), MapiValue::Boolean(true));
    }
    // A complete task always counts as 100 percent, whatever m_nPercentComplete holds: status 2
    // with 40 percent gives 1.0.
    const int32_t percent = status == kTaskComplete ? 100 : t.m_nPercentComplete;
    // Stored as a fraction: 25 gives 0.25, and 150 is capped to 1.0.
    if (percent > 0)
        item.SetNamed(ByLid(PidLidPercentComplete), MapiValue::Double(std::min(percent, 100) / 100.0));
    if (HasItemDate(t.m_dtCompleted))
        item.SetNamed(ByLid(PidLidTaskDateCompleted), Time(UtcDateToLocalDate(t.m_dtCompleted)));
    if (t.m_nReminder > 0)
    {
        item.SetNamed(ByLid(PidLidReminderSet), MapiValue::Boolean(true));
        // Unlike the other dates, the reminder time is written without UtcDateToLocalDate.
        if (HasItemDate(t.m_dtReminder))
            item.SetNamed(ByLid(PidLidReminderTime), Time(t.m_dtReminder));
    }
    // Only frequencies 1 through 4 are tried; any other leaves a single task with no repair note.
    if (t.m_bRecurring > 0 && t.m_nFrequency >= 1 && t.m_nFrequency <= 4)
    {
        // PidLidTaskFRecurring is set only after the pattern was written, so a failed write never
        // marks the task recurring.
        if (!TryWriteRecurrence(item, t.m_pattern, true))
            item.AddRepairNote(
                {RepairCode::RecurrenceLost, "the recurrence could not be written; saved as a single task"});
        else
            item.SetNamed(ByLid(PidLidTaskFRecurring), MapiValue::Boolean(true));
    }
    // Notes handed over with the details are added whether or not a recurrence was written.
    if (t.m_recurrenceRepair)
        item.AddRepairNote(*t.m_recurrenceRepair);
    for (const ItemRepair& note : t.m_arrRepairNotes)
        item.AddRepairNote(note);
    // Priorities other than 2 and 4 leave PR_IMPORTANCE unset.
    if (t.m_nPriority == 2)
        item.Props().SetLong(PR_IMPORTANCE, kImportanceHigh);
    else if (t.m_nPriority == 4)
        item.Props().SetLong(PR_IMPORTANCE, kImportanceLow);
}

} // namespace velquin
