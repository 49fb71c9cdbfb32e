// The size rule of the PST split: a PST goes on while its file is not larger than the limit, a setting
// that defaults to 45 GiB (the limit of current Outlook versions; there is no Outlook here to ask).
#pragma once

#include "state/ConversionState.h"

#include <cstdint>
#include <filesystem>

namespace velquin
{

inline constexpr uint64_t kDefaultPstSizeLimit = 0xB40000000ull; // 48,318,382,080 bytes

// The settings value (under the program's key) holding the limit in bytes, as decimal text since it
// does not fit a double word.
inline constexpr const char* kPstSizeLimitValue = "PstSizeLimit";

// The limit from the settings; the default when the value is missing, unreadable or 0.
uint64_t GetPstSizeLimit();
// Writes the limit into the settings; false when they cannot be written.
bool SetPstSizeLimit(uint64_t bytes);

// True while the PST at path (or, when larger, the size the open store reports) is not above the limit.
// A Microsoft 365 save never splits. A file whose size cannot be read counts as 0 bytes.
bool IsPstBelowSizeLimit(const ConversionState& state, const std::filesystem::path& path,
                         uint64_t storeSize = 0);

} // namespace velquin
