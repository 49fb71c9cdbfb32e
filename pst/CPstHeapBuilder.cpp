// Heap-on-node serialization and BTree-on-heap construction.
#include "pst/CPstHeapBuilder.h"

#include <algorithm>
#include <cstring>

namespace velquin
{
namespace
{

// HIDs carry the allocation index in 11 bits, counted from 1, so one block takes at most 2047
// allocations.
constexpr size_t kMaxAllocsPerBlock = 2047; // hidIndex has 11 bits

// [MS-PST] 2.3.1.5: the fill level of a heap block from its free bytes.
uint8_t FillLevel(size_t freeBytes)
{
    // The first limit the free bytes reach gives the level: 3000 free bytes is below 3584 but at
    // least 2560, so level 1; fewer than 8 gives 15.
    static const size_t kLimits[] = {3584, 2560, 2048, 1792, 1536, 1280, 1024, 768,
                                     512,  256,  128,  64,   32,   16,   8};
    for (uint8_t level = 0; level < 15; ++level)
        if (freeBytes >= kLimits[level])
            return level;
    return 15;
}

// Header and data padded to even, then the 4 bytes of counts and allocs + 1 two-byte offsets;
// header 2 with 16 data bytes in 2 allocations gives 18 + 4 + 6 = 28.
size_t SerializedSize(size_t header, const std::vector<uint8_t>& bytes, size_t allocs)
{
    return pst::AlignUp(header + bytes.size(), 2) + 4 + 2 * (allocs + 1);
}

} // namespace

CPstHeapBuilder::CPstHeapBuilder(uint8_t clientSig) : m_clientSig(clientSig)
{
    // Block 0 always exists, so the first Allocate has a block to try.
    m_blocks.emplace_back();
}

size_t CPstHeapBuilder::HeaderSize(size_t blockIndex)
{
    if (blockIndex == 0)
        return 12; // HNHDR
    if (blockIndex % 128 == 8)
        return 66; // HNBITMAPHDR
    return 2;      // HNPAGEHDR
}

bool CPstHeapBuilder::Fits(size_t blockIndex, size_t size) const
{
    const Block& b = m_blocks[blockIndex];
    if (b.starts.size() >= kMaxAllocsPerBlock)
        return false;
    // Sizes the block as it would be with one more allocation: starts.size() + 2 counts the new
    // offset and the closing one.
    return pst::AlignUp(HeaderSize(blockIndex) + b.bytes.size() + size, 2) + 4 + 2 * (b.starts.size() + 2) <=
           pst::kMaxBlockData;
}

uint32_t CPstHeapBuilder::Allocate(std::span<const uint8_t> data)
{
    if (data.size() > pst::kMaxHeapAlloc)
        throw PstWriteError("heap allocation of " + std::to_string(data.size()) + " bytes is too large");
    // Only the last block is tried; when it cannot take the data, a new block is opened, and
    // earlier blocks are never refilled.
    if (!Fits(m_blocks.size() - 1, data.size()))
    {
        // The block index occupies the HID's top 16 bits.
        if (m_blocks.size() >= 0xFFFF)
            throw PstWriteError("heap of a PST node is full");
        const size_t full = m_blocks.size() - 1;
        // With a spill writer, a full plain block is written at once and its bytes freed. Block 0
        // and bitmap blocks stay in memory because their fill nibbles describe later blocks.
        if (m_spill && full != 0 && HeaderSize(full) == 2)
            WriteBlock(*m_spill, full);
        m_blocks.emplace_back();
    }
    size_t blockIndex = m_blocks.size() - 1;
    Block& b = m_blocks.back();
    // starts is relative to the data after the header; SerializeBlock adds the header size.
    b.starts.push_back(static_cast<uint16_t>(b.bytes.size()));
    b.bytes.insert(b.bytes.end(), data.begin(), data.end());
    // The third allocation of block 2 gives (2 << 16) | (3 << 5) = 0x20060.
    return static_cast<uint32_t>((blockIndex << 16) | (b.starts.size() << 5));
}

// The span points into the block's vector, so any later Allocate into that block can invalidate
// it.
std::span<uint8_t> CPstHeapBuilder::Get(uint32_t hid)
{
    Block& b = m_blocks.at(hid >> 16);
    // A written block's bytes were released, so its allocations can no longer be reached.
    if (b.bid)
        throw PstWriteError("heap allocation " + std::to_string(hid) + " was written already");
    size_t index = ((hid >> 5) & 0x7FF) - 1;
    size_t start = b.starts.at(index);
    // An allocation ends where the next one starts; the last one ends at the end of the block's
    // bytes.
    size_t end = index + 1 < b.starts.size() ? b.starts[index + 1] : b.bytes.size();
    return {b.bytes.data() + start, end - start};
}

size_t CPstHeapBuilder::BlockSize(size_t i) const
{
    const Block& b = m_blocks[i];
    // Written blocks report their recorded size, since their bytes are gone.
    return b.bid ? b.size : SerializedSize(HeaderSize(i), b.bytes, b.starts.size());
}

uint8_t CPstHeapBuilder::BlockFill(size_t i) const
{
    return m_blocks[i].bid ? m_blocks[i].fill : FillLevel(pst::kMaxBlockData - BlockSize(i));
}

void CPstHeapBuilder::SerializeBlock(size_t i, std::vector<uint8_t>& block) const
{
    // One fill level per nibble: even k goes in the low nibble, odd k in the high; blocks past the
    // end leave their nibbles zero.
    auto fillNibbles = [this](uint8_t* dst, size_t first, size_t count)
    {
        for (size_t k = 0; k < count && first + k < m_blocks.size(); ++k)
            dst[k / 2] |= static_cast<uint8_t>(BlockFill(first + k) << (4 * (k % 2)));
    };
    const Block& b = m_blocks[i];
    size_t header = HeaderSize(i);
    block.assign(header, 0);
    block.insert(block.end(), b.bytes.begin(), b.bytes.end());
    if (block.size() % 2)
        block.push_back(0);
    // ibHnpm, the offset of the page map, is the first field of every header kind.
    uint16_t ibHnpm = static_cast<uint16_t>(block.size());
    pst::Put16(block.data(), ibHnpm);
    if (i == 0)
    {
        block[2] = 0xEC; // bSig
        block[3] = m_clientSig;
        pst::Put32(block.data() + 4, m_userRoot);
        // HNHDR's fill levels cover blocks 0 to 7.
        fillNibbles(block.data() + 8, 0, 8);
    }
    else if (header == 66)
    {
        // A bitmap header's 64 bytes cover its own block and the next 127.
        fillNibbles(block.data() + 2, i, 128);
    }
    // HNPAGEMAP: cAlloc, cFree, then cAlloc + 1 offsets (the last one ends the last allocation).
    pst::Append16(block, static_cast<uint16_t>(b.starts.size()));
    pst::Append16(block, 0);
    for (uint16_t start : b.starts)
        pst::Append16(block, static_cast<uint16_t>(header + start));
    pst::Append16(block, static_cast<uint16_t>(header + b.bytes.size()));
}

void CPstHeapBuilder::WriteBlock(CPstNdbWriter& writer, size_t i)
{
    std::vector<uint8_t> bytes;
    SerializeBlock(i, bytes);
    Block& b = m_blocks[i];
    // Fill is taken before bid is set, because once bid is set BlockFill returns this stored value
    // instead.
    b.fill = BlockFill(i);
    b.size = static_cast<uint16_t>(bytes.size());
    b.bid = writer.WriteBlock(bytes);
    // Swapping with empty vectors releases the memory, which clear() would keep.
    std::vector<uint8_t>().swap(b.bytes);
    std::vector<uint16_t>().swap(b.starts);
}

uint64_t CPstHeapBuilder::SerializedBytes() const
{
    uint64_t bytes = 0;
    for (size_t i = 0; i < m_blocks.size(); ++i)
        bytes += BlockSize(i);
    return bytes;
}

// Writes the blocks still in memory, in index order, then a data tree over every block's bid and
// size.
uint64_t CPstHeapBuilder::Write(CPstNdbWriter& writer)
{
    std::vector<uint64_t> bids;
    std::vector<uint32_t> sizes;
    bids.reserve(m_blocks.size());
    sizes.reserve(m_blocks.size());
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        if (!m_blocks[i].bid)
            WriteBlock(writer, i);
        bids.push_back(m_blocks[i].bid);
        sizes.push_back(m_blocks[i].size);
    }
    return writer.WriteDataTree(bids, sizes);
}

uint32_t CPstHeapBuilder::AllocateBTreeHeader()
{
    // Eight zero bytes reserved for the BTHHEADER that BuildBTree fills in.
    const uint8_t header[8] = {};
    return Allocate(header);
}

void CPstHeapBuilder::BuildBTree(uint32_t headerHid, uint8_t cbKey, uint8_t cbEnt,
                                 const std::vector<uint8_t>& sortedRecords, std::vector<uint32_t>* leafHids)
{
    // BTHHEADER: bType 0xB5, cbKey, cbEnt, bIdxLevels, hidRoot (0 for no records).
    std::span<uint8_t> header = Get(headerHid);
    header[0] = 0xB5;
    header[1] = cbKey;
    header[2] = cbEnt;
    header[3] = 0;
    pst::Put32(header.data() + 4, 0);
    // An empty tree keeps hidRoot 0 and no index levels.
    if (sortedRecords.empty())
        return;

    struct Node
    {
        std::vector<uint8_t> firstKey;
        uint32_t hid;
    };
    std::vector<Node> level;
    // Records are cut into leaf allocations of at most perLeaf records; each leaf's key is the
    // first cbKey bytes of its first record.
    size_t leafRecord = size_t(cbKey) + cbEnt;
    size_t perLeaf = RecordsPerLeaf(leafRecord);
    for (size_t off = 0; off < sortedRecords.size(); off += perLeaf * leafRecord)
    {
        size_t n = std::min(perLeaf * leafRecord, sortedRecords.size() - off);
        std::span<const uint8_t> part(sortedRecords.data() + off, n);
        level.push_back({std::vector<uint8_t>(part.begin(), part.begin() + cbKey), Allocate(part)});
        if (leafHids)
            leafHids->push_back(level.back().hid);
    }
    uint8_t levels = 0;
    size_t indexRecord = size_t(cbKey) + 4;
    // An index record is a key and a 4-byte HID; each index node holds as many as fit in one heap
    // allocation.
    size_t perIndex = pst::kMaxHeapAlloc / indexRecord;
    // Each round builds one index level over the level below until a single node remains; levels
    // counts the rounds, and that node becomes hidRoot.
    while (level.size() > 1)
    {
        ++levels;
        std::vector<Node> upper;
        for (size_t i = 0; i < level.size(); i += perIndex)
        {
            std::vector<uint8_t> records;
            for (size_t k = i; k < std::min(level.size(), i + perIndex); ++k)
            {
                records.insert(records.end(), level[k].firstKey.begin(), level[k].firstKey.end());
                pst::Append32(records, level[k].hid);
            }
            upper.push_back({level[i].firstKey, Allocate(records)});
        }
        level.swap(upper);
    }
    // Allocations since Get may have moved the block's bytes.
    header = Get(headerHid);
    header[3] = levels;
    pst::Put32(header.data() + 4, level.front().hid);
}

} // namespace velquin
