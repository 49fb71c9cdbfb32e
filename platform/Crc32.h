// The CRC-32 of Ethernet and zip (reflected polynomial 0xEDB88320), which several file formats use.
#pragma once

#include <cstdint>
#include <span>

namespace velquin
{

// The register form: the CRC of data continued from crc, with nothing inverted at either end. The PST
// format uses it so (started at 0), and so does a distribution list's member checksum.
uint32_t Crc32Continue(uint32_t crc, std::span<const uint8_t> data);

// The standard form (zip, PNG, .msg name hashes): started at all ones and inverted at the end.
inline uint32_t Crc32(std::span<const uint8_t> data)
{
    return ~Crc32Continue(0xFFFFFFFFu, data);
}

} // namespace velquin
