// Allocator settings for the long conversions.
#pragma once

#include <cstddef>
#include <string>

namespace velquin
{

// Buffers from this size on are mapped on their own once TuneAllocatorForMailWork has run, and their pages
// go back to the system when they are freed.
inline constexpr size_t kMappedBufferBytes = size_t(32) << 20;

// A save builds and frees several buffers of a mail's size for every mail, on several threads at once.
// By default the C library gives freed memory back to the system as soon as a little of it collects at
// the top of the heap and serves buffers past 128 KiB by mapping fresh pages, so every mail paid for
// page faults on memory it had just freed. This keeps up to 64 MiB of freed memory per heap for reuse
// and maps only buffers of kMappedBufferBytes or more. Call once, early.
void TuneAllocatorForMailWork();

// The size from which a mail's own bytes are read into a buffer of their own (ReserveMailBuffer).
inline constexpr size_t kLargeMailBytes = size_t(8) << 20;

// Makes room in buffer for a mail of `bytes` about to be read into it. A mail of kLargeMailBytes or more
// gets a mapping of its own, backed by large pages where the system gives them: the thread that reads
// mails is not the one that imports and frees them, and freed into the reading thread's heap, a big mail
// would stay there beside all that its import builds on the other thread (the heap keeps what it may
// reuse); mapped, its pages go back when it is freed, and large pages keep reading it as quick as
// reusing the heap. Smaller mails reuse the heap as before.
void ReserveMailBuffer(std::string& buffer, size_t bytes);

// A buffer of many MiB about to be filled front to back (a whole file read into memory): asks the system
// to back it with large pages, where it can, so filling it costs a fault per 2 MiB instead of per 4 KiB.
// Only a hint; nothing changes where the system does not take it.
void AdviseLargeBuffer(const void* data, size_t bytes);

} // namespace velquin
