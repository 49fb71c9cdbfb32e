// Where a folder or file chooser opens: at the path the dialog shows, else at the home folder. Given no
// folder, the desktop's chooser opens on its "Recent" page, which holds none of the user's mail.
#pragma once

#include <filesystem>
#include <string>

namespace velquin
{

// The folder the current path names (the path itself when it is a folder, else the nearest existing
// folder above it, so a file's folder or the folder a new name would go in); home when the path is empty,
// not absolute (such as the "No Default path" text) or nothing of it exists.
std::string ChooserStartFolder(const std::string& current, const std::filesystem::path& home);

} // namespace velquin
