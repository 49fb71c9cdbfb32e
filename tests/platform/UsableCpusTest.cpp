// The processor count follows the affinity mask (taskset, a container's cpuset), not the machine's.
#include "platform/UsableCpus.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace velquin
{
namespace
{

TEST(UsableCpus, FollowsTheAffinityMask)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(UsableCpuCount(), unsigned(CPU_COUNT(&all)));

    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(UsableCpuCount(), 1u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
}

} // namespace
} // namespace velquin
