// Emptying and removing the preview and attachment folders. The names of the files in them come from
// mail, so these operations act only inside the run's private folder, never follow a link out of it,
// and never take a name with a separator or "." / ".." as a file of theirs.
#pragma once

#include <filesystem>
#include <string>

namespace velquin
{

// Deletes the plain files (and links, not their targets) directly inside the folder; subfolders stay.
// Does nothing for an empty path or a folder outside the private folder. Returns the number deleted.
int ClearTempFolder(const std::filesystem::path& folder);

// Deletes the folder with everything in it; false when it is outside the private folder or a removal
// failed.
bool DeleteFolderTree(const std::filesystem::path& folder);

// Deletes one file the program wrote into the folder under a name taken from mail; false when the name
// is not a plain base name or the folder is outside the private folder.
bool RemoveOwnFile(const std::filesystem::path& folder, const std::string& name);

} // namespace velquin
