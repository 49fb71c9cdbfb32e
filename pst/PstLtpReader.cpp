// Heap, BTree-on-heap, property context and table context reading.
#include "pst/PstLtpReader.h"

#include "mapi/PropTags.h"

#include <algorithm>
#include <map>
#include <set>

namespace velquin
{
namespace
{

using pst::Hex;

constexpr int kMaxBthLevels = 8;
// bClientSig of the heaps read here.
constexpr uint8_t kHeapOfTable = 0x7C;
constexpr uint8_t kHeapOfProperties = 0xBC;
// The sizes of the headers of a heap (HNHDR) and of a table (TCINFO, before its column descriptions).
constexpr size_t kHeapHeaderSize = 12;
// The fixed part of TCINFO adds up as 1 + 1 + 8 + 4 + 4 + 4 = 22 bytes, so the column descriptions
// that ReadTableContext reads start at offset 22.
constexpr size_t kTableHeaderSize = 22;

// Every refusal in this file ends here, prefixed with the file's path; it never returns, so
// callers need no value after it.
[[noreturn]] void Damaged(const CPstFileReader& file, const std::string& what)
{
    throw PstReadError(PstReadError::Kind::Damaged, file.Path().string() + ": " + what);
}

// Gives the signature in hex, with a name for the two kinds read here: 0x7c becomes "0x7c (a table
// context)", any other value stays bare hex.
std::string HeapKind(uint8_t clientSig)
{
    return Hex(clientSig) + (clientSig == kHeapOfTable        ? " (a table context)"
                             : clientSig == kHeapOfProperties ? " (a property context)"
                                                              : "");
}

// One node's heap ([MS-PST] 2.3.1): its blocks, and the subnodes that large values live in.
class HeapReader
{
public:
    // Reads every data block of the node into memory and maps the subnodes before it checks the
    // header, so a node without data or subnodes fails on the header, not on the subnode read.
    HeapReader(CPstFileReader& file, uint64_t bidData, uint64_t bidSub, uint8_t clientSig)
        : m_file(file), m_blocks(file.ReadDataBlocks(bidData)), m_where(", in node data " + Hex(bidData))
    {
        // A NID that occurs twice in the subnode list keeps the data BID of its last entry.
        for (const auto& e : file.ReadSubnodes(bidSub))
            m_subnodes[e.nid] = e.bidData;
        // HNHDR: ibHnpm (2), bSig (1), bClientSig (1), hidUserRoot (4), rgbFillLevel (4).
        if (m_blocks.empty())
            Fail("a node's heap has no heap header: the node has no data");
        // Only the first block carries HNHDR; later blocks start with their own page-map offset,
        // which Get reads from their first two bytes.
        if (m_blocks[0].size() < kHeapHeaderSize)
            Fail("a node's heap has no heap header: its first block has " +
                 std::to_string(m_blocks[0].size()) + " bytes, a header takes " +
                 std::to_string(kHeapHeaderSize));
        if (m_blocks[0][2] != 0xEC)
            Fail("a node's heap has no heap header: signature " + Hex(m_blocks[0][2]) + ", expected 0xec");
        if (m_blocks[0][3] != clientSig)
            Fail("a node's heap is of another kind than expected: client signature " +
                 HeapKind(m_blocks[0][3]) + ", expected " + HeapKind(clientSig));
        // hidUserRoot is where the client's structure starts: the BTH header for a property
        // context, TCINFO for a table.
        m_userRoot = pst::Get32(m_blocks[0].data() + 4);
    }

    // Refuses the node as damaged, naming its data.
    [[noreturn]] void Fail(const std::string& what) const { Damaged(m_file, what + m_where); }

    uint32_t UserRoot() const { return m_userRoot; }

    // Returns a copy of one allocation's bytes; HID 0 yields an empty vector instead of a refusal,
    // which callers use for absent values.
    std::vector<uint8_t> Get(uint32_t hid) const
    {
        if (hid == 0)
            return {};
        if (pst::NidType(hid) != pst::kNidTypeHid)
            Fail("a heap reference is not a HID: " + Hex(hid) + " has NID type " + Hex(pst::NidType(hid)) +
                 ", expected " + Hex(pst::kNidTypeHid));
        // A HID: the block's index in the heap (16 bits), the allocation's index from 1 (11 bits), the type.
        const size_t blockIndex = hid >> 16;
        // For HID 0x00010040: blockIndex is 0x10040 >> 16 = 1, index is (0x40 >> 5) & 0x7FF = 2,
        // and the type bits are 0.
        const size_t index = (hid >> 5) & 0x7FF;
        if (blockIndex >= m_blocks.size())
            Fail("a heap reference points outside its heap: HID " + Hex(hid) + " names block " +
                 std::to_string(blockIndex) + ", the heap has " + std::to_string(m_blocks.size()));
        // Indices count from 1, since allocation i runs between offsets i - 1 and i; index 0 would
        // read before the offset array.
        if (index == 0)
            Fail("a heap reference points outside its heap: HID " + Hex(hid) +
                 " names allocation 0, expected 1 or above");
        const std::vector<uint8_t>& b = m_blocks[blockIndex];
        // HNPAGEMAP at ibHnpm: cAlloc (2), cFree (2), then cAlloc + 1 offsets (2 each) bounding the
        // allocations.
        const size_t ibHnpm = pst::Get16(b.data());
        // The 4 bytes are cAlloc and cFree, which must fit before cAlloc is read.
        if (ibHnpm + 4 > b.size())
            Fail("a heap page map lies outside its block: it starts at " + std::to_string(ibHnpm) +
                 ", block " + std::to_string(blockIndex) + " has " + std::to_string(b.size()) + " bytes");
        const size_t cAlloc = pst::Get16(b.data() + ibHnpm);
        if (index > cAlloc)
            Fail("a heap reference names a missing allocation: HID " + Hex(hid) + " names allocation " +
                 std::to_string(index) + ", block " + std::to_string(blockIndex) + " has " +
                 std::to_string(cAlloc));
        // The whole array of cAlloc + 1 offsets must fit, so both offsets of any allocation up to
        // cAlloc can be read.
        if (ibHnpm + 4 + 2 * (cAlloc + 1) > b.size())
            Fail("a heap page map lies outside its block: its " + std::to_string(cAlloc) +
                 " allocations end at " + std::to_string(ibHnpm + 4 + 2 * (cAlloc + 1)) + ", block " +
                 std::to_string(blockIndex) + " has " + std::to_string(b.size()) + " bytes");
        const size_t start = pst::Get16(b.data() + ibHnpm + 4 + 2 * (index - 1));
        const size_t end = pst::Get16(b.data() + ibHnpm + 4 + 2 * index);
        // An allocation must lie before the page map; start equal to end is allowed and gives an
        // empty value.
        if (start > end || end > ibHnpm)
            Fail("a heap allocation has bad bounds: HID " + Hex(hid) + " runs from " + std::to_string(start) +
                 " to " + std::to_string(end) + ", expected an end at or after its start and at most " +
                 std::to_string(ibHnpm) + ", where the page map starts");
        return {b.begin() + start, b.begin() + end};
    }

    // A value by HNID: a heap allocation, or the data of a subnode of the node.
    // The values of one node are stored once each, so together they are no larger than the file; cells
    // that all name one large value would otherwise take memory growing with the square of the file's size.
    std::vector<uint8_t> Value(uint32_t hnid)
    {
        std::vector<uint8_t> value;
        // Any NID type other than HID is taken as the NID of a subnode of this node.
        if (pst::NidType(hnid) == pst::kNidTypeHid)
        {
            value = Get(hnid);
        }
        else
        {
            auto it = m_subnodes.find(hnid);
            if (it == m_subnodes.end())
                Fail("a value names a missing subnode: " + Hex(hnid) + ", of " +
                     std::to_string(m_subnodes.size()) + " subnodes");
            value = m_file.ReadData(it->second);
        }
        // The sum counts every call, repeats of one HNID included: in a 1,000,000-byte file a
        // 400,000-byte value named three times fails on the third call, at 1,200,000 bytes.
        m_valueBytes += value.size();
        if (m_valueBytes > m_file.FileSize())
            Fail("a node's values add up to more than the file: " + std::to_string(m_valueBytes) +
                 " bytes so far, the file has " + std::to_string(m_file.FileSize()));
        return value;
    }

    // The blocks stay apart rather than joined, so ReadTableContext can cut rows within each
    // block; rows never span two blocks.
    std::vector<std::vector<uint8_t>> SubnodeBlocks(uint32_t nid) const
    {
        auto it = m_subnodes.find(nid);
        if (it == m_subnodes.end())
            Fail("a table names a missing row matrix: subnode " + Hex(nid) + ", of " +
                 std::to_string(m_subnodes.size()) + " subnodes");
        return m_file.ReadDataBlocks(it->second);
    }

    // The records of a BTree-on-heap whose header is at hid, in key order.
    std::vector<std::vector<uint8_t>> BTreeRecords(uint32_t hid, uint8_t& cbKey, uint8_t& cbEnt) const
    {
        // BTHHEADER: bType (1), cbKey (1), cbEnt (1), bIdxLevels (1), hidRoot (4).
        std::vector<uint8_t> header = Get(hid);
        if (header.size() < 8)
            Fail("a BTree-on-heap has no header: HID " + Hex(hid) + " holds " +
                 std::to_string(header.size()) + " bytes, a header takes 8");
        if (header[0] != 0xB5)
            Fail("a BTree-on-heap has no header: HID " + Hex(hid) + " has signature " + Hex(header[0]) +
                 ", expected 0xb5");
        // cbKey and cbEnt are passed out so the caller can check the record layout it expects.
        cbKey = header[1];
        cbEnt = header[2];
        std::vector<std::vector<uint8_t>> out;
        // With a record size of 0 the loop in Collect would never advance; refusing a zero key
        // keeps every record at least one byte.
        if (cbKey == 0)
            Fail("a BTree-on-heap has keys of no size (cbKey 0 in HID " + Hex(hid) + ")");
        std::set<uint32_t> seen;
        // hidRoot is at offset 4 and bIdxLevels at offset 3; a hidRoot of 0 means an empty tree
        // and yields no records.
        Collect(pst::Get32(header.data() + 4), header[3], cbKey, cbEnt, out, seen);
        return out;
    }

private:
    // Depth first: at level 0 each record is copied whole; above it each record is a key and a
    // 4-byte child HID, visited in stored order, so records come out in the order the index keeps
    // them.
    void Collect(uint32_t hid, int level, uint8_t cbKey, uint8_t cbEnt,
                 std::vector<std::vector<uint8_t>>& out, std::set<uint32_t>& seen) const
    {
        if (hid == 0)
            return;
        // The level comes straight from bIdxLevels and drops by one per call, so this check bounds
        // the recursion at the first call.
        if (level > kMaxBthLevels)
            Fail("a BTree-on-heap is too deep: " + std::to_string(level) + " index levels, at most " +
                 std::to_string(kMaxBthLevels));
        // Each allocation of the tree is named once; records that all name one allocation would make a
        // heap of a few records take for ever.
        if (!seen.insert(hid).second)
            Fail("a BTree-on-heap names one allocation twice: HID " + Hex(hid));
        std::vector<uint8_t> records = Get(hid);
        // For a property context (cbKey 2, cbEnt 6) a leaf record is 8 bytes and an index record 2
        // + 4 = 6; bytes left over that cannot hold a whole record are ignored.
        const size_t size = level == 0 ? size_t(cbKey) + cbEnt : size_t(cbKey) + 4;
        for (size_t off = 0; off + size <= records.size(); off += size)
        {
            if (level == 0)
                out.emplace_back(records.begin() + off, records.begin() + off + size);
            else
                Collect(pst::Get32(records.data() + off + cbKey), level - 1, cbKey, cbEnt, out, seen);
        }
    }

    // A reference: the reader must not outlive the file reader it was built on.
    CPstFileReader& m_file;
    std::vector<std::vector<uint8_t>> m_blocks;
    std::string m_where; // the node's data, as the messages name it
    std::map<uint32_t, uint64_t> m_subnodes;
    uint32_t m_userRoot = 0;
    uint64_t m_valueBytes = 0; // the bytes Value has handed out
};

// Cells stored in the row itself: the inline types and every type of 8 bytes; all other cells hold
// a 4-byte HNID.
bool IsFixedCell(uint16_t type)
{
    return pst::IsInlineType(type) || pst::CellSize(type) == 8;
}

// How many bytes of the 4-byte HNID field an inline value keeps: 1 for Boolean, 2 for Int16, 4 for
// all the rest.
size_t InlineSize(uint16_t type)
{
    return type == pst::kTypeBoolean ? 1 : type == pst::kTypeInt16 ? 2 : 4;
}

} // namespace

// Linear search that returns the first match, or nullptr; the pointer is valid only while props is
// not changed.
const PstProperty* FindPstProperty(const std::vector<PstProperty>& props, uint32_t tag)
{
    for (const auto& p : props)
        if (p.tag == tag)
            return &p;
    return nullptr;
}

// Reads the node's heap, walks its BTree from the user root, and turns each 8-byte record into a
// property, in the BTree's key order.
std::vector<PstProperty> ReadPropertyContext(CPstFileReader& file, uint64_t bidData, uint64_t bidSub)
{
    HeapReader heap(file, bidData, bidSub, kHeapOfProperties);
    uint8_t cbKey = 0, cbEnt = 0;
    auto records = heap.BTreeRecords(heap.UserRoot(), cbKey, cbEnt);
    // An empty property context passes whatever sizes its header gives.
    if (!records.empty() && (cbKey != 2 || cbEnt != 6))
        heap.Fail("a property context has records of the wrong size: keys of " + std::to_string(cbKey) +
                  " and data of " + std::to_string(cbEnt) + " bytes, expected 2 and 6");
    std::vector<PstProperty> out;
    out.reserve(records.size());
    for (const auto& r : records)
    {
        const uint16_t id = pst::Get16(r.data());
        const uint16_t type = pst::Get16(r.data() + 2);
        const uint32_t hnid = pst::Get32(r.data() + 4);
        PstProperty p;
        // The id goes in the high half and the type in the low half: id 0x3001 with type 0x001F
        // gives tag 0x3001001F.
        p.tag = (uint32_t(id) << 16) | type;
        if (pst::IsInlineType(type))
        {
            // The value is the HNID field's low bytes, lowest first, so a Boolean keeps one byte
            // and an Int16 two.
            for (size_t i = 0; i < InlineSize(type); ++i)
                p.value.push_back(static_cast<uint8_t>(hnid >> (8 * i)));
        }
        else
        {
            p.value = heap.Value(hnid);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Reads TCINFO from the user root, checks each column against the row layout, then cuts the row
// matrix into rows and keeps only the cells whose existence bit is set.
PstTable ReadTableContext(CPstFileReader& file, uint64_t bidData, uint64_t bidSub)
{
    HeapReader heap(file, bidData, bidSub, kHeapOfTable);
    // TCINFO: bType (1), cCols (1), rgib (8), hidRowIndex (4), hnidRows (4), hidIndex (4), then cCols
    // TCOLDESC of 8 bytes each.
    std::vector<uint8_t> info = heap.Get(heap.UserRoot());
    if (info.size() < kTableHeaderSize)
        heap.Fail("a table context has no table header: it has " + std::to_string(info.size()) +
                  " bytes, a header takes " + std::to_string(kTableHeaderSize));
    if (info[0] != kHeapOfTable)
        heap.Fail("a table context has no table header: signature " + Hex(info[0]) + ", expected " +
                  Hex(kHeapOfTable));
    if (info.size() < kTableHeaderSize + 8 * size_t(info[1]))
        heap.Fail("a table context has no table header: it has " + std::to_string(info.size()) +
                  " bytes, its " + std::to_string(info[1]) + " columns take " +
                  std::to_string(kTableHeaderSize + 8 * size_t(info[1])));
    PstTable table;
    // rgib starts at offset 2; the word at 6 ends the fixed cells (and starts the cell-existence
    // bits), the word at 8 is the whole row size; hnidRows follows hidRowIndex at 14.
    const uint16_t rowSize = pst::Get16(info.data() + 8);
    const uint16_t endFixed = pst::Get16(info.data() + 6);
    const uint32_t hnidRows = pst::Get32(info.data() + 14);
    // Stays 0 when the table has no row-id column, so row ids are then read from the row's first
    // four bytes.
    uint16_t rowIdIb = 0;
    for (size_t i = 0; i < info[1]; ++i)
    {
        const uint8_t* d = info.data() + 22 + 8 * i;
        PstTableColumn c{pst::Get32(d), pst::Get16(d + 4), d[6], d[7]};
        // The cell must end within the fixed part and its bit's byte must lie before rowSize: with
        // endFixed 20 and rowSize 22, bit 9 falls in byte 21 and passes, while bit 16 falls in
        // byte 22 and fails.
        if (size_t(c.ib) + c.cb > endFixed || c.bit / 8 + endFixed >= rowSize + 0u)
            heap.Fail("a table column lies outside its row: column " + Hex(c.tag) + " takes " +
                      std::to_string(c.cb) + " bytes at " + std::to_string(c.ib) + " and bit " +
                      std::to_string(c.bit) + ", the row's fixed part ends at " + std::to_string(endFixed) +
                      " and its cell bits at " + std::to_string(rowSize));
        if (c.tag == PR_LTP_ROW_ID)
            rowIdIb = c.ib;
        table.columns.push_back(c);
    }
    // A table without rows still returns its columns.
    if (rowSize == 0 || hnidRows == 0)
        return table;

    std::vector<std::vector<uint8_t>> blocks;
    // A HID means the whole matrix is one heap allocation; any other NID names a subnode whose
    // blocks hold the rows.
    if (pst::NidType(hnidRows) == pst::kNidTypeHid)
        blocks.push_back(heap.Get(hnidRows));
    else
        blocks = heap.SubnodeBlocks(hnidRows);
    for (const auto& block : blocks)
    {
        // Rows are taken whole from each block; a tail shorter than a row is skipped.
        for (size_t off = 0; off + rowSize <= block.size(); off += rowSize)
        {
            const uint8_t* row = block.data() + off;
            const uint8_t* ceb = row + endFixed;
            PstTableRow r;
            r.rowId = pst::Get32(row + rowIdIb);
            for (const PstTableColumn& c : table.columns)
            {
                // Row id and row version are never turned into cells; bit 0 is the 0x80 bit of the
                // first existence byte.
                if (c.tag == PR_LTP_ROW_ID || c.tag == PR_LTP_ROW_VER ||
                    !(ceb[c.bit / 8] & (0x80 >> (c.bit % 8))))
                    continue;
                const uint16_t type = pst::TagType(c.tag);
                PstProperty p{c.tag, {}};
                // A Boolean keeps only its first byte even where the column is wider; other fixed
                // cells keep all cb bytes.
                if (IsFixedCell(type))
                    p.value.assign(row + c.ib,
                                   row + c.ib + std::min<size_t>(c.cb, type == pst::kTypeBoolean ? 1 : c.cb));
                else if (c.cb == 4)
                    p.value = heap.Value(pst::Get32(row + c.ib));
                else
                    heap.Fail("a table cell of a variable type is not 4 bytes: column " + Hex(c.tag) +
                              " has " + std::to_string(c.cb));
                r.cells.push_back(std::move(p));
            }
            table.rows.push_back(std::move(r));
        }
    }
    return table;
}

} // namespace velquin
