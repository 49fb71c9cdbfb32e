// Program versions of four numbers and the update server's version file: which of its lines is newer
// than the installed program, and whether it is an upgrade (a newer first number) or an update.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin
{

struct UpdateVersion
{
    std::array<uint32_t, 4> n{};

    // Compared as (a, b, c, d) in order: 2.0.0.0 is newer than 1.9.9.9.
    auto operator<=>(const UpdateVersion&) const = default;
    // "a.b.c.d" with each number written plainly (leading zeros dropped).
    std::string Text() const;
};

// The installed version "a[.b[.c[.d]]]": missing numbers are 0 and pieces after the fourth are ignored.
// Nullopt for an empty text or a piece that is not a decimal number of at most nine digits.
std::optional<UpdateVersion> ParseInstalledVersion(std::string_view text);

// One line of the version file: a version of at least four numbers (later ones ignored), white space,
// then the installer's file name. The file name is a plain name, never a path.
struct VersionFileLine
{
    UpdateVersion version;
    std::string strFile;
};

// Nullopt for a line that is blank, has fewer than four numbers, a piece that is not a number, no file
// name, or a file name that could leave the server's folder or the download folder ("/", "\", ".",
// "..", control characters, more than 255 bytes).
std::optional<VersionFileLine> ParseVersionFileLine(std::string_view line);

// A plain file name as the version file must give it (the rules of ParseVersionFileLine).
bool IsPlainFileName(std::string_view name);

// What a version file offers beyond the installed version: the newest upgrade and the newest update.
struct VersionCheck
{
    std::optional<VersionFileLine> upgrade; // first number newer than the installed one
    std::optional<VersionFileLine> update;  // same first number, a later number newer

    // 1 update only, 2 upgrade only, 3 both, 9 nothing newer (the checker's result codes).
    int Result() const;
};

// Reads every line of the version file (LF or CRLF); lines that do not parse are skipped. An older or
// equal version is never offered, whatever its later numbers.
VersionCheck CompareVersionFile(const UpdateVersion& installed, std::string_view text);

} // namespace velquin
