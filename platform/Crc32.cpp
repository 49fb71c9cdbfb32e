// The CRC-32 through zlib, whose braided loop runs at about twice the speed of a slicing-by-8 table loop.
#include "platform/Crc32.h"

#include <zlib.h>

namespace velquin
{

uint32_t Crc32Continue(uint32_t crc, std::span<const uint8_t> data)
{
    // zlib's CRC-32 is this one with the start value and the result inverted.
    // (Given no buffer, zlib answers its start value instead: nothing to add keeps crc.)
    if (data.empty())
        return crc;
    return ~static_cast<uint32_t>(crc32_z(~crc, data.data(), data.size()));
}

} // namespace velquin
