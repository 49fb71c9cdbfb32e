// Reads a whole file into memory, for the readers of files that hold one message each.
#pragma once

#include <filesystem>
#include <string>

namespace velquin
{

// The file's bytes into out (replacing its content); false when it cannot be opened or read to its end,
// or is not a regular file. With followLink false a link at the name is refused, not followed.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out, bool followLink = true);

} // namespace velquin
