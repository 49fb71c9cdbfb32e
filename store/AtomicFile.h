// Output files that appear whole or not at all: written unnamed (or under a temporary name) in the
// target's folder and given the target's name only once complete.
#pragma once

#include <filesystem>
#include <string_view>

namespace velquin
{

// Writes bytes to a new unnamed file in the target's folder and links it under target when the name is
// free or holds an empty file (the one that reserved the name); elsewhere, or where the file system has
// no unnamed files, writes a temporary file beside the target (never following a link) and renames it
// over target. Throws CRdoError (WriteFailed, naming operation and target) on any failure; nothing
// temporary is left then, and an older non-empty file under target is left as it was.
void CommitFileAtomically(const std::filesystem::path& target, std::string_view bytes, const char* operation);

} // namespace velquin
