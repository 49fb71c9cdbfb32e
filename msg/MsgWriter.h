// The .msg writer: a message as a Unicode Outlook item file ([MS-OXMSG]) on a compound file ([MS-CFB]).
#pragma once

#include "mapi/MapiMessage.h"
#include "platform/ByteSink.h"

#include <filesystem>
#include <string>

namespace velquin
{

// The whole file in memory. Throws CRdoError (WriteFailed) when the message cannot be stored as .msg:
// a named property id without a name, more than 2048 recipients or attachments in one message.
std::string BuildMsgFile(const MapiMessage& message);
// The same file written into sink as it is laid out: texts and attachments go from the message into the
// sink, never through a copy of the whole file. Throws as BuildMsgFile, before anything is written.
void WriteMsgTo(const MapiMessage& message, ByteSink& sink);

// Writes the file and commits it under path (temporary name, then rename); throws CRdoError
// (WriteFailed) with nothing left under path when any step fails.
void WriteMsgFile(const MapiMessage& message, const std::filesystem::path& path);

} // namespace velquin
