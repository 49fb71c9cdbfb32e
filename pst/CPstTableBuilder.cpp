// Table context layout: rows of fixed cells ordered 8/4-byte, 2-byte, 1-byte, then the cell existence
// bitmap; TCOLDESCs sorted by tag.
#include "pst/CPstTableBuilder.h"

#include "mapi/PropTags.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace velquin
{
CPstTableBuilder::CPstTableBuilder(std::vector<uint32_t> columnTags, CPstNdbWriter* spill) : m_spill(spill)
{
    std::vector<uint32_t> tags{PR_LTP_ROW_ID, PR_LTP_ROW_VER};
    for (uint32_t tag : columnTags)
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);

    uint16_t ib = 0;
    auto place = [&](auto wanted)
    {
        for (uint32_t tag : tags)
        {
            uint8_t cb = pst::CellSize(pst::TagType(tag));
            if (!wanted(tag, cb))
                continue;
            m_columns.push_back({tag, ib, cb, static_cast<uint8_t>(m_columns.size())});
            ib = static_cast<uint16_t>(ib + cb);
        }
    };
    auto fixed = [](uint32_t tag) { return tag == PR_LTP_ROW_ID || tag == PR_LTP_ROW_VER; };
    place([&](uint32_t tag, uint8_t) { return fixed(tag); });
    place([&](uint32_t tag, uint8_t cb) { return !fixed(tag) && cb == 8; });
    place([&](uint32_t tag, uint8_t cb) { return !fixed(tag) && cb == 4; });
    m_end4 = ib;
    place([](uint32_t, uint8_t cb) { return cb == 2; });
    m_end2 = ib;
    place([](uint32_t, uint8_t cb) { return cb == 1; });
    m_end1 = ib;
    m_rowSize = static_cast<uint16_t>(m_end1 + (m_columns.size() + 7) / 8);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_byTag[m_columns[i].tag] = i;
    // A block of the row matrix holds whole rows ([MS-PST] 2.3.4.4).
    m_rowsPerBlock = pst::kMaxBlockData / m_rowSize;
    if (m_spill)
        m_heap.SpillTo(*m_spill);

    // Outlook's layout: the row index's BTHHEADER is the heap's first allocation (HID 0x20), TCINFO the
    // second and the user root; both are filled in by Write.
    m_rowIndexHeader = m_heap.AllocateBTreeHeader();
    std::vector<uint8_t> placeholder(22 + 8 * m_columns.size(), 0);
    m_tcinfo = m_heap.Allocate(placeholder);
    m_heap.SetUserRoot(m_tcinfo);
}

void CPstTableBuilder::WriteRowBlock(CPstNdbWriter& writer, std::span<const uint8_t> rows, bool last)
{
    // Every block of the row matrix but the last is a whole block: readers find row N at
    // (N / rows per block) * 8176 + (N % rows per block) * row size in the node's data.
    if (!last && rows.size() < pst::kMaxBlockData)
    {
        std::vector<uint8_t> padded(rows.begin(), rows.end());
        padded.resize(pst::kMaxBlockData, 0);
        m_rowBlockBids.push_back(writer.WriteBlock(padded));
        m_rowBlockSizes.push_back(static_cast<uint32_t>(padded.size()));
        return;
    }
    m_rowBlockBids.push_back(writer.WriteBlock(rows));
    m_rowBlockSizes.push_back(static_cast<uint32_t>(rows.size()));
}

void CPstTableBuilder::AddRow(uint32_t rowId, std::span<const PstProperty> cells)
{
    if (m_spill && m_rows.size() == m_rowsPerBlock * m_rowSize)
    {
        // The block is full: it goes out before the next row, so the last row added is still here.
        WriteRowBlock(*m_spill, m_rows, false);
        m_firstRowInMemory += m_rowsPerBlock;
        m_rows.clear();
    }
    size_t start = m_rows.size();
    m_rows.resize(start + m_rowSize, 0);
    FillRow(start, rowId, cells);
    m_rowIds.push_back(rowId);
}

void CPstTableBuilder::ReplaceRow(uint32_t rowId, std::span<const PstProperty> cells)
{
    for (size_t i = m_rowIds.size(); i-- > 0;)
    {
        if (m_rowIds[i] == rowId)
        {
            if (i < m_firstRowInMemory)
                throw PstWriteError("the table row of item " + std::to_string(rowId) +
                                    " was written already and cannot be replaced");
            size_t start = (i - m_firstRowInMemory) * m_rowSize;
            std::fill(m_rows.begin() + start, m_rows.begin() + start + m_rowSize, 0);
            FillRow(start, rowId, cells);
            return;
        }
    }
    AddRow(rowId, cells);
}

bool CPstTableBuilder::HasRowInMemory(uint32_t rowId) const
{
    for (size_t i = m_rowIds.size(); i-- > m_firstRowInMemory;)
        if (m_rowIds[i] == rowId)
            return true;
    return false;
}

void CPstTableBuilder::FillRow(size_t start, uint32_t rowId, std::span<const PstProperty> cells)
{
    uint8_t* row = m_rows.data() + start;
    uint8_t* ceb = row + m_end1;
    auto setBit = [ceb](uint8_t bit) { ceb[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8)); };

    pst::Put32(row, rowId);
    pst::Put32(row + 4, 1);
    setBit(0);
    setBit(1);
    for (const PstProperty& cell : cells)
    {
        auto it = m_byTag.find(cell.tag);
        if (it == m_byTag.end() || it->second < 2)
            continue;
        const Column& c = m_columns[it->second];
        uint16_t type = pst::TagType(c.tag);
        std::span<const uint8_t> value = cell.Bytes();
        std::vector<uint8_t> encoded;
        if (!cell.borrowedText.empty())
        {
            // A cell keeps at most kMaxHeapAlloc bytes, which the UTF-16 of this much UTF-8 always fills.
            AppendUtf16Le(encoded, Utf8PrefixBytes(cell.borrowedText, 2 * pst::kMaxHeapAlloc));
            value = encoded;
        }
        if (pst::IsInlineType(type) || c.cb == 8)
        {
            std::memcpy(row + c.ib, value.data(), std::min<size_t>(c.cb, value.size()));
        }
        else
        {
            size_t n = std::min(value.size(), pst::kMaxHeapAlloc) & ~size_t(1);
            if (type == pst::kTypeBinary)
                n = std::min(value.size(), pst::kMaxHeapAlloc);
            pst::Put32(row + c.ib, m_heap.Allocate(value.first(n)));
        }
        setBit(c.bit);
    }
}

uint64_t CPstTableBuilder::Write(CPstNdbWriter& writer, CPstSubnodeList& subnodes)
{
    // Row index: BTH of {dwRowID (4), dwRowIndex (4)} sorted by row id.
    std::vector<uint32_t> order(m_rowIds.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return m_rowIds[a] < m_rowIds[b]; });
    std::vector<uint8_t> index;
    index.reserve(order.size() * 8);
    for (uint32_t i : order)
    {
        pst::Append32(index, m_rowIds[i]);
        pst::Append32(index, i);
    }
    m_heap.BuildBTree(m_rowIndexHeader, 4, 4, index);

    // Row matrix: in the heap when it fits one allocation, else a subnode whose blocks hold whole rows.
    uint32_t hnidRows = 0;
    uint64_t matrixBytes = 0;
    if (m_rowBlockBids.empty() && !m_rows.empty() && m_rows.size() <= pst::kMaxHeapAlloc)
    {
        hnidRows = m_heap.Allocate(m_rows);
    }
    else if (!m_rowIds.empty())
    {
        const size_t perBlock = m_rowsPerBlock * m_rowSize;
        for (size_t off = 0; off < m_rows.size(); off += perBlock)
        {
            size_t n = std::min(perBlock, m_rows.size() - off);
            WriteRowBlock(writer, {m_rows.data() + off, n}, off + n == m_rows.size());
        }
        std::vector<uint8_t>().swap(m_rows);
        for (uint32_t n : m_rowBlockSizes)
            matrixBytes += n;
        hnidRows = subnodes.NewNid(pst::kNidTypeLtp);
        subnodes.Add(hnidRows, writer.WriteDataTree(m_rowBlockBids, m_rowBlockSizes), 0);
    }

    // TCINFO: bType 0x7C, cCols, rgib[TCI_4b, TCI_2b, TCI_1b, TCI_bm], hidRowIndex, hnidRows, hidIndex,
    // then TCOLDESC {tag, ibData, cbData, iBit} sorted by tag.
    std::span<uint8_t> info = m_heap.Get(m_tcinfo);
    info[0] = 0x7C;
    info[1] = static_cast<uint8_t>(m_columns.size());
    pst::Put16(info.data() + 2, m_end4);
    pst::Put16(info.data() + 4, m_end2);
    pst::Put16(info.data() + 6, m_end1);
    pst::Put16(info.data() + 8, m_rowSize);
    pst::Put32(info.data() + 10, m_rowIndexHeader);
    pst::Put32(info.data() + 14, hnidRows);
    pst::Put32(info.data() + 18, 0);
    std::vector<Column> sorted = m_columns;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    uint8_t* desc = info.data() + 22;
    for (const Column& c : sorted)
    {
        pst::Put32(desc, c.tag);
        pst::Put16(desc + 4, c.ib);
        desc[6] = c.cb;
        desc[7] = c.bit;
        desc += 8;
    }

    m_storedBytes = matrixBytes + m_heap.SerializedBytes();
    return m_heap.Write(writer);
}

} // namespace velquin
