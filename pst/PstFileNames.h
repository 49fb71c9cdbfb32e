// The names a new PST file may take when the one it was asked for is taken: a new PST never replaces a
// file, so it takes the next of these instead ("Outlook.pst", "Outlook (2).pst", "Outlook (3).pst"...).
// The split's parts ("Outlook1.pst") are never among them.
#pragma once

#include <filesystem>

namespace velquin
{

// The n-th name of the series of path: path itself for 0, then its stem with " (2)", " (3)"... before
// the extension. A stem that ends in such a number already goes on from it: the names after
// "Outlook (2).pst" are "Outlook (3).pst" and on, not "Outlook (2) (2).pst".
std::filesystem::path AlternativePstName(const std::filesystem::path& path, unsigned n);

// How far along its series a new PST looks for a free name before it gives up and says so.
inline constexpr unsigned kMaxAlternativeNames = 1000;

} // namespace velquin
