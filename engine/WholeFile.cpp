// Whole-file reading.
#include "engine/WholeFile.h"

#include "platform/FileWrite.h"

#include <limits>

namespace velquin
{

bool ReadWholeFile(const std::filesystem::path& file, std::string& out, bool followLink)
{
    // A message file is read whatever its size; the one careful reader still refuses a pipe or a
    // device planted among the message files instead of waiting on it.
    return ReadSmallFile(file, std::numeric_limits<size_t>::max(), out, followLink) == 0;
}

} // namespace velquin
