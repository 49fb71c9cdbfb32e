// The worker count of a save from the environment, the setting and the machine.
#include "output/SaveThreads.h"

#include "platform/CRegistry.h"
#include "platform/UsableCpus.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace velquin
{

namespace
{

constexpr const char* kSaveThreadsValue = "SaveThreads";

// A whole number from 1; 0 for anything else (unset, empty, a sign, text after the digits).
unsigned PositiveNumber(const char* text)
{
    unsigned value = 0;
    if (!text || !*text)
        return 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end ? value : 0;
}

} // namespace

unsigned SaveThreadCount(const OutputChoices& output)
{
    unsigned threads = PositiveNumber(std::getenv("VELQUIN_SAVE_THREADS"));
    if (threads == 0)
        threads = output.m_nSaveThreads;
    if (threads == 0)
        threads = UsableCpuCount();
    return std::clamp(threads, 1u, kMaxSaveThreads);
}

unsigned ReadSaveThreadsSetting()
{
    CRegistry key;
    uint32_t value = 0;
    if (!key.Open(RegRoot::CurrentUser, kProductKey, RegAccess::Read) ||
        !key.ReadDword(kSaveThreadsValue, value))
        return 0;
    return std::min<uint32_t>(value, kMaxSaveThreads);
}

} // namespace velquin
