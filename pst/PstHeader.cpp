// Encoding and decoding of the Unicode PST header.
#include "pst/PstHeader.h"

#include "pst/PstFormat.h"

#include <cassert>
#include <cstring>

namespace velquin
{
namespace
{

constexpr size_t kCrcStart = 0x08;
constexpr size_t kPartialCrcBytes = 471;
constexpr size_t kFullCrcBytes = 516;
constexpr size_t kSentinelOffset = 0x200;

// Every field in its on-disk order: the one place the layout is written down. Header is PstHeader when
// reading and const PstHeader when writing.
template <typename Header, typename Io>
void WalkFields(Header& h, Io& io)
{
    io.Skip(4); // dwMagic
    io.Skip(4); // dwCRCPartial
    io.Field(h.magicClient);
    io.Field(h.version);
    io.Field(h.clientVersion);
    io.Field(h.platformCreate);
    io.Field(h.platformAccess);
    io.Field(h.reserved1);
    io.Field(h.reserved2);
    io.Field(h.unusedBid);
    io.Field(h.nextPageBid);
    io.Field(h.unique);
    io.Field(h.nextNidIndex);
    io.Field(h.unused);
    io.Field(h.rootReserved);
    io.Field(h.fileEof);
    io.Field(h.lastAMap);
    io.Field(h.amapFree);
    io.Field(h.pmapFree);
    io.Field(h.nodeBTree.bid);
    io.Field(h.nodeBTree.ib);
    io.Field(h.blockBTree.bid);
    io.Field(h.blockBTree.ib);
    io.Field(h.amapValid);
    io.Field(h.rootReservedByte);
    io.Field(h.rootReservedWord);
    io.Field(h.align);
    io.Field(h.freeMap);
    io.Field(h.freePageMap);
    io.Skip(1); // bSentinel
    io.Field(h.cryptMethod);
    io.Field(h.reservedAfterCrypt);
    io.Field(h.nextBid);
    assert(io.Offset() == kCrcStart + kFullCrcBytes);
    io.Skip(4); // dwCRCFull
    io.Field(h.reservedAfterCrc);
    io.Field(h.reservedByte);
    io.Field(h.reservedTail);
    assert(io.Offset() == PstHeader::kSize);
}

} // namespace

std::array<uint8_t, PstHeader::kSize> PstHeader::Encode() const
{
    std::array<uint8_t, kSize> h{};
    pst::FieldWriter out(h.data());
    WalkFields(*this, out);
    std::memcpy(h.data(), "!BDN", 4);
    h[kSentinelOffset] = 0x80;

    // Both CRCs start after themselves, at wMagicClient; dwCRCFull sits right after the bytes it covers.
    Put32(h.data() + 4, pst::ComputeCrc(0, {h.data() + kCrcStart, kPartialCrcBytes}));
    Put32(h.data() + kCrcStart + kFullCrcBytes, pst::ComputeCrc(0, {h.data() + kCrcStart, kFullCrcBytes}));
    return h;
}

PstHeader PstHeader::Decode(const std::array<uint8_t, kSize>& bytes)
{
    PstHeader h;
    pst::FieldReader in(bytes.data());
    WalkFields(h, in);
    return h;
}

bool PstHeader::HasMagic(const std::array<uint8_t, kSize>& bytes)
{
    return std::memcmp(bytes.data(), "!BDN", 4) == 0;
}

PstHeader::Checksums PstHeader::ReadChecksums(const std::array<uint8_t, kSize>& bytes)
{
    Checksums c;
    c.storedPartial = Get32(bytes.data() + 4);
    c.computedPartial = pst::ComputeCrc(0, {bytes.data() + kCrcStart, kPartialCrcBytes});
    c.storedFull = Get32(bytes.data() + kCrcStart + kFullCrcBytes);
    c.computedFull = pst::ComputeCrc(0, {bytes.data() + kCrcStart, kFullCrcBytes});
    return c;
}

} // namespace velquin
