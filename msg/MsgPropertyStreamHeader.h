// The header that opens each "__properties_version1.0" stream of a .msg file, field by field.
#pragma once

#include "platform/LittleEndian.h"

#include <cstdint>
#include <string>

namespace velquin
{

// [MS-OXMSG] 2.4.1: its length depends on the object the stream belongs to; every integer little-endian.
//   top message        32 bytes: all the fields below
//   embedded message   24 bytes: all but the trailing reserved 8
//   recipient, attachment  8 bytes: the leading reserved 8 only
struct MsgPropertyStreamHeader
{
    enum class Owner
    {
        TopMessage,
        EmbeddedMessage,
        RecipientOrAttachment,
    };

    uint64_t reserved = 0;         // 0x00 reserved (8): we write 0
    uint32_t nextRecipientId = 0;  // 0x08 next recipient id (4): the recipient storages' next free number
    uint32_t nextAttachmentId = 0; // 0x0C next attachment id (4): likewise for attachments
    uint32_t recipientCount = 0;   // 0x10 recipient count (4)
    uint32_t attachmentCount = 0;  // 0x14 attachment count (4)
    uint64_t reservedTail = 0;     // 0x18 reserved (8), top message only: we write 0

    // Appends the header of a stream of owner's kind to out.
    void AppendTo(std::string& out, Owner owner) const
    {
        Append64(out, reserved);
        if (owner == Owner::RecipientOrAttachment)
            return;
        Append32(out, nextRecipientId);
        Append32(out, nextAttachmentId);
        Append32(out, recipientCount);
        Append32(out, attachmentCount);
        if (owner == Owner::TopMessage)
            Append64(out, reservedTail);
    }
};

} // namespace velquin
