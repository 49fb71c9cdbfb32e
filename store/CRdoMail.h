// An item of our store: the message the save builds (MapiMessage) and hands to a folder's SaveMessage or to
// an item writer (msg/MsgWriter for .msg files, mime/MessageRenderer for EML, RTF, HTML and text). What
// Outlook derives on saving is in mapi/: CompleteContact and CompleteDistList (mapi/ContactItem.h), the
// recurrence (mapi/CRdoRecurrencePattern.h).
#pragma once

#include "mapi/MapiMessage.h"
#include "store/CRdoAttachments.h"

namespace velquin
{

using CRdoMail = MapiMessage;

} // namespace velquin
