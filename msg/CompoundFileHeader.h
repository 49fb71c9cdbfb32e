// The 512-byte header at the start of a compound file (the container of .msg files), field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velquin
{

// Compound file header, [MS-CFB] 2.2, in on-disk order; every integer little-endian. A version 4 file pads
// the header with zeros to its 4096-byte first sector; the caller's buffer holds that padding.
struct CompoundFileHeader
{
    static constexpr size_t kSize = 512;
    static constexpr size_t kDifatEntries = 109;

    // 0x00  signature (8): D0 CF 11 E0 A1 B1 1A E1, written by EncodeTo().
    std::array<uint8_t, 16> classId{};           // 0x08 header CLSID (16): must be all zeros
    uint16_t minorVersion = 0x003E;              // 0x18 minor version (2): 0x3E for both major versions
    uint16_t majorVersion = 3;                   // 0x1A major version (2): 3 (512-byte sectors) or 4 (4096)
    uint16_t byteOrder = 0xFFFE;                 // 0x1C byte order mark (2): 0xFFFE, little-endian
    uint16_t sectorShift = 9;                    // 0x1E sector shift (2): 9 or 12
    uint16_t miniSectorShift = 6;                // 0x20 mini sector shift (2): 64-byte mini sectors
    std::array<uint8_t, 6> reserved{};           // 0x22 reserved (6): must be zero
    uint32_t directorySectors = 0;               // 0x28 number of directory sectors (4): zero in version 3
    uint32_t fatSectors = 0;                     // 0x2C number of FAT sectors (4)
    uint32_t firstDirectorySector = 0;           // 0x30 first directory sector (4)
    uint32_t transactionSignature = 0;           // 0x34 transaction signature (4): 0, no transactions
    uint32_t miniStreamCutoff = 4096;            // 0x38 mini stream cutoff (4): must be 4096
    uint32_t firstMiniFatSector = 0;             // 0x3C first mini FAT sector (4): ENDOFCHAIN if none
    uint32_t miniFatSectors = 0;                 // 0x40 number of mini FAT sectors (4)
    uint32_t firstDifatSector = 0;               // 0x44 first DIFAT sector (4): ENDOFCHAIN if none
    uint32_t difatSectors = 0;                   // 0x48 number of DIFAT sectors (4)
    std::array<uint32_t, kDifatEntries> difat{}; // 0x4C DIFAT (4 each): the first FAT sectors, FREESECT after

    // Writes the kSize bytes of the header at out.
    void EncodeTo(char* out) const;
};

} // namespace velquin
