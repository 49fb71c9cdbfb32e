// On-disk constants and small helpers of the Unicode PST format shared by the PST writer's layers.
#pragma once

#include "platform/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// A PST write that cannot go on (disk full, value out of range). The message names the file and the item.
class PstWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace pst
{

// Sizes of the Unicode (64-bit) format, [MS-PST] 2.2.2.
inline constexpr uint64_t kPageSize = 512;
inline constexpr uint64_t kBlockAlign = 64;
inline constexpr size_t kMaxBlockData = 8176; // 8192 minus the 16-byte BLOCKTRAILER
inline constexpr size_t kBlockTrailerSize = 16;
inline constexpr size_t kMaxHeapAlloc = 3580; // larger LTP values live in subnodes
inline constexpr uint64_t kFirstAMap = 0x4400;
inline constexpr uint64_t kDListPage = 0x4200;
inline constexpr uint64_t kAMapInterval = 496 * 8 * 64;      // bytes mapped by one AMap
inline constexpr uint64_t kPMapInterval = kAMapInterval * 8; // one PMap every 8 AMaps
inline constexpr uint64_t kFirstFMapAMap = 128;              // the header's rgbFM covers AMaps 0..127
inline constexpr uint64_t kFMapAMapStride = 496;             // one FMap byte per AMap
inline constexpr uint64_t kFirstFPMapAMap = 128 * 8 * 8;     // rgbFP bits cover the first 1024 PMaps
inline constexpr uint64_t kFPMapAMapStride = 496 * 8 * 8;    // one FPMap bit per PMap

// Page types of the PAGETRAILER.
inline constexpr uint8_t kPageBBT = 0x80;
inline constexpr uint8_t kPageNBT = 0x81;
inline constexpr uint8_t kPageFMap = 0x82;
inline constexpr uint8_t kPagePMap = 0x83;
inline constexpr uint8_t kPageAMap = 0x84;
inline constexpr uint8_t kPageFPMap = 0x85;
inline constexpr uint8_t kPageDList = 0x86;

// NID types (low 5 bits of a NID), [MS-PST] 2.2.2.1.
inline constexpr uint32_t kNidTypeHid = 0x00;
inline constexpr uint32_t kNidTypeInternal = 0x01;
inline constexpr uint32_t kNidTypeNormalFolder = 0x02;
inline constexpr uint32_t kNidTypeSearchFolder = 0x03;
inline constexpr uint32_t kNidTypeNormalMessage = 0x04;
inline constexpr uint32_t kNidTypeAttachment = 0x05;
inline constexpr uint32_t kNidTypeHierarchyTable = 0x0D;
inline constexpr uint32_t kNidTypeContentsTable = 0x0E;
inline constexpr uint32_t kNidTypeAssocContentsTable = 0x0F;
inline constexpr uint32_t kNidTypeSearchUpdateQueue = 0x06;
inline constexpr uint32_t kNidTypeSearchCriteria = 0x07;
inline constexpr uint32_t kNidTypeSearchContentsTable = 0x10;
inline constexpr uint32_t kNidTypeLtp = 0x1F;

// Fixed NIDs of the messaging layer, [MS-PST] 2.4.1.
inline constexpr uint32_t kNidMessageStore = 0x21;
inline constexpr uint32_t kNidNameToIdMap = 0x61;
inline constexpr uint32_t kNidRootFolder = 0x122;
inline constexpr uint32_t kNidSearchManagementQueue = 0x1E1;
inline constexpr uint32_t kNidSearchActivityList = 0x201;
inline constexpr uint32_t kNidSearchDomainObject = 0x261;
inline constexpr uint32_t kNidSearchGathererQueue = 0x281;
inline constexpr uint32_t kNidSearchGathererDescriptor = 0x2A1;
inline constexpr uint32_t kNidSearchGathererFolderQueue = 0x321;
inline constexpr uint32_t kNidHierarchyTableTemplate = 0x60D;
inline constexpr uint32_t kNidContentsTableTemplate = 0x60E;
inline constexpr uint32_t kNidAssocContentsTableTemplate = 0x60F;
inline constexpr uint32_t kNidSearchContentsTableTemplate = 0x610;
inline constexpr uint32_t kNidAttachmentTable = 0x671;
inline constexpr uint32_t kNidRecipientTable = 0x692;

constexpr uint32_t MakeNid(uint32_t type, uint32_t index)
{
    return (index << 5) | type;
}
constexpr uint32_t NidIndex(uint32_t nid)
{
    return nid >> 5;
}
constexpr uint32_t NidType(uint32_t nid)
{
    return nid & 0x1F;
}

// [MS-PST] 5.3: CRC-32 with the reflected 0xEDB88320 polynomial, started at 0 and not inverted at the end.
uint32_t ComputeCrc(uint32_t crc, std::span<const uint8_t> data);

// The value of PidTagPstPassword for a password: the CRC above over the password's 8-bit text. Outlook
// takes the text in the ANSI code page; for the ASCII passwords that all code pages share the bytes agree.
uint32_t PasswordCrc(std::string_view password);

// [MS-PST] 5.5: the signature of a block or page, from its file offset and id.
constexpr uint16_t ComputeSig(uint64_t ib, uint64_t bid)
{
    ib ^= bid;
    return static_cast<uint16_t>((static_cast<uint32_t>(ib) >> 16) ^ static_cast<uint16_t>(ib));
}

// NDB_CRYPT_PERMUTE ([MS-PST] 5.1): a byte substitution of the data of external blocks.
void EncodePermute(std::span<uint8_t> data);
void DecodePermute(std::span<uint8_t> data);
// Copies src to dst (of the same size), permutation-encoded when encode is set, and returns the CRC of
// what it stored: one pass over the bytes instead of a copy, an encoding and a CRC pass.
uint32_t CopyWithCrc(uint8_t* dst, std::span<const uint8_t> src, bool encode);

// Every PST field is little-endian; the helpers are the program's one set, named here too so that the
// format's code can say pst::Get32 and so on.
using velquin::Append16;
using velquin::Append32;
using velquin::Append64;
using velquin::Get16;
using velquin::Get32;
using velquin::Get64;
using velquin::Put16;
using velquin::Put32;
using velquin::Put64;

// v as the messages about a file's structures give ids, offsets and stored values: "0x" and lower-case hex.
std::string Hex(uint64_t v);

constexpr uint64_t AlignUp(uint64_t v, uint64_t a)
{
    return (v + a - 1) / a * a;
}

} // namespace pst
} // namespace velquin
