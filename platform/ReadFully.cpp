// Reading a span of a file whole.
#include "platform/ReadFully.h"

#include <cerrno>
#include <unistd.h>

namespace velquin
{

size_t ReadFully(int fd, void* out, size_t size, uint64_t offset, int* error)
{
    char* bytes = static_cast<char*>(out);
    size_t got = 0;
    int failure = 0;
    while (got < size)
    {
        // Each pass asks only for the rest, at the offset moved past it: after 3 of 8 bytes, 5
        // more at offset + 3.
        const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure = errno;
        // A return of 0 is the end of the file, so failure stays 0 there.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (error)
        *error = failure;
    return got;
}

} // namespace velquin
