// Opens a file that the program itself extracted (a mail's or an item's attachment) in the desktop's
// default application for its type. Paths come from outside input in the end, so only a plain file
// inside the run's private folder is opened, and the path travels as one argument, never through a shell.
#pragma once

#include <filesystem>

namespace velquin
{

// False when the path is not one of ours, not a plain file, or no application is known for its type.
bool OpenExtractedFile(const std::filesystem::path& path);

} // namespace velquin
