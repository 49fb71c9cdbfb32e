// The attachments of an item of our store: the list the message holds (MapiMessage::Attachments), which
// MapiMessage::AddFileAttachment and AddEmbeddedMessage extend.
#pragma once

#include "mapi/MapiMessage.h"

#include <vector>

namespace velquin
{

using CRdoAttachment = MapiAttachment;
using CRdoAttachments = std::vector<MapiAttachment>;

} // namespace velquin
