// Counts the processors this process may run on: its affinity mask, not the machine's total, so a save
// pinned to some cores starts as many workers as it has cores.
#include "platform/UsableCpus.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace velquin
{

unsigned UsableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return unsigned(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace velquin
