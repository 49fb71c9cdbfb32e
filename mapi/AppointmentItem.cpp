// The appointment's details onto its named properties, in one pass.
#include "mapi/AppointmentItem.h"

#include "mapi/CRdoRecurrencePattern.h"
#include "mapi/NamedProperties.h"

#include <algorithm>

namespace velquin
{
namespace
{

// What a private appointment sets beside PidLidPrivate, as Outlook does ([MS-OXCMSG] 2.2.1.18, 2.2.1.29).
constexpr uint32_t PR_ALTERNATE_RECIPIENT_ALLOWED = PROP_TAG(PT_BOOLEAN, 0x0002);
constexpr uint32_t PR_RECIPIENT_REASSIGNMENT_PROHIBITED = PROP_TAG(PT_BOOLEAN, 0x002B);
constexpr int32_t kSensitivityPrivate = 2;

constexpr uint64_t kTicksPerMinute = 600000000ull;

MapiValue Time(const OleDate& date)
{
    return MapiValue::SysTime(date.ToFileTime());
}

bool IsFrequency(int32_t frequency)
{
    return frequency >= 1 && frequency <= 4;
}

} // namespace

bool HasItemDate(const OleDate& date)
{
    return date.IsValid() && date.Days() > 0;
}

void SetAppointmentDetails(MapiMessage& item, const AppointmentSaveDetails& a)
{
    if (HasItemDate(a.m_dtStart))
    {
        item.SetNamed(ByLid(PidLidAppointmentStartWhole), Time(a.m_dtStart));
        item.SetNamed(ByLid(PidLidCommonStart), Time(a.m_dtStart));
    }
    if (HasItemDate(a.m_dtEnd))
    {
        item.SetNamed(ByLid(PidLidAppointmentEndWhole), Time(a.m_dtEnd));
        item.SetNamed(ByLid(PidLidCommonEnd), Time(a.m_dtEnd));
    }
    if (HasItemDate(a.m_dtStart) && HasItemDate(a.m_dtEnd) && a.m_dtEnd.Days() >= a.m_dtStart.Days())
        item.SetNamed(ByLid(PidLidAppointmentDuration),
                      MapiValue::Long(int32_t((a.m_dtEnd.Days() - a.m_dtStart.Days()) * 1440 + 0.5)));
    if (!a.m_strLocation.empty())
    {
        item.SetNamed(ByLid(PidLidLocation), MapiValue::Unicode(a.m_strLocation));
        item.SetNamed(ByLid(PidLidWhere), MapiValue::Unicode(a.m_strLocation));
    }

    bool recurring = false;
    if (a.m_bRecurring != 0 && IsFrequency(a.m_nFrequency))
    {
        recurring = TryWriteRecurrence(item, a.m_pattern, false);
        if (!recurring)
            item.AddRepairNote({RepairCode::RecurrenceLost,
                                "the recurrence could not be written; saved as a single appointment"});
    }
    if (a.m_recurrenceRepair)
        item.AddRepairNote(*a.m_recurrenceRepair);
    if (recurring)
    {
        item.SetNamed(ByLid(PidLidRecurrenceType), MapiValue::Long(a.m_nFrequency));
        item.SetNamed(ByLid(PidLidRecurring), MapiValue::Boolean(true));
    }
    else
        item.SetNamed(ByLid(PidLidRecurrenceType), MapiValue::Long(0));

    if (a.m_bPrivate != 0)
    {
        item.SetNamed(ByLid(PidLidPrivate), MapiValue::Boolean(true));
        item.Props().SetBool(PR_ALTERNATE_RECIPIENT_ALLOWED, false);
        item.Props().SetBool(PR_RECIPIENT_REASSIGNMENT_PROHIBITED, true);
        item.Props().SetLong(PR_SENSITIVITY, kSensitivityPrivate);
    }
    if (a.m_nColor > 0)
        item.SetNamed(ByLid(PidLidAppointmentColor), MapiValue::Long(a.m_nColor));
    if (a.m_nBusyStatus >= 0)
    {
        // The description's codes (0 busy, 1 free, 2 tentative) become Outlook's (2 busy, 0 free, 1
        // tentative, 3 out of office); the description itself stays as the builder made it.
        static const int32_t kOutlookBusy[] = {2, 0, 1, 3};
        item.SetNamed(ByLid(PidLidBusyStatus), MapiValue::Long(kOutlookBusy[std::min(a.m_nBusyStatus, 3)]));
    }
    if (a.m_bAllDay != 0)
        item.SetNamed(ByLid(PidLidAppointmentSubType), MapiValue::Boolean(true));
    if (a.m_nReminder > 0)
    {
        item.SetNamed(ByLid(PidLidReminderSet), MapiValue::Boolean(true));
        if (a.m_nReminderMinutes > 0)
            item.SetNamed(ByLid(PidLidReminderDelta), MapiValue::Long(a.m_nReminderMinutes));
        // The reminder's time and the moment it rings, so that Outlook need not derive them.
        if (HasItemDate(a.m_dtStart))
        {
            const uint64_t start = a.m_dtStart.ToFileTime();
            const uint64_t before = uint64_t(std::max(a.m_nReminderMinutes, 0)) * kTicksPerMinute;
            item.SetNamed(ByLid(PidLidReminderTime), MapiValue::SysTime(start));
            item.SetNamed(ByLid(PidLidReminderSignalTime),
                          MapiValue::SysTime(start > before ? start - before : start));
        }
    }
    else if (a.m_nReminder == 0)
        item.SetNamed(ByLid(PidLidReminderSet), MapiValue::Boolean(false));
    if (a.m_bOnlineMeeting != 0)
        item.SetNamed(ByLid(PidLidConferencingCheck), MapiValue::Boolean(true));
    if (a.m_nOnlineMeetingType == 0 || a.m_nOnlineMeetingType == 1)
    {
        item.SetNamed(ByLid(PidLidConferencingType), MapiValue::Boolean(a.m_nOnlineMeetingType == 1));
        if (!a.m_strOrganizerAlias.empty())
            item.SetNamed(ByLid(PidLidOrganizerAlias), MapiValue::Unicode(a.m_strOrganizerAlias));
        const std::string& address = a.m_nOnlineMeetingType == 0 ? a.m_strDirectory : a.m_strNetShowUrl;
        if (!address.empty())
            item.SetNamed(ByLid(a.m_nOnlineMeetingType == 0 ? PidLidDirectory : PidLidNetShowUrl),
                          MapiValue::Unicode(address));
    }
    for (const ItemRepair& note : a.m_arrRepairNotes)
        item.AddRepairNote(note);
}

} // namespace velquin
