// Allocator settings for the long conversions.
#pragma once

#include <cstddef>

namespace velquin
{

// A save builds and frees several buffers of a mail's size for every mail, on several threads at once.
// By default the C library gives freed memory back to the system as soon as a little of it collects at
// the top of the heap and serves buffers past 128 KiB by mapping fresh pages, so every mail paid for
// page faults on memory it had just freed. This keeps up to 64 MiB of freed memory per heap for reuse
// and maps only buffers of 32 MiB or more. Call once, early.
void TuneAllocatorForMailWork();

// A buffer of many MiB about to be filled front to back (a whole file read into memory): asks the system
// to back it with large pages, where it can, so filling it costs a fault per 2 MiB instead of per 4 KiB.
// Only a hint; nothing changes where the system does not take it.
void AdviseLargeBuffer(const void* data, size_t bytes);

} // namespace velquin
