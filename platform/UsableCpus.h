// How many processors this process may run on.
#pragma once

namespace velquin
{

// The processors the process is allowed to run on (its affinity mask: taskset, a container's cpuset),
// which can be fewer than the machine has; at least 1. Threads beyond it only take turns.
unsigned UsableCpuCount();

} // namespace velquin
