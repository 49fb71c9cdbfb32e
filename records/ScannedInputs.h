// What a scan saw of the input, kept for the save to hold against what it finds: every mailbox and
// message file the scan took with its state, the message files each folder held, the messages a folder
// listing cut from a mailbox, and every file or folder the scan passed over although it might hold mail.
// The save reads what the scan saw, or names the difference; it names what was passed over.
#pragma once

#include "platform/InputFolder.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velquin
{

// The messages a folder listing cut from a mailbox, and the mailbox's state when it was cut.
struct ListedMailbox
{
    InputFileState state;
    std::vector<std::pair<int64_t, int64_t>> arrExtents; // start and length of each message, in file order
};

// A file or folder the scan did not take although mail may be in it: why, in the log's words.
struct PassedOverInput
{
    std::string strPath;
    std::string strWhy;
    // The scan of the folder ended on an error: what it had reached before is in the tree, the rest not.
    bool bPartly = false;
};

struct ScannedInputs
{
    // Every mailbox or message file the scan took, by path, as it was when the scan looked at it.
    std::unordered_map<std::string, InputFileState> mapFiles;
    // The message files of each folder of a one-message-per-file client, by the folder's path.
    std::unordered_map<std::string, std::vector<std::string>> mapFolderFiles;
    // The mailboxes whose messages a folder listing cut, by path (the last listing of each).
    std::unordered_map<std::string, ListedMailbox> mapListed;
    // What the scan passed over, in the order it met them; each path once.
    std::vector<PassedOverInput> arrPassedOver;
    std::unordered_set<std::string> setPassedOver;
};

} // namespace velquin
