// The streams of a named-property map, as both the PST ([MS-PST] 2.4.7) and the MSG ([MS-OXMSG] 2.2.3)
// files store them: the GUID stream, the NAMEID entry stream, the string stream and the hash buckets.
// The two formats differ only in the hash of a string name and the number of buckets, which the caller
// passes in as its policy.
#pragma once

#include "mapi/MapiMessage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velquin
{

// How a format finds a name again: the hash of a string name's UTF-16LE bytes, and how many buckets
// the hashes are spread over.
struct NameHashPolicy
{
    uint32_t (*hashString)(std::span<const uint8_t> utf16le) = nullptr;
    uint32_t bucketCount = 0;
};

struct NamedPropertyStreams
{
    std::vector<uint8_t> guids;   // 16 bytes per property set other than PS_MAPI and PS_PUBLIC_STRINGS
    std::vector<uint8_t> entries; // one 8-byte NAMEID per name, in id order
    std::vector<uint8_t> strings; // per string name: its byte length, its UTF-16LE bytes, padded to 4
    // bucketCount buckets, each the NAMEIDs that hash to it (a string's dwPropertyID replaced by its
    // hash); many stay empty.
    std::vector<std::vector<uint8_t>> buckets;
};

// The streams of the names nameAt(0) .. nameAt(count - 1); a null name (a gap in a map read from a file)
// keeps its index free and is not written. Index i has the property id 0x8000 + i.
NamedPropertyStreams BuildNamedPropertyStreams(size_t count,
                                               const std::function<const MapiNamedProperty*(size_t)>& nameAt,
                                               const NameHashPolicy& policy);

} // namespace velquin
