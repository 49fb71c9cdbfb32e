// The operating system's name and version as the About dialog shows them, from the os-release file
// that every current Linux distribution ships (/etc/os-release, else /usr/lib/os-release).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace velquin
{

struct OsRelease
{
    std::string strName;    // PRETTY_NAME, else NAME, else "Linux"
    std::string strVersion; // VERSION_ID, else VERSION; may be empty (rolling releases)
};

// The KEY=value assignments of an os-release text. Values may be bare, or quoted with "..." (where \",
// \\, \$ and \` stand for the character) or '...'. Comments, blank lines, lines without "=", keys that
// are not [A-Za-z0-9_] and values with an unclosed quote are skipped; a later assignment wins.
std::map<std::string, std::string> ParseOsReleaseText(std::string_view text);

// The name and version of the parsed assignments.
OsRelease OsReleaseOf(const std::map<std::string, std::string>& values);

// Reads the first of the files that exists (at most 64 KiB of it); with none, the name is "Linux".
OsRelease ReadOsRelease(const std::filesystem::path& etcFile = "/etc/os-release",
                        const std::filesystem::path& libFile = "/usr/lib/os-release");

} // namespace velquin
