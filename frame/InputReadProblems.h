// What keeps the chosen mailbox files or folder from being read, in the system's words, for the boxes that
// refuse a choice or end a scan that found nothing: "Invalid file" and "No file found" say why then.
#pragma once

#include "state/SourceSelection.h"

#include <filesystem>
#include <string>

namespace velquin
{

// The files the mailbox-file check could not read, one line each ("The file ... could not be read:
// Permission denied"), each line after a line break; empty when it read them all. At most a few are
// named, then how many more.
std::string UnreadableFilesText(const SourceSelection& selection);

// Why a scan of path may have found nothing: path itself, or the first folder below it (walked without
// following links, up to a bound), that cannot be read, with the system's reason ("The folder ... could
// not be read: Permission denied"); empty when everything it looked at could be read.
std::string InputReadProblem(const std::filesystem::path& path);

} // namespace velquin
