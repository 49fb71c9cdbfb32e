// The state behind the wrapper classes (internal to store/): what a session, a folder reference and an
// item hold. Wrappers share these through shared pointers, so a copy of a wrapper is the same object.
#pragma once

#include "mapi/IMessageStore.h"
#include "mapi/MapiMessage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velquin
{

struct RdoSessionState
{
    bool loggedOn = false;
    std::string profile;
    bool office365 = false;
    std::vector<std::shared_ptr<IMessageStore>> stores; // index 0: the default store of a profile logon
};

struct RdoFolderRef
{
    std::shared_ptr<IMessageStore> store;
    IMessageFolder* folder = nullptr;
};

struct RdoMailState
{
    MapiMessage message;
    // Either a folder item (store, folder, id once saved) or an item backed by a .msg file.
    std::shared_ptr<IMessageStore> store;
    IMessageFolder* folder = nullptr;
    uint64_t itemId = 0;
    std::filesystem::path file;
    bool fileWritten = false;
    bool deleted = false;
    // The RFC 822 text it was imported from, given back by an .eml save while nothing changed since.
    std::string importedMime;
    bool changedSinceImport = true;
};

} // namespace velquin
