// Whole-file reading.
#include "engine/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velquin
{

bool ReadWholeFile(const std::filesystem::path& file, std::string& out)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ::close(fd);
            return got == 0;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace velquin
