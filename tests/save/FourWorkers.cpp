// Every saver test runs its saves on four workers, whatever the machine's cores, so that each of them
// also checks that the workers count, stop, split and name as one thread does. VELQUIN_SAVE_THREADS set
// from outside wins (1: every save on one thread, as scripts/output-digest may want to compare).
#include <cstdlib>

namespace
{

[[maybe_unused]] const bool kFourWorkers = ::setenv("VELQUIN_SAVE_THREADS", "4", 0) == 0;

} // namespace
