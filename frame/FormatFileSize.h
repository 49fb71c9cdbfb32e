// Sizes as the user reads them.
#pragma once

#include <cstdint>
#include <string>

namespace velquin
{

// "%.2f GB", "%.2f MB", "%.2f KB" or "%.2f bytes": the largest unit of which the count holds at least
// one whole (1,048,575 gives "1024.00 KB"). The count is taken as a single-precision number first, as
// the sizes have always been shown.
std::string FormatFileSize(int64_t bytes);

// The size of a mailbox file as every list and the log show it: "N bytes" below 1024, else the value
// in " KB", " MB" or " GB" cut (not rounded) after its second decimal, as in "4.88 KB" for 5000 bytes
// and "1.50 GB". The decimal point is always '.', whatever the user's locale.
std::string FormatSizeText(uint64_t bytes);

} // namespace velquin
