// A whole file written into a folder under the first free name of a name, never over anything that
// stands there: what an item's .msg file and an attachment saved beside its document share.
#pragma once

#include "output/OutputNames.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velquin
{

// Writes bytes as a new file of folder under the first free name of name + extension (MakeOutputPath's
// candidates), whole or not at all: written unnamed and then named in one step, or, where the folder gives
// no unnamed files, under a name reserved empty first and then filled. Returns the path it took. Throws
// CRdoError (WriteFailed, naming operation and the file) when it cannot be written; nothing is left under
// any name then, and counters (when given, the save's) hear that a reserved name is free again.
std::filesystem::path WriteFileAtFreeName(const std::filesystem::path& folder, const std::string& name,
                                          const std::string& extension, std::string_view bytes,
                                          const char* operation, OutputNameCounters* counters = nullptr);

} // namespace velquin
