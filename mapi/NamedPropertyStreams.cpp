// The streams of a named-property map, shared by the PST and MSG writers.
#include "mapi/NamedPropertyStreams.h"

#include "platform/LittleEndian.h"
#include "platform/TextConv.h"

#include <map>

namespace velquin
{

NamedPropertyStreams BuildNamedPropertyStreams(size_t count,
                                               const std::function<const MapiNamedProperty*(size_t)>& nameAt,
                                               const NameHashPolicy& policy)
{
    // wGuid values 1 and 2 stand for PS_MAPI and PS_PUBLIC_STRINGS without a GUID stream entry.
    static const MapiGuid kPsMapi = *MapiGuid::Parse(PS_MAPI);
    // Both sets are parsed once, on the first call. The dereference relies on the constant text
    // parsing as a GUID.
    static const MapiGuid kPsPublicStrings = *MapiGuid::Parse(PS_PUBLIC_STRINGS);
    NamedPropertyStreams out;
    // Buckets are created up front so the modulo below always lands on an existing one.
    // bucketCount must not be zero.
    out.buckets.resize(policy.bucketCount);
    std::map<MapiGuid, uint16_t> guidIndex;
    for (size_t i = 0; i < count; ++i)
    {
        const MapiNamedProperty* n = nameAt(i);
        // A null name writes nothing, but i still advances, so each later name keeps wPropIdx
        // equal to its index.
        if (!n)
            continue;
        uint16_t wGuid;
        if (n->propertySet == kPsMapi)
            wGuid = 1;
        else if (n->propertySet == kPsPublicStrings)
            wGuid = 2;
        else
        {
            // Other sets get indices from 3 upward, in first-seen order. For example, the first
            // two distinct sets get 3 and 4, and a repeat of either reuses its index without
            // appending GUID bytes again.
            auto [it, added] = guidIndex.emplace(n->propertySet, static_cast<uint16_t>(3 + guidIndex.size()));
            if (added)
                out.guids.insert(out.guids.end(), n->propertySet.bytes.begin(), n->propertySet.bytes.end());
            wGuid = it->second;
        }
        // NAMEID: dwPropertyID (the LID, or the name's offset in the string stream), then
        // (wGuid << 1 | N) and wPropIdx.
        uint32_t propertyId = n->lid;
        uint32_t hashKey = n->lid;
        if (n->isString)
        {
            std::vector<uint8_t> name;
            AppendUtf16Le(name, n->name);
            // A string name's id is its byte offset in the string stream, read before anything for
            // this name is appended.
            propertyId = static_cast<uint32_t>(out.strings.size());
            hashKey = policy.hashString(name);
            Append32(out.strings, static_cast<uint32_t>(name.size()));
            out.strings.insert(out.strings.end(), name.begin(), name.end());
            // Padding makes each string entry start at a multiple of 4. For example, a 5-character
            // name takes 4 + 10 = 14 bytes and is padded to 16.
            while (out.strings.size() % 4)
                out.strings.push_back(0);
        }
        // For example, wGuid 3 with a string name gives (3 << 1) | 1 = 7.
        const uint16_t guidAndKind = static_cast<uint16_t>((wGuid << 1) | (n->isString ? 1 : 0));
        Append32(out.entries, propertyId);
        Append16(out.entries, guidAndKind);
        Append16(out.entries, static_cast<uint16_t>(i));
        // A bucket entry carries the hash in place of dwPropertyID. The bucket index comes from
        // the hash XORed with guidAndKind.
        std::vector<uint8_t>& bucket = out.buckets[(hashKey ^ guidAndKind) % policy.bucketCount];
        Append32(bucket, hashKey);
        Append16(bucket, guidAndKind);
        Append16(bucket, static_cast<uint16_t>(i));
    }
    return out;
}

} // namespace velquin
