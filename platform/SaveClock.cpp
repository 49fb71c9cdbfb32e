// The save's clock and unique ids, fixed by SOURCE_DATE_EPOCH for reproducible output.
#include "platform/SaveClock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace velquin
{

std::optional<std::time_t> FixedSaveTime()
{
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    // A value that is not a plain number is ignored, as the convention asks, rather than taken as 0.
    if (errno != 0 || *end != '\0' || seconds < 0)
        return std::nullopt;
    return std::time_t(seconds);
}

std::time_t SaveClockNow()
{
    if (const auto fixed = FixedSaveTime())
        return *fixed;
    return std::time(nullptr);
}

void FillUniqueId(unsigned char* out, size_t size, std::string_view salt)
{
    if (const auto fixed = FixedSaveTime())
    {
        // FNV-1a over the time and the salt, stretched by re-hashing with a counter: an id, not a secret.
        uint64_t state = 1469598103934665603ULL;
        auto mix = [&state](unsigned char byte) { state = (state ^ byte) * 1099511628211ULL; };
        for (size_t i = 0; i < sizeof *fixed; ++i)
            mix(static_cast<unsigned char>(uint64_t(*fixed) >> (8 * i)));
        for (char c : salt)
            mix(static_cast<unsigned char>(c));
        for (size_t i = 0; i < size; ++i)
        {
            mix(static_cast<unsigned char>(i));
            out[i] = static_cast<unsigned char>(state >> 32);
        }
        return;
    }
    std::random_device rd;
    for (size_t i = 0; i < size; i += 4)
    {
        const uint32_t r = rd();
        std::memcpy(out + i, &r, size - i < 4 ? size - i : 4);
    }
}

} // namespace velquin
