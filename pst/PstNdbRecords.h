// The small fixed-size records of the node database of a Unicode PST (block references, page and block
// trailers, the counts and entries of B-tree pages, the headers and entries of data and subnode trees), field
// by field, and the one walk over a record's fields that both writes and reads it.
#pragma once

#include "platform/LittleEndianCursor.h"
#include "pst/PstFormat.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velquin
{
namespace pst
{

// A record is a struct with kSize and a static Fields(record, io) that hands every field to io in on-disk
// order: the one place its layout is written down. The same list then writes and reads the record.
template <typename R>
concept NdbRecord = requires
{
    R::kSize;
};

// Reads a record field after field, lowest byte first: the mirror of LittleEndianCursor.
class FieldReader
{
public:
    explicit FieldReader(const uint8_t* start) : m_start(start), m_at(start) {}

    void Field(uint8_t& v) { v = *m_at++; }
    void Field(uint16_t& v) { v = Get16(m_at), m_at += 2; }
    void Field(uint32_t& v) { v = Get32(m_at), m_at += 4; }
    void Field(uint64_t& v) { v = Get64(m_at), m_at += 8; }
    template <typename T, size_t N>
    void Field(std::array<T, N>& values)
    {
        for (T& v : values)
            Field(v);
    }
    template <NdbRecord R>
    void Field(R& record)
    {
        R::Fields(record, *this);
    }
    void Skip(size_t bytes) { m_at += bytes; }
    size_t Offset() const { return static_cast<size_t>(m_at - m_start); }

private:
    const uint8_t* m_start;
    const uint8_t* m_at;
};

// Writes a record field after field, lowest byte first.
class FieldWriter
{
public:
    explicit FieldWriter(uint8_t* start) : m_out(start) {}

    void Field(uint8_t v) { m_out.Put8(v); }
    void Field(uint16_t v) { m_out.Put16(v); }
    void Field(uint32_t v) { m_out.Put32(v); }
    void Field(uint64_t v) { m_out.Put64(v); }
    template <typename T, size_t N>
    void Field(const std::array<T, N>& values)
    {
        for (T v : values)
            Field(v);
    }
    template <NdbRecord R>
    void Field(const R& record)
    {
        R::Fields(record, *this);
    }
    // Zeros in place of bytes that are not fields (the PST header's magic, CRCs and sentinel, which its
    // encoder fills in afterwards).
    void Skip(size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i)
            m_out.Put8(0);
    }
    size_t Offset() const { return m_out.Offset(); }

private:
    LittleEndianCursor<uint8_t> m_out;
};

// The kSize bytes of record at out.
template <NdbRecord R>
void WriteRecord(const R& record, uint8_t* out)
{
    FieldWriter io(out);
    R::Fields(record, io);
    assert(io.Offset() == R::kSize);
}

// The record in the kSize bytes at in, its fields taken as they stand: checking them is the caller's.
template <NdbRecord R>
R ReadRecord(const uint8_t* in)
{
    R record;
    FieldReader io(in);
    R::Fields(record, io);
    assert(io.Offset() == R::kSize);
    return record;
}

// The record appended to a block being built.
template <NdbRecord R>
void AppendRecord(std::vector<uint8_t>& out, const R& record)
{
    const size_t at = out.size();
    out.resize(at + R::kSize);
    WriteRecord(record, out.data() + at);
}

} // namespace pst

// Every record below is in on-disk order, every integer little-endian; the comments give each field's
// offset in the record, its [MS-PST] name, its size in bytes and what we write there.

// BREF, [MS-PST] 2.2.2.4: where a block or page is.
struct PstBlockRef
{
    static constexpr size_t kSize = 16;

    uint64_t bid = 0; // 0x0 bid (8): the block's or page's id
    uint64_t ib = 0;  // 0x8 ib (8): its offset in the file

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.bid);
        io.Field(r.ib);
    }
};

// PAGETRAILER, [MS-PST] 2.2.2.7.1: the last 16 bytes of every 512-byte page.
struct PstPageTrailer
{
    static constexpr size_t kSize = 16;
    // Where the trailer starts in its page; the page's CRC covers the kOffset bytes before it.
    static constexpr size_t kOffset = pst::kPageSize - kSize;

    uint8_t ptype = 0;       // 0x0 ptype (1): what the page holds, pst::kPageBBT to pst::kPageDList
    uint8_t ptypeRepeat = 0; // 0x1 ptypeRepeat (1): ptype again
    uint16_t sig = 0;        // 0x2 wSig (2): pst::ComputeSig(ib, bid) for B-tree and density list pages,
                             //     0 for the map pages (AMap, PMap, FMap, FPMap)
    uint32_t crc = 0;        // 0x4 dwCRC (4): CRC of the page's first kOffset bytes
    uint64_t bid = 0;        // 0x8 bid (8): the page's id; a map page's is its own offset

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.ptype);
        io.Field(r.ptypeRepeat);
        io.Field(r.sig);
        io.Field(r.crc);
        io.Field(r.bid);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstPageTrailer Read(const uint8_t* in) { return pst::ReadRecord<PstPageTrailer>(in); }
};

// The fields of a B-tree page ([MS-PST] BTPAGE) between its entries and its trailer.
struct PstBTreePageInfo
{
    static constexpr size_t kSize = 8;
    // The entries (rgentries) fill the page up to here; these fields follow them.
    static constexpr size_t kOffset = PstPageTrailer::kOffset - kSize;

    uint8_t count = 0;     // 0x0 cEnt (1): entries in use
    uint8_t maxCount = 0;  // 0x1 cEntMax (1): entries that fit, kOffset / entrySize
    uint8_t entrySize = 0; // 0x2 cbEnt (1): bytes of one entry
    uint8_t level = 0;     // 0x3 cLevel (1): 0 for a leaf, which holds NBT or BBT entries; above it
                           //     PstBTreeEntry entries, each naming a page one level down
    uint32_t padding = 0;  // 0x4 dwPadding (4): we write 0

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.count);
        io.Field(r.maxCount);
        io.Field(r.entrySize);
        io.Field(r.level);
        io.Field(r.padding);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstBTreePageInfo Read(const uint8_t* in) { return pst::ReadRecord<PstBTreePageInfo>(in); }
};

// [MS-PST] BTENTRY: an entry of a B-tree page above the leaves.
struct PstBTreeEntry
{
    static constexpr size_t kSize = 24;

    uint64_t key = 0; // 0x00 btkey (8): the first key (NID or BID) of the page it names
    PstBlockRef page; // 0x08 BREF (16): that page

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.key);
        io.Field(r.page);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstBTreeEntry Read(const uint8_t* in) { return pst::ReadRecord<PstBTreeEntry>(in); }
};

// [MS-PST] BBTENTRY: a leaf entry of the block B-tree, one per block.
struct PstBbtEntry
{
    static constexpr size_t kSize = 24;

    PstBlockRef block;     // 0x00 BREF (16): the block; bit 1 of its id is set for internal blocks
    uint16_t size = 0;     // 0x10 cb (2): bytes of data in the block, without padding and trailer
    uint16_t refCount = 0; // 0x12 cRef (2): references to the block; we write 2, as Outlook does for a
                           //      block named once (the B-tree's own reference counts too)
    uint32_t padding = 0;  // 0x14 dwPadding (4): we write 0

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.block);
        io.Field(r.size);
        io.Field(r.refCount);
        io.Field(r.padding);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstBbtEntry Read(const uint8_t* in) { return pst::ReadRecord<PstBbtEntry>(in); }
};

// [MS-PST] NBTENTRY: a leaf entry of the node B-tree, one per node.
struct PstNbtEntry
{
    static constexpr size_t kSize = 32;

    uint32_t nid = 0;        // 0x00 nid (4 of 8): the node's id
    uint32_t nidPadding = 0; // 0x04 the upper half of the 8-byte nid, which keeps it the size of a key: 0
    uint64_t bidData = 0;    // 0x08 bidData (8): the block (or data tree) of the node's data
    uint64_t bidSub = 0;     // 0x10 bidSub (8): the node's subnode tree, 0 for none
    uint32_t nidParent = 0;  // 0x18 nidParent (4): the parent folder's NID, 0 for most nodes
    uint32_t padding = 0;    // 0x1C dwPadding (4): we write 0

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.nid);
        io.Field(r.nidPadding);
        io.Field(r.bidData);
        io.Field(r.bidSub);
        io.Field(r.nidParent);
        io.Field(r.padding);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstNbtEntry Read(const uint8_t* in) { return pst::ReadRecord<PstNbtEntry>(in); }
};

// BLOCKTRAILER, [MS-PST] 2.2.2.8.1: the last 16 bytes of every block, after its data and padding (a block
// takes a multiple of 64 bytes).
struct PstBlockTrailer
{
    static constexpr size_t kSize = 16;

    uint16_t size = 0; // 0x0 cb (2): bytes of data in the block
    uint16_t sig = 0;  // 0x2 wSig (2): pst::ComputeSig(ib, bid)
    uint32_t crc = 0;  // 0x4 dwCRC (4): CRC of the cb bytes as stored (after permutation, if any)
    uint64_t bid = 0;  // 0x8 bid (8): the block's id

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.size);
        io.Field(r.sig);
        io.Field(r.crc);
        io.Field(r.bid);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstBlockTrailer Read(const uint8_t* in) { return pst::ReadRecord<PstBlockTrailer>(in); }
};
static_assert(PstBlockTrailer::kSize == pst::kBlockTrailerSize);

// The 8 bytes that open an internal block: a data tree ([MS-PST] XBLOCK or XXBLOCK), followed by cEnt
// 8-byte BIDs, or a subnode tree (SLBLOCK or SIBLOCK), followed by cEnt PstSlEntry or PstSiEntry. Both share
// this layout but for the last field, and a reader tells them apart by btype before anything else.
struct PstTreeBlockHeader
{
    static constexpr size_t kSize = 8;
    static constexpr uint8_t kDataTree = 0x01;    // btype of XBLOCK and XXBLOCK
    static constexpr uint8_t kSubnodeTree = 0x02; // btype of SLBLOCK and SIBLOCK

    uint8_t btype = 0;     // 0x0 btype (1): kDataTree or kSubnodeTree
    uint8_t level = 0;     // 0x1 cLevel (1): 1 for an XBLOCK (over data blocks), 2 for an XXBLOCK (over
                           //     XBLOCKs); 0 for an SLBLOCK, 1 for an SIBLOCK (over SLBLOCKs)
    uint16_t count = 0;    // 0x2 cEnt (2): entries that follow
    uint32_t dataSize = 0; // 0x4 lcbTotal (4) of a data tree: bytes of data under it, all leaves together;
                           //     dwPadding of a subnode tree: we write 0

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.btype);
        io.Field(r.level);
        io.Field(r.count);
        io.Field(r.dataSize);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstTreeBlockHeader Read(const uint8_t* in) { return pst::ReadRecord<PstTreeBlockHeader>(in); }
};

// [MS-PST] SLENTRY: a subnode of a node, in an SLBLOCK.
struct PstSlEntry
{
    static constexpr size_t kSize = 24;

    uint32_t nid = 0;        // 0x00 nid (4 of 8): the subnode's id, local to its node
    uint32_t nidPadding = 0; // 0x04 the upper half of the 8-byte nid: 0
    uint64_t bidData = 0;    // 0x08 bidData (8): the block (or data tree) of the subnode's data
    uint64_t bidSub = 0;     // 0x10 bidSub (8): the subnode's own subnode tree, 0 for none

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.nid);
        io.Field(r.nidPadding);
        io.Field(r.bidData);
        io.Field(r.bidSub);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstSlEntry Read(const uint8_t* in) { return pst::ReadRecord<PstSlEntry>(in); }
};

// [MS-PST] SIENTRY: an SLBLOCK under an SIBLOCK.
struct PstSiEntry
{
    static constexpr size_t kSize = 16;

    uint32_t nid = 0;        // 0x00 nid (4 of 8): the first subnode id of the SLBLOCK
    uint32_t nidPadding = 0; // 0x04 the upper half of the 8-byte nid: 0
    uint64_t bid = 0;        // 0x08 bid (8): the SLBLOCK

    template <typename Self, typename Io>
    static void Fields(Self& r, Io& io)
    {
        io.Field(r.nid);
        io.Field(r.nidPadding);
        io.Field(r.bid);
    }
    void Write(uint8_t* out) const { pst::WriteRecord(*this, out); }
    static PstSiEntry Read(const uint8_t* in) { return pst::ReadRecord<PstSiEntry>(in); }
};

} // namespace velquin
