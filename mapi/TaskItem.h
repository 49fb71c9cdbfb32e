// Task items of our store ("IPM.Task"): the details a task writer hands over, each mapped onto its
// [MS-OXOTASK] property, with the recurrence pattern beside them.
#pragma once

#include "mapi/MapiMessage.h"
#include "platform/OleDate.h"
#include "records/ItemSaveRequest.h"

namespace velquin
{

// Writes details into item. The start, due and completion dates are taken as UTC and written as the
// local time of that moment; the reminder date is local already. A status above 4 is written as 4
// (deferred), a percentage above 100 as 100; priority 2 is high importance and 4 low, others none. A
// pattern the store cannot write leaves a single task with a "recurrence-lost" repair note.
void SetTaskDetails(MapiMessage& item, const TaskSaveDetails& details);

// The same moment as local wall-clock time; an invalid date gives an invalid date.
OleDate UtcDateToLocalDate(const OleDate& utc);

} // namespace velquin
