// One message of a folder to save, as the collectors find it.
#pragma once

#include "records/ItemRepair.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// One message to save. Unlike the listing's extent it names the file it was cut from, since a folder
// of message files gives one extent per file, and an empty or unreadable file in such a list must not
// shift the others onto the wrong file.
struct MessageToSave
{
    int64_t nLength = 0;
    int64_t nStart = 0;
    std::string strLabel;
    std::string strSourceFile;
    std::vector<ItemRepair> arrRepairs; // what the cut joined into this message (a rejected From_ line)
    // Why the save cannot take this message, found before it is read (its mailbox changed since the scan
    // saw it); empty for a message to read.
    std::string strUnreadable;
    // The whole file is one message in its source's own wrapping (MessageFile::Holds::Wrapped).
    bool bWrapped = false;
};

} // namespace velquin
