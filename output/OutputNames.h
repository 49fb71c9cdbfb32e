// Output file names: a mail subject made into a safe file name, and the path of an output file that
// never replaces one already there.
#pragma once

#include "platform/SanitizeFileName.h"

#include <filesystem>
#include <functional>
#include <string>

namespace velquin
{

// Longest path, in characters, of the first candidate before a long name is cut to 5 characters.
inline constexpr size_t kMaxOutputPathChars = 252;
// Linux allows this many bytes per path component.
inline constexpr size_t kMaxComponentBytes = 255;

// A path folder/name[N]extension that names no existing file (a symbolic link counts as existing) and
// that this call created, empty, with O_EXCL, so that two savers can never be handed the same name. The
// extension includes its dot. The component is kept within 255 bytes on a UTF-8 character boundary,
// the extension kept whole. Where the path passes 252 characters and the name is longer than 10
// characters, the name is cut to its first 5. The counter runs 1, 2, 3... between name and extension.
// When the file cannot be created for another reason than an existing name (a missing folder, no
// right to write), the free candidate is returned uncreated: the writer's own open then fails and the
// caller counts the item as failed. The caller removes the reserved file if its write fails.
std::filesystem::path MakeOutputPath(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& extension);

// The candidates of MakeOutputPath, in its order and under its rules, each handed to claim until one is
// taken. claim returns 0 when it took the candidate (that path is returned), EEXIST when the name is in
// use (the next candidate is tried), or another errno to give up (that candidate is returned, not taken).
std::filesystem::path ClaimOutputPath(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& extension,
                                      const std::function<int(const std::filesystem::path&)>& claim);

} // namespace velquin
