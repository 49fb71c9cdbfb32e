// A heap-on-node ([MS-PST] 2.3.1) built in memory and serialized as the data blocks of one node, with
// the BTree-on-heap builder that property and table contexts index through.
#pragma once

#include "pst/CPstNdbWriter.h"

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

    // From now on every block that is full is written to writer at once and only its BID is kept, so a
    // heap of many megabytes (a large folder's contents table) holds one block in memory. The first
    // block and the bitmap blocks (HNBITMAPHDR, every 128th from the 8th) record the fill levels of
    // later blocks and wait for Write. Allocations in a written block can no longer be patched (Get).
    void SpillTo(CPstNdbWriter& writer) { m_spill = &writer; }

    // Returns the HID of a new allocation holding a copy of data (at most 3580 bytes; throws otherwise).
    uint32_t Allocate(std::span<const uint8_t> data);
    // The bytes of an allocation, for patching values known only later. Throws for a written block.
    std::span<uint8_t> Get(uint32_t hid);
    void SetUserRoot(uint32_t hid) { m_userRoot = hid; }

    // The total size of the node's data blocks (written or still to write).
    uint64_t SerializedBytes() const;
    // Writes the blocks not yet written and, for more than one block, the data tree over all of them;
    // returns the node's data BID.
    uint64_t Write(CPstNdbWriter& writer);

    // Reserves the BTHHEADER of a BTree-on-heap. Outlook's property and table contexts have it as their
    // heap's first allocation (HID 0x20), and readers written against Outlook's files (java-libpst and
    // its ports) look for it there whatever the HNHDR says: make this the heap's first call.
    uint32_t AllocateBTreeHeader();
    // A BTree-on-heap under the header reserved by AllocateBTreeHeader, over records sorted by key, each
    // cbKey + cbEnt bytes. leafHids, when given, receives the HIDs of the leaf allocations in key order;
    // each leaf holds RecordsPerLeaf records.
    void BuildBTree(uint32_t headerHid, uint8_t cbKey, uint8_t cbEnt,
                    const std::vector<uint8_t>& sortedRecords, std::vector<uint32_t>* leafHids = nullptr);
    static size_t RecordsPerLeaf(size_t recordSize) { return pst::kMaxHeapAlloc / recordSize; }

private:
    struct Block
    {
        std::vector<uint8_t> bytes;   // the allocations, back to back
        std::vector<uint16_t> starts; // start of each allocation within bytes
        uint64_t bid = 0;             // once written (then bytes and starts are released)
        uint16_t size = 0;            // serialized size, once written
        uint8_t fill = 0;             // fill level, once written
    };
    static size_t HeaderSize(size_t blockIndex);
    bool Fits(size_t blockIndex, size_t size) const;
    size_t BlockSize(size_t blockIndex) const;
    uint8_t BlockFill(size_t blockIndex) const;
    // HNHDR / HNPAGEHDR / HNBITMAPHDR, the allocations, HNPAGEMAP.
    void SerializeBlock(size_t blockIndex, std::vector<uint8_t>& out) const;
    void WriteBlock(CPstNdbWriter& writer, size_t blockIndex);

    uint8_t m_clientSig;
    uint32_t m_userRoot = 0;
    std::vector<Block> m_blocks;
    CPstNdbWriter* m_spill = nullptr;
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
