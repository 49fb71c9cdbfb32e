// The named properties our appointment and task builders write, each by its property set and long id
// ([MS-OXPROPS] 2; [MS-OXOCAL] 2.2.1 for appointments, [MS-OXOTASK] 2.2.2 for tasks, [MS-OXORMDR] 2.2.1
// for reminders). A builder names the property, never its number, so that set and id cannot part.
#pragma once

#include "mapi/MapiMessage.h"
#include "mapi/PropTags.h"

#include <cstdint>

namespace velquin
{

struct NamedLid
{
    const char* set; // the property set's GUID as text
    uint32_t lid;
};

inline MapiNamedProperty ByLid(const NamedLid& property)
{
    return MapiNamedProperty::ById(*MapiGuid::Parse(property.set), property.lid);
}

// Appointments (PSETID_Appointment, [MS-OXOCAL] 2.2.1).
inline constexpr NamedLid PidLidBusyStatus{PSETID_Appointment, 0x8205}; // 0 free, 1 tentative, 2 busy, 3 away
inline constexpr NamedLid PidLidLocation{PSETID_Appointment, 0x8208};
inline constexpr NamedLid PidLidAppointmentStartWhole{PSETID_Appointment, 0x820D};
inline constexpr NamedLid PidLidAppointmentEndWhole{PSETID_Appointment, 0x820E};
inline constexpr NamedLid PidLidAppointmentDuration{PSETID_Appointment, 0x8213}; // minutes
inline constexpr NamedLid PidLidAppointmentColor{PSETID_Appointment, 0x8214};
inline constexpr NamedLid PidLidAppointmentSubType{PSETID_Appointment, 0x8215}; // true: an all-day event
inline constexpr NamedLid PidLidAppointmentRecur{PSETID_Appointment, 0x8216};   // the pattern structure
inline constexpr NamedLid PidLidRecurring{PSETID_Appointment, 0x8223};
inline constexpr NamedLid PidLidRecurrenceType{PSETID_Appointment, 0x8231}; // 1 daily .. 4 yearly, 0 none
inline constexpr NamedLid PidLidTimeZoneStruct{PSETID_Appointment, 0x8233};
inline constexpr NamedLid PidLidTimeZoneDescription{PSETID_Appointment, 0x8234};
inline constexpr NamedLid PidLidClipStart{PSETID_Appointment, 0x8235};
inline constexpr NamedLid PidLidClipEnd{PSETID_Appointment, 0x8236};
inline constexpr NamedLid PidLidConferencingCheck{PSETID_Appointment, 0x8240}; // an online meeting
inline constexpr NamedLid PidLidConferencingType{PSETID_Appointment, 0x8241};  // 0 NetMeeting, 1 NetShow
inline constexpr NamedLid PidLidDirectory{PSETID_Appointment, 0x8242};         // the NetMeeting server
inline constexpr NamedLid PidLidOrganizerAlias{PSETID_Appointment, 0x8243};
inline constexpr NamedLid PidLidNetShowUrl{PSETID_Appointment, 0x8248};
inline constexpr NamedLid PidLidAppointmentTimeZoneDefinitionStartDisplay{PSETID_Appointment, 0x825E};
inline constexpr NamedLid PidLidAppointmentTimeZoneDefinitionEndDisplay{PSETID_Appointment, 0x825F};
inline constexpr NamedLid PidLidAppointmentTimeZoneDefinitionRecur{PSETID_Appointment, 0x8260};

// Meetings (PSETID_Meeting): the location and recurring flag older clients read.
inline constexpr NamedLid PidLidWhere{PSETID_Meeting, 0x0002};
inline constexpr NamedLid PidLidIsRecurring{PSETID_Meeting, 0x0005};

// Every item kind (PSETID_Common): reminders, privacy and the start and end lists show.
inline constexpr NamedLid PidLidReminderDelta{PSETID_Common, 0x8501}; // minutes before the start
inline constexpr NamedLid PidLidReminderTime{PSETID_Common, 0x8502};
inline constexpr NamedLid PidLidReminderSet{PSETID_Common, 0x8503};
inline constexpr NamedLid PidLidPrivate{PSETID_Common, 0x8506};
inline constexpr NamedLid PidLidCommonStart{PSETID_Common, 0x8516};
inline constexpr NamedLid PidLidCommonEnd{PSETID_Common, 0x8517};
inline constexpr NamedLid PidLidReminderSignalTime{PSETID_Common, 0x8560}; // when the reminder rings

// Tasks (PSETID_Task, [MS-OXOTASK] 2.2.2).
inline constexpr NamedLid PidLidTaskStatus{PSETID_Task, 0x8101};      // 0 not started .. 4 deferred
inline constexpr NamedLid PidLidPercentComplete{PSETID_Task, 0x8102}; // 0.0 .. 1.0
inline constexpr NamedLid PidLidTaskStartDate{PSETID_Task, 0x8104};
inline constexpr NamedLid PidLidTaskDueDate{PSETID_Task, 0x8105};
inline constexpr NamedLid PidLidTaskDateCompleted{PSETID_Task, 0x810F};
inline constexpr NamedLid PidLidTaskRecurrence{PSETID_Task, 0x8116}; // the pattern structure
inline constexpr NamedLid PidLidTaskComplete{PSETID_Task, 0x811C};
inline constexpr NamedLid PidLidTaskFRecurring{PSETID_Task, 0x8126};

} // namespace velquin
