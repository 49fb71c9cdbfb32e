// The state behind a session (internal to store/). Sessions share it through a shared pointer, so a copy
// of a session is the same session.
#pragma once

#include "mapi/IMessageStore.h"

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

} // namespace velquin
