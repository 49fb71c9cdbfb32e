// Encoding of the Unicode PST header.
#include "pst/PstHeader.h"

#include "platform/LittleEndianCursor.h"
#include "pst/PstFormat.h"

#include <cassert>

namespace velquin
{

std::array<uint8_t, PstHeader::kSize> PstHeader::Encode() const
{
    constexpr size_t kCrcStart = 0x08;
    constexpr size_t kPartialCrcBytes = 471;
    constexpr size_t kFullCrcBytes = 516;

    std::array<uint8_t, kSize> h{};
    LittleEndianCursor<uint8_t> out(h.data());
    out.PutBytes(std::array<uint8_t, 4>{'!', 'B', 'D', 'N'});
    out.Put32(0); // dwCRCPartial, below
    out.Put16(magicClient);
    out.Put16(version);
    out.Put16(clientVersion);
    out.Put8(platformCreate);
    out.Put8(platformAccess);
    out.Put32(reserved1);
    out.Put32(reserved2);
    out.Put64(unusedBid);
    out.Put64(nextPageBid);
    out.Put32(unique);
    out.Put32s(nextNidIndex);
    out.Put64(unused);
    out.Put32(rootReserved);
    out.Put64(fileEof);
    out.Put64(lastAMap);
    out.Put64(amapFree);
    out.Put64(pmapFree);
    out.Put64(nodeBTree.bid);
    out.Put64(nodeBTree.ib);
    out.Put64(blockBTree.bid);
    out.Put64(blockBTree.ib);
    out.Put8(amapValid);
    out.Put8(rootReservedByte);
    out.Put16(rootReservedWord);
    out.Put32(align);
    out.PutBytes(freeMap);
    out.PutBytes(freePageMap);
    out.Put8(0x80); // bSentinel
    out.Put8(cryptMethod);
    out.Put16(reservedAfterCrypt);
    out.Put64(nextBid);
    assert(out.Offset() == kCrcStart + kFullCrcBytes);
    out.Put32(0); // dwCRCFull, below
    out.PutBytes(reservedAfterCrc);
    out.Put8(reservedByte);
    out.PutBytes(reservedTail);
    assert(out.Offset() == kSize);

    // Both CRCs start after themselves, at wMagicClient; dwCRCFull sits right after the bytes it covers.
    Put32(h.data() + 4, pst::ComputeCrc(0, {h.data() + kCrcStart, kPartialCrcBytes}));
    Put32(h.data() + kCrcStart + kFullCrcBytes, pst::ComputeCrc(0, {h.data() + kCrcStart, kFullCrcBytes}));
    return h;
}

} // namespace velquin
