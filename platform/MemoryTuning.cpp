// Allocator settings for the long conversions.
#include "platform/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velquin
{

void TuneAllocatorForMailWork()
{
#if defined(__GLIBC__)
    // Setting either value ends the library's own adjustment of both, so both are set.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace velquin
