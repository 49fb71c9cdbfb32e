// A table context ([MS-PST] 2.3.4): fixed columns, rows added one by one, written as a heap with TCINFO,
// a row index BTree and the row matrix (in the heap when small, else in a subnode of the table's node).
#pragma once

#include "pst/CPstHeapBuilder.h"
#include "pst/PstProperty.h"

#include <map>
#include <span>
#include <vector>

namespace velquin
{

class CPstTableBuilder
{
public:
    // columnTags: the table's columns besides PidTagLtpRowId / PidTagLtpRowVer, which every table has.
    // With spill, full blocks of rows and of the heap go to that writer as the rows come, so a table of
    // any length keeps about two blocks and 4 bytes a row in memory (a folder's contents table).
    explicit CPstTableBuilder(std::vector<uint32_t> columnTags, CPstNdbWriter* spill = nullptr);

    // Adds a row; cells whose tag is not a column are ignored, missing columns stay empty. Cell strings
    // over 3580 bytes are cut to that size (the full value stays in the object's own properties).
    void AddRow(uint32_t rowId, std::span<const PstProperty> cells);
    // Replaces the cells of the row with that id (adds the row when there is none). Throws
    // PstWriteError when that row was written already (only the last row is sure to be in memory).
    void ReplaceRow(uint32_t rowId, std::span<const PstProperty> cells);
    size_t RowCount() const { return m_rowIds.size(); }
    // True when the row with that id is still in memory (ReplaceRow can change it).
    bool HasRowInMemory(uint32_t rowId) const;

    // Writes the table's heap; a large row matrix becomes a subnode added to `subnodes`. Returns the BID.
    uint64_t Write(CPstNdbWriter& writer, CPstSubnodeList& subnodes);
    // Bytes written by the last Write (heap and row matrix).
    uint64_t StoredBytes() const { return m_storedBytes; }

private:
    void FillRow(size_t start, uint32_t rowId, std::span<const PstProperty> cells);
    // One block of the row matrix; the last one is as long as its rows, every other a whole block.
    void WriteRowBlock(CPstNdbWriter& writer, std::span<const uint8_t> rows, bool last);

    struct Column
    {
        uint32_t tag;
        uint16_t ib;
        uint8_t cb;
        uint8_t bit;
    };

    std::vector<Column> m_columns;      // in layout order; rowid first, rowver second
    std::map<uint32_t, size_t> m_byTag; // tag -> index in m_columns
    uint16_t m_end4 = 0, m_end2 = 0, m_end1 = 0, m_rowSize = 0;
    CPstHeapBuilder m_heap{0x7C};
    uint32_t m_rowIndexHeader = 0;
    uint32_t m_tcinfo = 0;
    CPstNdbWriter* m_spill = nullptr;
    size_t m_rowsPerBlock = 0;
    std::vector<uint8_t> m_rows; // the rows from m_firstRowInMemory on
    size_t m_firstRowInMemory = 0;
    std::vector<uint64_t> m_rowBlockBids; // row matrix blocks written already
    std::vector<uint32_t> m_rowBlockSizes;
    std::vector<uint32_t> m_rowIds;
    uint64_t m_storedBytes = 0;
};

} // namespace velquin
