// The peak of this process's resident memory, for tests that bound what a save holds at once.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace velquin::test
{

// The peak of this process's resident memory so far (VmHWM), in bytes; 0 where the system does not say.
inline size_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return size_t(std::stoull(line.substr(6))) << 10;
    return 0;
}

} // namespace velquin::test
