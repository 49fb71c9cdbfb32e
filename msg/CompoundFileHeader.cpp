// Encoding of the compound file header.
#include "msg/CompoundFileHeader.h"

#include "platform/LittleEndianCursor.h"

#include <cassert>

namespace velquin
{

// Writes every header field in on-disk order, each integer little-endian, into p, which must hold
// kSize bytes; FinishTo encodes it into a zeroed sector-sized buffer.
void CompoundFileHeader::EncodeTo(char* p) const
{
    LittleEndianCursor<char> out(p);
    // The fixed signature that opens every compound file.
    out.PutBytes(std::array<uint8_t, 8>{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
    out.PutBytes(classId);
    out.Put16(minorVersion);
    out.Put16(majorVersion);
    out.Put16(byteOrder);
    out.Put16(sectorShift);
    out.Put16(miniSectorShift);
    out.PutBytes(reserved);
    out.Put32(directorySectors);
    out.Put32(fatSectors);
    out.Put32(firstDirectorySector);
    out.Put32(transactionSignature);
    out.Put32(miniStreamCutoff);
    out.Put32(firstMiniFatSector);
    out.Put32(miniFatSectors);
    out.Put32(firstDifatSector);
    out.Put32(difatSectors);
    out.Put32s(difat);
    // Checks that the fields written add up to exactly kSize; a field resized without updating
    // kSize trips this in debug builds.
    assert(out.Offset() == kSize);
}

} // namespace velquin
