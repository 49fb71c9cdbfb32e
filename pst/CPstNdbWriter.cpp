// Append-only writer of the node database layer of a Unicode PST ([MS-PST] 2.2).
#include "pst/CPstNdbWriter.h"

#include "platform/BackgroundFileWriter.h"
#include "platform/FileWrite.h"
#include "platform/TextConv.h"
#include "platform/UsableCpus.h"
#include "pst/PstFileNames.h"
#include "pst/PstHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// Small enough that the buffer stays in the processor's cache between flushes: blocks are laid out
// into it and the kernel copies out of it without a trip to memory. An 8 MiB buffer made both miss and
// took about 15% longer to write text mail, twice as long for attachments.
constexpr size_t kFlushThreshold = 256u << 10;
// Room for a full buffer plus the largest single write (a block) and the widest gap before it (the
// unused end of a region), so a write seldom has to flush first.
constexpr size_t kBufferCapacity = kFlushThreshold + pst::kAMapInterval + 8192;
constexpr size_t kTreeEntriesRoom = pst::kMaxBlockData - PstTreeBlockHeader::kSize;
constexpr size_t kXBlockMaxEntries = kTreeEntriesRoom / 8;               // 1021 BIDs per XBLOCK/XXBLOCK
constexpr size_t kSlMaxEntries = kTreeEntriesRoom / PstSlEntry::kSize;   // 340 SLENTRYs per SLBLOCK
constexpr size_t kSiMaxEntries = kTreeEntriesRoom / PstSiEntry::kSize;   // 510 SIENTRYs per SIBLOCK
constexpr size_t kPageEntriesRoom = PstBTreePageInfo::kOffset;           // 488 bytes of entries per page
constexpr uint8_t kNbtLeafMax = kPageEntriesRoom / PstNbtEntry::kSize;   // 15 NBTENTRYs per page
constexpr uint8_t kBbtLeafMax = kPageEntriesRoom / PstBbtEntry::kSize;   // 20 BBTENTRYs per page
constexpr uint8_t kBtIndexMax = kPageEntriesRoom / PstBTreeEntry::kSize; // 20 BTENTRYs per page
// The bytes of a page before its trailer: a map page's bitmap or bytes, what the page's CRC covers.
constexpr size_t kPageData = PstPageTrailer::kOffset;
// Outlook stores 2 for a block referenced once (one reference plus its own); we never share blocks.
constexpr uint16_t kBlockRefCount = 2;
// A finished new PST whose name was taken tries this many further names before it gives up: more
// files of its series in one folder are no chance meeting of two saves.

std::string ErrnoText()
{
    return std::strerror(errno);
}

// Longest run of clear bits of an AMap bitmap, capped at 255: the FMap value of that AMap.
uint8_t LongestFreeRun(const std::vector<uint8_t>& amap)
{
    size_t best = 0;
    size_t run = 0;
    for (size_t i = 0; i < amap.size() * 8; ++i)
    {
        if (amap[i / 8] & (0x80 >> (i % 8)))
        {
            run = 0;
        }
        else
        {
            best = std::max(best, ++run);
        }
    }
    return static_cast<uint8_t>(std::min<size_t>(best, 255));
}

} // namespace

CPstNdbWriter::CPstNdbWriter(bool encrypt) : m_encrypt(encrypt) {}

CPstNdbWriter::CPstNdbWriter(bool encrypt, RecordTag) : m_encrypt(encrypt), m_recording(true) {}

CPstNdbWriter::~CPstNdbWriter()
{
    Abandon();
}

void CPstNdbWriter::Create(const std::filesystem::path& finalPath, std::optional<mode_t> exactMode,
                           Naming naming)
{
    m_finalPath = finalPath;
    m_naming = naming;
    const std::filesystem::path folder = finalPath.has_parent_path() ? finalPath.parent_path() : ".";
    if (const int error = m_file.Open(folder))
        throw PstWriteError("cannot create a file for " + m_finalPath.string() + " in " + folder.string() +
                            ": " + std::strerror(error));
    // Permissions given at creation pass through the umask; a mode that must be kept is set exactly.
    if (exactMode && ::fchmod(m_file.Fd(), *exactMode) != 0)
    {
        const int error = errno;
        m_file.Discard();
        throw PstWriteError("cannot give the new " + m_finalPath.string() +
                            " the permissions of the original: " + std::strerror(error));
    }
    m_fd = m_file.Fd();
    // On one processor the writing thread would only take turns with this one, paying for the hand-over.
    if (UsableCpuCount() > 1)
        m_writer = std::make_unique<BackgroundFileWriter>(m_fd);
    else
        m_writeBack.emplace(m_fd);
    m_bufferStart = pst::kFirstAMap;
    StartRegion(0);
}

void CPstNdbWriter::Abandon()
{
    if (m_writer)
    {
        m_writer->Cancel();
        m_writer.reset();
    }
    m_writeBack.reset(); // its flush, if one runs, before the descriptor closes
    m_fd = -1;
    m_file.Discard();
}

uint64_t CPstNdbWriter::ReservedPages(uint64_t index) const
{
    uint64_t pages = 1; // the AMap itself
    if (index % 8 == 0)
        ++pages; // PMap
    if (index >= pst::kFirstFMapAMap && (index - pst::kFirstFMapAMap) % pst::kFMapAMapStride == 0)
        ++pages; // FMap
    if (index >= pst::kFirstFPMapAMap && (index - pst::kFirstFPMapAMap) % pst::kFPMapAMapStride == 0)
        ++pages; // FPMap
    return pages;
}

void CPstNdbWriter::StartRegion(uint64_t index)
{
    m_region = index;
    m_amap.assign(kPageData, 0);
    uint64_t reserved = ReservedPages(index);
    for (uint64_t i = 0; i < reserved; ++i)
        m_amap[i] = 0xFF; // 8 bits x 64 bytes = one 512-byte page
    m_next = RegionStart(index) + reserved * pst::kPageSize;
}

void CPstNdbWriter::FinishRegion()
{
    size_t freeBits = 0;
    for (uint8_t b : m_amap)
        freeBits += 8 - static_cast<size_t>(__builtin_popcount(b));
    m_freeBytes += freeBits * 64;
    m_freeRuns.push_back(LongestFreeRun(m_amap));

    uint64_t start = RegionStart(m_region);
    uint8_t page[pst::kPageSize] = {};
    std::memcpy(page, m_amap.data(), m_amap.size());
    WritePage(start, page, pst::kPageAMap, start);
    if (m_region % 8 == 0)
    {
        // PMaps are deprecated but must be present with valid checksums; Outlook fills them with 0xFF.
        std::memset(page, 0, sizeof page);
        std::memset(page, 0xFF, kPageData);
        WritePage(start + pst::kPageSize, page, pst::kPagePMap, start + pst::kPageSize);
    }
}

uint64_t CPstNdbWriter::Allocate(uint64_t size, uint64_t align)
{
    uint64_t ib = pst::AlignUp(m_next, align);
    if (ib + size > RegionStart(m_region) + pst::kAMapInterval)
    {
        FinishRegion();
        StartRegion(m_region + 1);
        ib = pst::AlignUp(m_next, align);
    }
    uint64_t start = RegionStart(m_region);
    for (uint64_t off = ib; off < ib + size; off += 64)
    {
        uint64_t bit = (off - start) / 64;
        m_amap[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    m_next = ib + size;
    return ib;
}

uint8_t* CPstNdbWriter::BufferFor(uint64_t ib, size_t size)
{
    // Space is handed out forward, so new bytes always land at or after the pending buffer's start.
    if (ib < m_bufferStart)
        throw PstWriteError("block at offset " + std::to_string(ib) + " lies before the unwritten part of " +
                            m_finalPath.string());
    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<uint8_t[]>(kBufferCapacity);
    if (ib - m_bufferStart + size > kBufferCapacity)
    {
        FlushBuffer();
        // A gap wider than the buffer (never more than the unused end of a region) stays a hole of
        // zeros in the file.
        if (ib - m_bufferStart + size > kBufferCapacity)
            m_bufferStart = ib;
    }
    size_t offset = static_cast<size_t>(ib - m_bufferStart);
    // Only the gap before a new block is cleared; the block's own bytes are written by the caller, and
    // clearing them first as well cost a second pass over every byte of the file.
    if (offset > m_bufferUsed)
        std::memset(m_buffer.get() + m_bufferUsed, 0, offset - m_bufferUsed);
    m_bufferUsed = std::max(m_bufferUsed, offset + size);
    return m_buffer.get() + offset;
}

void CPstNdbWriter::WriteAt(uint64_t ib, const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    if (ib >= m_bufferStart)
    {
        std::memcpy(BufferFor(ib, size), data, size);
        FlushIfFull();
        return;
    }
    PwriteAll(ib, data, size);
}

void CPstNdbWriter::PwriteAll(uint64_t ib, const uint8_t* data, size_t size)
{
    // Queued behind the buffers before it, so that it lands after them as it would written at once.
    if (m_writer)
    {
        if (const BackgroundFileWriter::Failure failure = m_writer->Write(ib, data, size); failure.error)
            ThrowWriteFailure(failure.error, failure.offset);
        return;
    }
    if (const int error = WriteAllToFdAt(m_fd, {reinterpret_cast<const char*>(data), size}, ib))
        ThrowWriteFailure(error, ib);
    if (m_writeBack)
        m_writeBack->Wrote(size);
}

void CPstNdbWriter::ThrowWriteFailure(int error, uint64_t ib) const
{
    throw PstWriteError("cannot write " + m_finalPath.string() + " at offset " + std::to_string(ib) + ": " +
                        std::strerror(error));
}

void CPstNdbWriter::DrainWrites()
{
    if (!m_writer)
        return;
    if (const BackgroundFileWriter::Failure failure = m_writer->Drain(); failure.error)
        ThrowWriteFailure(failure.error, failure.offset);
}

void CPstNdbWriter::FlushIfFull()
{
    if (m_bufferUsed >= kFlushThreshold)
        FlushBuffer();
}

void CPstNdbWriter::FlushBuffer()
{
    if (m_bufferUsed == 0)
        return;
    // A few buffers for the whole file, handed to the background writer and back: growing a new one at
    // every flush cost a reallocation, fresh pages and a copy per step.
    if (m_writer)
    {
        const BackgroundFileWriter::Failure failure =
            m_writer->Write(m_bufferStart, std::move(m_buffer), m_bufferUsed, kBufferCapacity);
        if (failure.error)
            ThrowWriteFailure(failure.error, failure.offset);
        m_buffer = m_writer->TakeSpare(kBufferCapacity);
    }
    else
        PwriteAll(m_bufferStart, m_buffer.get(), m_bufferUsed);
    m_bufferStart += m_bufferUsed;
    m_bufferUsed = 0;
}

void CPstNdbWriter::WritePage(uint64_t ib, uint8_t* page, uint8_t ptype, uint64_t bid)
{
    const bool signedPage = ptype == pst::kPageBBT || ptype == pst::kPageNBT || ptype == pst::kPageDList;
    const PstPageTrailer trailer{.ptype = ptype,
                                 .ptypeRepeat = ptype,
                                 .sig = signedPage ? pst::ComputeSig(ib, bid) : uint16_t{0},
                                 .crc = pst::ComputeCrc(0, {page, kPageData}),
                                 .bid = bid};
    trailer.Write(page + PstPageTrailer::kOffset);
    WriteAt(ib, page, pst::kPageSize);
}

template <typename Fill>
uint64_t CPstNdbWriter::PlaceBlock(size_t dataSize, bool internal, Fill fill)
{
    uint64_t size = pst::AlignUp(dataSize + pst::kBlockTrailerSize, pst::kBlockAlign);
    uint64_t ib = Allocate(size, pst::kBlockAlign);
    uint64_t bid = m_nextBid | (internal ? 2 : 0);
    m_nextBid += 4;

    // The block is laid out in the pending buffer itself: no copy per block.
    uint8_t* block = BufferFor(ib, size);
    const uint32_t crc = fill(block);
    std::memset(block + dataSize, 0, size - dataSize);
    const auto cb = static_cast<uint16_t>(dataSize);
    const PstBlockTrailer trailer{.size = cb, .sig = pst::ComputeSig(ib, bid), .crc = crc, .bid = bid};
    trailer.Write(block + size - PstBlockTrailer::kSize);
    FlushIfFull();
    m_blocks.push_back({.block = {bid, ib}, .size = cb, .refCount = kBlockRefCount});
    if (m_blocks.size() == kBbtLeafMax)
        WriteBbtLeaf(kBbtLeafMax);
    return bid;
}

uint64_t CPstNdbWriter::WriteRawBlock(std::span<const uint8_t> data, bool internal)
{
    if (data.size() > pst::kMaxBlockData)
        throw PstWriteError("block of " + std::to_string(data.size()) + " bytes exceeds the PST block size");
    const bool encode = !internal && m_encrypt;
    if (m_recording)
    {
        // The id the file's writer would give it, counted from this recording's first (see Replay).
        const uint64_t bid = m_nextBid | (internal ? 2 : 0);
        m_nextBid += 4;
        RecordedBlock& block = m_recorded.emplace_back();
        block.internal = internal;
        block.bytes.resize(data.size());
        block.crc = internal ? 0 : pst::CopyWithCrc(block.bytes.data(), data, encode);
        if (internal && !data.empty())
            std::memcpy(block.bytes.data(), data.data(), data.size());
        return bid;
    }
    return PlaceBlock(data.size(), internal,
                      [&](uint8_t* block) { return pst::CopyWithCrc(block, data, encode); });
}

CPstNdbWriter::Recording CPstNdbWriter::TakeRecording()
{
    Recording recording;
    recording.firstBid = m_nextBid - 4 * m_recorded.size();
    recording.blocks.swap(m_recorded);
    return recording;
}

uint64_t CPstNdbWriter::Replay(const Recording& recording)
{
    const uint64_t delta = m_nextBid - recording.firstBid;
    const auto moved = [delta](uint64_t bid) { return bid ? bid + delta : 0; };
    std::vector<uint8_t> tree;
    for (const RecordedBlock& block : recording.blocks)
    {
        if (!block.internal)
        {
            PlaceBlock(block.bytes.size(), false,
                       [&](uint8_t* at)
                       {
                           if (!block.bytes.empty())
                               std::memcpy(at, block.bytes.data(), block.bytes.size());
                           return block.crc;
                       });
            continue;
        }
        // A data tree's entries are the BIDs of its children; a subnode tree's hold BIDs beside NIDs.
        tree = block.bytes;
        if (tree.size() < PstTreeBlockHeader::kSize)
            throw PstWriteError("a recorded tree block of " + std::to_string(tree.size()) + " bytes");
        const PstTreeBlockHeader header = PstTreeBlockHeader::Read(tree.data());
        const bool subnodes = header.btype == PstTreeBlockHeader::kSubnodeTree;
        const bool slEntries = subnodes && header.level == 0;
        const size_t width = !subnodes ? 8 : slEntries ? PstSlEntry::kSize : PstSiEntry::kSize;
        if (PstTreeBlockHeader::kSize + header.count * width > tree.size())
            throw PstWriteError("a recorded tree block shorter than its entries");
        for (size_t i = 0; i < header.count; ++i)
        {
            uint8_t* at = tree.data() + PstTreeBlockHeader::kSize + i * width;
            if (!subnodes)
            {
                pst::Put64(at, moved(pst::Get64(at)));
            }
            else if (slEntries)
            {
                PstSlEntry entry = PstSlEntry::Read(at);
                entry.bidData = moved(entry.bidData);
                entry.bidSub = moved(entry.bidSub);
                entry.Write(at);
            }
            else
            {
                PstSiEntry entry = PstSiEntry::Read(at);
                entry.bid = moved(entry.bid);
                entry.Write(at);
            }
        }
        WriteRawBlock(tree, true);
    }
    return delta;
}

void CPstNdbWriter::WriteBbtLeaf(size_t count)
{
    constexpr size_t kEntry = PstBbtEntry::kSize;
    uint8_t bytes[kBbtLeafMax * kEntry] = {};
    for (size_t i = 0; i < count; ++i)
        m_blocks[i].Write(bytes + kEntry * i);
    const uint64_t firstKey = m_blocks[0].block.bid;
    m_blocks.erase(m_blocks.begin(), m_blocks.begin() + static_cast<std::ptrdiff_t>(count));
    const PstBTreePageInfo info{
        .count = static_cast<uint8_t>(count), .maxCount = kBbtLeafMax, .entrySize = kEntry, .level = 0};
    m_bbtLeaves.push_back(WriteBTreePage(pst::kPageBBT, info, {bytes, kEntry * count}, firstKey));
}

uint64_t CPstNdbWriter::WriteBlock(std::span<const uint8_t> data)
{
    return WriteRawBlock(data, false);
}

uint64_t CPstNdbWriter::WriteData(std::span<const uint8_t> data)
{
    if (data.empty())
        return 0;
    if (data.size() <= pst::kMaxBlockData)
        return WriteBlock(data);
    std::vector<uint64_t> leaves;
    std::vector<uint32_t> sizes;
    leaves.reserve(data.size() / pst::kMaxBlockData + 1);
    for (size_t off = 0; off < data.size(); off += pst::kMaxBlockData)
    {
        size_t n = std::min(pst::kMaxBlockData, data.size() - off);
        leaves.push_back(WriteBlock(data.subspan(off, n)));
        sizes.push_back(static_cast<uint32_t>(n));
    }
    return WriteDataTree(leaves, sizes);
}

uint64_t CPstNdbWriter::WriteUtf16Data(std::string_view utf8, uint64_t& bytes)
{
    std::vector<uint64_t> leaves;
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> pending; // encoded, not yet written: less than a block after each round
    bytes = 0;
    const auto writeBlocks = [&](bool last)
    {
        size_t at = 0;
        for (; pending.size() - at >= pst::kMaxBlockData || (last && at < pending.size());)
        {
            const size_t n = std::min(pst::kMaxBlockData, pending.size() - at);
            leaves.push_back(WriteBlock(std::span<const uint8_t>(pending).subspan(at, n)));
            sizes.push_back(static_cast<uint32_t>(n));
            at += n;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(at));
    };
    // Pieces end between characters, so each encodes as it would within the whole text.
    constexpr size_t kPieceBytes = 16 * pst::kMaxBlockData;
    while (!utf8.empty())
    {
        std::string_view piece = Utf8PrefixBytes(utf8, kPieceBytes);
        if (piece.empty())
            piece = utf8.substr(0, std::min(utf8.size(), kPieceBytes));
        utf8.remove_prefix(piece.size());
        AppendUtf16Le(pending, piece);
        writeBlocks(utf8.empty());
    }
    for (uint32_t n : sizes)
        bytes += n;
    return WriteDataTree(leaves, sizes);
}

uint64_t CPstNdbWriter::WriteDataTree(const std::vector<uint64_t>& leafBids,
                                      const std::vector<uint32_t>& leafSizes)
{
    uint64_t total = 0;
    for (uint32_t n : leafSizes)
        total += n;
    if (leafBids.empty())
        return 0;
    if (leafBids.size() == 1)
        return leafBids[0];
    if (total > 0xFFFFFFFFull || leafBids.size() > kXBlockMaxEntries * kXBlockMaxEntries)
        throw PstWriteError("node data of " + std::to_string(total) + " bytes exceeds what a PST node holds");

    // An XBLOCK (level 1) or XXBLOCK (level 2): the header, then the BIDs of the next level down.
    auto writeX = [this](uint8_t level, std::span<const uint64_t> bids, uint32_t lcb)
    {
        std::vector<uint8_t> x;
        x.reserve(PstTreeBlockHeader::kSize + bids.size() * 8);
        pst::AppendRecord(x, PstTreeBlockHeader{.btype = PstTreeBlockHeader::kDataTree,
                                                .level = level,
                                                .count = static_cast<uint16_t>(bids.size()),
                                                .dataSize = lcb});
        for (uint64_t bid : bids)
            pst::Append64(x, bid);
        return WriteRawBlock(x, true);
    };
    if (leafBids.size() <= kXBlockMaxEntries)
        return writeX(1, leafBids, static_cast<uint32_t>(total));

    std::vector<uint64_t> xbids;
    for (size_t i = 0; i < leafBids.size(); i += kXBlockMaxEntries)
    {
        size_t n = std::min(kXBlockMaxEntries, leafBids.size() - i);
        uint64_t bytes = 0;
        for (size_t k = i; k < i + n; ++k)
            bytes += leafSizes[k];
        xbids.push_back(writeX(1, std::span(leafBids).subspan(i, n), static_cast<uint32_t>(bytes)));
    }
    return writeX(2, xbids, static_cast<uint32_t>(total));
}

uint64_t CPstNdbWriter::WriteSubnodeTree(std::vector<SubnodeEntry> entries)
{
    if (entries.empty())
        return 0;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.nid < b.nid; });
    if (entries.size() > kSlMaxEntries * kSiMaxEntries)
        throw PstWriteError("too many subnodes in one PST node: " + std::to_string(entries.size()));

    // An SLBLOCK (level 0): the header, then the entries.
    auto writeSl = [this](std::span<const SubnodeEntry> part)
    {
        std::vector<uint8_t> sl;
        sl.reserve(PstTreeBlockHeader::kSize + part.size() * PstSlEntry::kSize);
        pst::AppendRecord(sl, PstTreeBlockHeader{.btype = PstTreeBlockHeader::kSubnodeTree,
                                                 .level = 0,
                                                 .count = static_cast<uint16_t>(part.size())});
        for (const auto& e : part)
            pst::AppendRecord(sl, PstSlEntry{.nid = e.nid, .bidData = e.bidData, .bidSub = e.bidSub});
        return WriteRawBlock(sl, true);
    };
    if (entries.size() <= kSlMaxEntries)
        return writeSl(entries);

    // An SIBLOCK (level 1) over SLBLOCKs, each named by its first NID.
    std::vector<uint8_t> si;
    const size_t count = (entries.size() + kSlMaxEntries - 1) / kSlMaxEntries;
    pst::AppendRecord(si, PstTreeBlockHeader{.btype = PstTreeBlockHeader::kSubnodeTree,
                                             .level = 1,
                                             .count = static_cast<uint16_t>(count)});
    for (size_t i = 0; i < entries.size(); i += kSlMaxEntries)
    {
        size_t n = std::min(kSlMaxEntries, entries.size() - i);
        uint64_t bid = writeSl(std::span(entries).subspan(i, n));
        pst::AppendRecord(si, PstSiEntry{.nid = entries[i].nid, .bid = bid});
    }
    return WriteRawBlock(si, true);
}

void CPstNdbWriter::AddNode(uint32_t nid, uint64_t bidData, uint64_t bidSub, uint32_t nidParent)
{
    m_nodes.push_back({nid, nidParent, bidData, bidSub});
}

void CPstNdbWriter::DropNode(uint32_t nid, uint64_t firstBid, uint64_t endBid)
{
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
    {
        if (it->nid == nid)
        {
            m_nodes.erase(std::next(it).base());
            break;
        }
    }
    std::erase_if(m_blocks,
                  [&](const PstBbtEntry& b) { return b.block.bid >= firstBid && b.block.bid < endBid; });
}

PstBTreeEntry CPstNdbWriter::WriteBTreePage(uint8_t ptype, const PstBTreePageInfo& info,
                                            std::span<const uint8_t> entries, uint64_t firstKey)
{
    uint8_t page[pst::kPageSize] = {};
    std::memcpy(page, entries.data(), entries.size());
    info.Write(page + PstBTreePageInfo::kOffset);
    const uint64_t ib = Allocate(pst::kPageSize, pst::kPageSize);
    const uint64_t bid = m_nextPageBid++;
    WritePage(ib, page, ptype, bid);
    return {.key = firstKey, .page = {bid, ib}};
}

PstBTreeEntry CPstNdbWriter::BuildIndexLevels(uint8_t ptype, std::vector<PstBTreeEntry> level)
{
    if (level.empty())
        throw PstWriteError("an empty B-tree in " + m_finalPath.string());
    constexpr size_t kEntry = PstBTreeEntry::kSize;
    uint8_t depth = 0;
    while (level.size() > 1)
    {
        ++depth;
        std::vector<PstBTreeEntry> upper;
        for (size_t i = 0; i < level.size(); i += kBtIndexMax)
        {
            size_t n = std::min<size_t>(kBtIndexMax, level.size() - i);
            uint8_t bytes[kBtIndexMax * kEntry];
            for (size_t k = 0; k < n; ++k)
                level[i + k].Write(bytes + kEntry * k);
            const PstBTreePageInfo info{.count = static_cast<uint8_t>(n),
                                        .maxCount = kBtIndexMax,
                                        .entrySize = kEntry,
                                        .level = depth};
            upper.push_back(WriteBTreePage(ptype, info, {bytes, kEntry * n}, level[i].key));
        }
        level.swap(upper);
    }
    return level.front();
}

void CPstNdbWriter::Commit()
{
    if (m_fd < 0)
        throw PstWriteError("PST file is not open");

    std::sort(m_nodes.begin(), m_nodes.end(), [](const auto& a, const auto& b) { return a.nid < b.nid; });
    for (size_t i = 1; i < m_nodes.size(); ++i)
        if (m_nodes[i].nid == m_nodes[i - 1].nid)
            throw PstWriteError("node id written twice: " + std::to_string(m_nodes[i].nid));
    if (m_nodes.empty())
        throw PstWriteError("a PST without nodes");
    m_nextNidIndex = pst::NidIndex(m_nodes.back().nid) + 1;
    constexpr size_t kEntry = PstNbtEntry::kSize;
    std::vector<PstBTreeEntry> nbtLeaves;
    for (size_t i = 0; i < m_nodes.size(); i += kNbtLeafMax)
    {
        const size_t n = std::min<size_t>(kNbtLeafMax, m_nodes.size() - i);
        uint8_t bytes[kNbtLeafMax * kEntry] = {};
        for (size_t k = 0; k < n; ++k)
        {
            const NodeRef& node = m_nodes[i + k];
            const PstNbtEntry entry{
                .nid = node.nid, .bidData = node.bidData, .bidSub = node.bidSub, .nidParent = node.nidParent};
            entry.Write(bytes + kEntry * k);
        }
        const PstBTreePageInfo info{
            .count = static_cast<uint8_t>(n), .maxCount = kNbtLeafMax, .entrySize = kEntry, .level = 0};
        nbtLeaves.push_back(WriteBTreePage(pst::kPageNBT, info, {bytes, kEntry * n}, m_nodes[i].nid));
    }
    std::vector<NodeRef>().swap(m_nodes);
    const PstBTreeEntry nbt = BuildIndexLevels(pst::kPageNBT, std::move(nbtLeaves));

    while (!m_blocks.empty())
        WriteBbtLeaf(std::min<size_t>(kBbtLeafMax, m_blocks.size()));
    std::vector<PstBbtEntry>().swap(m_blocks);
    const PstBTreeEntry bbt = BuildIndexLevels(pst::kPageBBT, std::move(m_bbtLeaves));
    m_bbtLeaves.clear();
    WriteMapsAndHeader(nbt, bbt);

    FlushBuffer();
    DrainWrites();
    // The flushes made while it was written may have met a failure that the fsync below no longer reports.
    int error = m_writer ? m_writer->FinishWriteBack() : m_writeBack ? m_writeBack->Finish() : 0;
    m_writer.reset();
    m_writeBack.reset();
    // On disk before it takes the name: a crash must not leave a name on a file of holes.
    if (error == 0 && ::fsync(m_fd) != 0)
        error = errno;
    if (error != 0)
    {
        Abandon();
        throw PstWriteError("cannot finish " + m_finalPath.string() + ": " + std::strerror(error));
    }
    // Named in one step, never writing through a link there. The new version of an added-to PST replaces
    // its original; a new PST replaces nothing: a file that took its name while it was written (another
    // program's, or another save's) stays, and this one takes the next free name of its series.
    const std::filesystem::path asked = m_finalPath;
    error = EEXIST;
    // Only a new file goes on to the next name: the new version of an added-to PST has one name to take.
    const unsigned tries = m_naming == Naming::NewFile ? kMaxAlternativeNames : 0;
    for (unsigned n = 0; error == EEXIST && n <= tries; ++n)
    {
        m_finalPath = AlternativePstName(asked, n);
        error = m_file.Name(m_finalPath, m_naming == Naming::ReplaceOriginal);
    }
    if (error != 0)
    {
        m_finalPath = asked;
        Abandon();
        throw PstWriteError("cannot give the finished file the name " + asked.string() +
                            (error == EEXIST && tries > 0 ? " or any of the next " + std::to_string(tries) +
                                                                " free names of its series: all are taken"
                                                          : std::string(": ") + std::strerror(error)));
    }
    m_fd = -1;
}

void CPstNdbWriter::WriteMapsAndHeader(const PstBTreeEntry& nbt, const PstBTreeEntry& bbt)
{
    // The file ends at the end of the last AMap region ([MS-PST] 2.6.1.1.2: it grows by whole regions).
    uint64_t lastAMap = RegionStart(m_region);
    uint64_t eof = lastAMap + pst::kAMapInterval;
    FinishRegion();
    uint8_t page[pst::kPageSize];

    // FMaps hold the longest free run of each AMap they cover; FPMaps mark every PMap (0xFF, as Outlook).
    for (uint64_t k = pst::kFirstFMapAMap; k <= m_region; k += pst::kFMapAMapStride)
    {
        std::memset(page, 0, sizeof page);
        for (uint64_t i = 0; i < kPageData; ++i)
        {
            uint64_t amap = k + i;
            page[i] = amap < m_freeRuns.size() ? m_freeRuns[amap] : 0xFF;
        }
        uint64_t ib = RegionStart(k) + 2 * pst::kPageSize;
        WritePage(ib, page, pst::kPageFMap, ib);
    }
    for (uint64_t k = pst::kFirstFPMapAMap; k <= m_region; k += pst::kFPMapAMapStride)
    {
        std::memset(page, 0, sizeof page);
        std::memset(page, 0xFF, kPageData);
        uint64_t ib = RegionStart(k) + 2 * pst::kPageSize; // never shares a region with an FMap
        WritePage(ib, page, pst::kPageFPMap, ib);
    }

    // An empty density list; Outlook rebuilds it when it wants one.
    std::memset(page, 0, sizeof page);
    WritePage(pst::kDListPage, page, pst::kPageDList, m_nextPageBid++);

    PstHeader header;
    header.nextPageBid = m_nextPageBid;
    header.nextNidIndex.fill(std::max<uint32_t>(m_nextNidIndex, m_nidIndexFloor)); // above everything used
    header.fileEof = eof;
    header.lastAMap = lastAMap;
    header.amapFree = m_freeBytes;
    header.nodeBTree = nbt.page;
    header.blockBTree = bbt.page;
    for (uint64_t i = 0; i < header.freeMap.size(); ++i)
        header.freeMap[i] = i < m_freeRuns.size() ? m_freeRuns[i] : 0xFF;
    header.freePageMap.fill(0xFF); // every PMap marked, as Outlook does
    header.cryptMethod = m_encrypt ? 0x01 : 0x00;
    header.nextBid = m_nextBid;
    const auto bytes = header.Encode();
    WriteAt(0, bytes.data(), bytes.size());

    FlushBuffer();
    DrainWrites();
    if (::ftruncate(m_fd, static_cast<off_t>(eof)) != 0)
        throw PstWriteError("cannot extend " + m_finalPath.string() + ": " + ErrnoText());
}

} // namespace velquin
