// Path texts at the native separator, as the readers of every client take the folder the user chose.
#pragma once

#include <filesystem>
#include <string>

namespace velquin
{

// The path without trailing separators; the file-system root stays as it is.
inline std::string StripTrailingSeparators(std::string path)
{
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    while (path.size() > 1 && path.back() == kSeparator)
        path.pop_back();
    return path;
}

} // namespace velquin
