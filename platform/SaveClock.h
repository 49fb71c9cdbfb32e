// The moment a save stamps on what it writes (creation times of items, the dated output folder) and the
// seed of a new store's unique id. Normally the wall clock and the system's random source; when
// SOURCE_DATE_EPOCH is set (the reproducible-builds convention: seconds since 1970 UTC), that moment and
// a seed derived from it, so that two saves of the same input give byte-identical files - which is how a
// change that must not alter any output is checked.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace velquin
{

// SOURCE_DATE_EPOCH when it is set to a whole number of seconds; none otherwise.
std::optional<std::time_t> FixedSaveTime();

// The current time in seconds since 1970 UTC, or the fixed time.
std::time_t SaveClockNow();

// Fills size bytes with a fresh unique id: random, or with a fixed time a hash of that time and salt
// (a store's file name), so that two parts of one split save still differ.
void FillUniqueId(unsigned char* out, size_t size, std::string_view salt);

} // namespace velquin
