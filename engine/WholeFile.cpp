// Whole-file reading.
#include "engine/WholeFile.h"

#include "platform/FileWrite.h"

#include <cerrno>
#include <cstring>

namespace velquin
{

std::string WholeFileRead::Reason() const
{
    if (nErrno == 0)
        return std::string();
    if (nErrno == EINVAL)
        return "not a regular file";
    return std::strerror(nErrno);
}

WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::string& out, bool followLink,
                            size_t maxBytes)
{
    // The one careful reader refuses a pipe or a device planted among the message files instead of
    // waiting on it, and a file past the cap instead of reading without bound.
    return {ReadSmallFile(file, maxBytes, out, followLink)};
}

} // namespace velquin
