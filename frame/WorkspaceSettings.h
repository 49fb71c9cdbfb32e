// The window layout's settings (where the bars stand, the reading pane's place, the ribbon as the user
// customised it), kept per user as a window kit keeps its workspace: below the framework's per-user key,
// in its "Settings" subkey. A missing key or value reads as the caller's default; writes make the key.
#pragma once

#include <cstdint>
#include <string>

namespace velquin
{

inline constexpr const char* kWorkspaceKey =
    "Software\\BCGP AppWizard-Generated Applications\\Velquin\\Settings";

// A double word of the workspace; fallback when it is missing or stored as another type.
uint32_t ReadWorkspaceDword(const char* name, uint32_t fallback);
// A text of the workspace; fallback when it is missing or stored as another type.
std::string ReadWorkspaceString(const char* name, const std::string& fallback);
// False when the settings file cannot be written: the value then lasts for this run only.
bool WriteWorkspaceDword(const char* name, uint32_t value);
bool WriteWorkspaceString(const char* name, const std::string& text);

} // namespace velquin
