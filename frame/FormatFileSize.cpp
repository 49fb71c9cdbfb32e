// Size formatting.
#include "frame/FormatFileSize.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velquin
{

std::string FormatFileSize(int64_t bytes)
{
    const float value = static_cast<float>(bytes);
    char buffer[64];
    if (bytes / 1073741824 != 0)
        std::snprintf(buffer, sizeof buffer, "%.2f GB", std::ldexp(value, -30));
    else if (bytes / 1048576 != 0)
        std::snprintf(buffer, sizeof buffer, "%.2f MB", std::ldexp(value, -20));
    else if (bytes / 1024 != 0)
        std::snprintf(buffer, sizeof buffer, "%.2f KB", std::ldexp(value, -10));
    else
        std::snprintf(buffer, sizeof buffer, "%.2f bytes", value);
    return buffer;
}

std::string FormatSizeText(uint64_t bytes)
{
    struct Unit
    {
        uint64_t size;
        const char* suffix;
    };
    static constexpr Unit kUnits[] = {{1073741824, " GB"}, {1048576, " MB"}, {1024, " KB"}};
    for (const Unit& unit : kUnits)
    {
        if (bytes < unit.size)
            continue;
        // Six decimals first, then everything after the second one dropped: the figure is cut, not
        // rounded, so a file just under a unit never reads as a whole one. to_chars ignores the C
        // library's locale, so a user's decimal comma never reaches the text.
        char buffer[64];
        const double value = static_cast<double>(bytes) / static_cast<double>(unit.size);
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        std::string text(buffer, result.ptr);
        const size_t point = text.find('.');
        if (point != std::string::npos && text.size() > point + 3)
            text.resize(point + 3);
        return text + unit.suffix;
    }
    return std::to_string(bytes) + " bytes";
}

} // namespace velquin
