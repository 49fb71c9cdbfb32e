// The window layout's settings.
#include "frame/WorkspaceSettings.h"

#include "platform/CRegistry.h"

namespace velquin
{

uint32_t ReadWorkspaceDword(const char* name, uint32_t fallback)
{
    CRegistry key;
    uint32_t value = fallback;
    if (!key.Open(RegRoot::CurrentUser, kWorkspaceKey, RegAccess::Read) || !key.ReadDword(name, value))
        return fallback;
    return value;
}

std::string ReadWorkspaceString(const char* name, const std::string& fallback)
{
    CRegistry key;
    std::string text;
    if (!key.Open(RegRoot::CurrentUser, kWorkspaceKey, RegAccess::Read) || !key.ReadString(name, text))
        return fallback;
    return text;
}

bool WriteWorkspaceDword(const char* name, uint32_t value)
{
    CRegistry key;
    return key.Create(RegRoot::CurrentUser, kWorkspaceKey) && key.WriteDword(name, value);
}

bool WriteWorkspaceString(const char* name, const std::string& text)
{
    CRegistry key;
    return key.Create(RegRoot::CurrentUser, kWorkspaceKey) && key.WriteString(name, text);
}

} // namespace velquin
