// Reading a span of a file whole: one loop over pread for every reader of mailboxes and PST files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquin
{

// Reads size bytes at offset of fd into out, going on after short reads and interrupted calls, and
// returns how many it read: size, or fewer where the file ended or a read failed. error (when given)
// is set to the errno of the failed read, or 0 where the read stopped only at the end of the file.
size_t ReadFully(int fd, void* out, size_t size, uint64_t offset, int* error = nullptr);

} // namespace velquin
