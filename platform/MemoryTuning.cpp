// Allocator settings for the long conversions.
#include "platform/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>

namespace velquin
{

void TuneAllocatorForMailWork()
{
#if defined(__GLIBC__)
    // Setting either value ends the library's own adjustment of both, so both are set.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBufferBytes));
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void AdviseLargeBuffer(const void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ReserveMailBuffer(std::string& buffer, size_t bytes)
{
    if (bytes < kLargeMailBytes || buffer.capacity() >= bytes)
        return;
    buffer.reserve(std::max(bytes, kMappedBufferBytes)); // pages never written take no memory
    AdviseLargeBuffer(buffer.data(), buffer.capacity());
}

} // namespace velquin
