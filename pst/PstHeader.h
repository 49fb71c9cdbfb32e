// The 564-byte header at the start of a Unicode PST file, field by field, and its encoding and decoding.
#pragma once

#include "pst/PstNdbRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace velquin
{

// HEADER of the Unicode (64-bit) format, [MS-PST] 2.2.2.6, in on-disk order; every integer little-endian.
// The magic, the two CRCs and the sentinel are not fields: Encode() writes them, HasMagic() and
// ChecksumsMatch() check them.
struct PstHeader
{
    static constexpr size_t kSize = 564;

    // 0x000  dwMagic "!BDN" (4), written by Encode().
    // 0x004  dwCRCPartial (4): CRC of the 471 bytes from wMagicClient, computed by Encode().
    uint16_t magicClient = 0x4D53;           // 0x008 wMagicClient (2): "SM", a message store
    uint16_t version = 23;                   // 0x00A wVer (2): 23 and above is the Unicode format
    uint16_t clientVersion = 19;             // 0x00C wVerClient (2): the client file format version
    uint8_t platformCreate = 0x01;           // 0x00E bPlatformCreate (1): must be 0x01
    uint8_t platformAccess = 0x01;           // 0x00F bPlatformAccess (1): must be 0x01
    uint32_t reserved1 = 0;                  // 0x010 dwReserved1 (4): readers ignore it; we write 0
    uint32_t reserved2 = 0;                  // 0x014 dwReserved2 (4): readers ignore it; we write 0
    uint64_t unusedBid = 0;                  // 0x018 bidUnused (8): unused padding; we write 0
    uint64_t nextPageBid = 0;                // 0x020 bidNextP (8): the next free page BID
    uint32_t unique = 1;                     // 0x028 dwUnique (4): bumped by clients on every header change
    std::array<uint32_t, 32> nextNidIndex{}; // 0x02C rgnid (4 each): the next free NID index per NID type
    uint64_t unused = 0;                     // 0x0AC qwUnused (8): unused space; we write 0

    // 0x0B4 ROOT (72 bytes).
    uint32_t rootReserved = 0;     // 0x0B4 dwReserved (4): we write 0
    uint64_t fileEof = 0;          // 0x0B8 ibFileEof (8): the file's size
    uint64_t lastAMap = 0;         // 0x0C0 ibAMapLast (8): offset of the last AMap page
    uint64_t amapFree = 0;         // 0x0C8 cbAMapFree (8): free bytes in all AMaps
    uint64_t pmapFree = 0;         // 0x0D0 cbPMapFree (8): free bytes in all PMaps; 0, PMaps are not used
    PstBlockRef nodeBTree;         // 0x0D8 BREFNBT (16): root page of the node B-tree
    PstBlockRef blockBTree;        // 0x0E8 BREFBBT (16): root page of the block B-tree
    uint8_t amapValid = 0x02;      // 0x0F8 fAMapValid (1): VALID_AMAP2, the maps can be trusted
    uint8_t rootReservedByte = 0;  // 0x0F9 bReserved (1): we write 0
    uint16_t rootReservedWord = 0; // 0x0FA wReserved (2): we write 0

    uint32_t align = 0;                     // 0x0FC dwAlign (4): padding; we write 0
    std::array<uint8_t, 128> freeMap{};     // 0x100 rgbFM (128): longest free run of each of the first AMaps
    std::array<uint8_t, 128> freePageMap{}; // 0x180 rgbFP (128): one bit per PMap
    // 0x200  bSentinel (1): 0x80, written by Encode().
    uint8_t cryptMethod = 0x00;      // 0x201 bCryptMethod (1): 0 none, 1 NDB_CRYPT_PERMUTE
    uint16_t reservedAfterCrypt = 0; // 0x202 rgbReserved (2): we write 0
    uint64_t nextBid = 0;            // 0x204 bidNextB (8): the next free block BID
    // 0x20C  dwCRCFull (4): CRC of the 516 bytes from wMagicClient, computed by Encode().
    std::array<uint8_t, 3> reservedAfterCrc{}; // 0x210 rgbReserved2 (3): we write 0
    uint8_t reservedByte = 0;                  // 0x213 bReserved (1): we write 0
    std::array<uint8_t, 32> reservedTail{};    // 0x214 rgbReserved3 (32): we write 0

    // The header's bytes, CRCs included.
    std::array<uint8_t, kSize> Encode() const;
    // The fields of bytes, taken as they stand: whether they make a valid header is for the checks below
    // and the caller's (the version, the crypt method).
    static PstHeader Decode(const std::array<uint8_t, kSize>& bytes);
    // Whether bytes start with the magic "!BDN".
    static bool HasMagic(const std::array<uint8_t, kSize>& bytes);
    // dwCRCPartial and dwCRCFull as bytes store them and as computed from the bytes they cover.
    struct Checksums
    {
        uint32_t storedPartial = 0;
        uint32_t computedPartial = 0;
        uint32_t storedFull = 0;
        uint32_t computedFull = 0;

        bool Match() const { return storedPartial == computedPartial && storedFull == computedFull; }
    };
    static Checksums ReadChecksums(const std::array<uint8_t, kSize>& bytes);
    // Whether both CRCs match the bytes they cover.
    static bool ChecksumsMatch(const std::array<uint8_t, kSize>& bytes)
    {
        return ReadChecksums(bytes).Match();
    }
};

} // namespace velquin
