// A heap-on-node ([MS-PST] 2.3.1) built in memory and serialized as the data blocks of one node, with
// the BTree-on-heap builder that property and table contexts index through.
#pragma once

#include "store/CPstNdbWriter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velquin
{

class CPstHeapBuilder
{
public:
    // clientSig: bClientSig of the HNHDR (0xBC property context, 0x7C table context).
    explicit CPstHeapBuilder(uint8_t clientSig);

    // Returns the HID of a new allocation holding a copy of data (at most 3580 bytes; throws otherwise).
    uint32_t Allocate(std::span<const uint8_t> data);
    // The bytes of an allocation, for patching values known only later.
    std::span<uint8_t> Get(uint32_t hid);
    void SetUserRoot(uint32_t hid) { m_userRoot = hid; }

    // The node's data blocks: HNHDR / HNPAGEHDR / HNBITMAPHDR, allocations, HNPAGEMAP.
    std::vector<std::vector<uint8_t>> Serialize() const;
    // The total size of the blocks Serialize gives, without building them.
    uint64_t SerializedBytes() const;
    // Writes the blocks and, for more than one, the data tree over them; returns the node's data BID.
    uint64_t Write(CPstNdbWriter& writer) const;

    // A BTree-on-heap over records sorted by key, each cbKey + cbEnt bytes; returns the BTHHEADER's HID.
    // leafHids, when given, receives the HIDs of the leaf allocations in key order; each leaf holds
    // RecordsPerLeaf records.
    uint32_t BuildBTree(uint8_t cbKey, uint8_t cbEnt, const std::vector<uint8_t>& sortedRecords,
                        std::vector<uint32_t>* leafHids = nullptr);
    static size_t RecordsPerLeaf(size_t recordSize) { return pst::kMaxHeapAlloc / recordSize; }

private:
    struct Block
    {
        std::vector<uint8_t> bytes;   // the allocations, back to back
        std::vector<uint16_t> starts; // start of each allocation within bytes
    };
    static size_t HeaderSize(size_t blockIndex);
    bool Fits(size_t blockIndex, size_t size) const;

    uint8_t m_clientSig;
    uint32_t m_userRoot = 0;
    std::vector<Block> m_blocks;
};

// The subnodes of one node being built, and the local NIDs handed out for them.
class CPstSubnodeList
{
public:
    uint32_t NewNid(uint32_t nidType) { return pst::MakeNid(nidType, m_nextIndex++); }
    void Add(uint32_t nid, uint64_t bidData, uint64_t bidSub) { m_entries.push_back({nid, bidData, bidSub}); }
    std::vector<CPstNdbWriter::SubnodeEntry>& Entries() { return m_entries; }

private:
    uint32_t m_nextIndex = 0x400; // clear of the fixed recipient (0x692) and attachment (0x671) table NIDs
    std::vector<CPstNdbWriter::SubnodeEntry> m_entries;
};

} // namespace velquin
