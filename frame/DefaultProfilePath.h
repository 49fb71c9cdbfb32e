// Where a chosen mail client keeps its mail by default on this system, for the start dialog's path box:
// the first of the client's usual folders below the user's home that exists, or, for the clients whose
// settings name their mail folder (Claws Mail, Sylpheed), that folder.
#pragma once

#include "state/ConversionState.h"

#include <filesystem>
#include <string>

namespace velquin
{

inline constexpr const char* kNoDefaultPath = "No Default path for mail client.";

// The default mail folder of the state's chosen client below home: empty when no client is chosen,
// kNoDefaultPath when the client has no folder on this system or none of its folders exists.
std::string DefaultProfilePath(const ConversionState& state, const std::filesystem::path& home);

// True for the clients that have default folders to look for: their folder is itself the source, so
// Convert takes the path box's folder (m_bUseFileList 0) instead of a list of files.
bool HasDefaultProfileLookup(const ConversionState& state);

// The user's home folder ($HOME, else the password database's entry); empty when neither is known.
std::filesystem::path UserHomeFolder();

} // namespace velquin
