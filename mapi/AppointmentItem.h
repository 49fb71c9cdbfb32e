// Appointment items of our store ("IPM.Appointment"): the details an appointment writer hands over, each
// mapped onto its [MS-OXOCAL] property, with the recurrence pattern and what Outlook derives beside them
// (the duration, the common start and end, the reminder's time and signal time).
#pragma once

#include "mapi/MapiMessage.h"
#include "records/ItemSaveRequest.h"

namespace velquin
{

// Writes details into item. A zero or empty field, as AppointmentSaveDetails describes it, is not written.
// The pattern, the recurring flag and the recurrence type go together: a recurring item without its
// pattern would be a broken item in Outlook, so a pattern the store cannot write leaves a single
// appointment with a "recurrence-lost" repair note. The details' own repair notes follow.
void SetAppointmentDetails(MapiMessage& item, const AppointmentSaveDetails& details);

// A date is written when it lies after the zero date (30 December 1899).
bool HasItemDate(const OleDate& date);

} // namespace velquin
