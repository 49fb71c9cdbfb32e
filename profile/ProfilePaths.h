// Path texts of the profile walk and tree. Depths and parents are counted at the native separator, so
// the depth of an entry is the number of separators in its full path.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

namespace velquin::profile_paths
{

constexpr char kSep = static_cast<char>(std::filesystem::path::preferred_separator);

inline int CountSeparators(const std::string& path)
{
    return static_cast<int>(std::count(path.begin(), path.end(), kSep));
}

// folder and name with one separator between them.
inline std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == kSep)
        return folder + name;
    return folder + kSep + name;
}

// The text after the last separator, the whole text when it has none.
inline std::string LastPart(const std::string& path)
{
    const size_t at = path.rfind(kSep);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The text before the last separator, empty when it has none.
inline std::string ParentPart(const std::string& path)
{
    const size_t at = path.rfind(kSep);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

inline bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

} // namespace velquin::profile_paths
