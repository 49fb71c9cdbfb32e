// Reads the LTP layer of an existing PST ([MS-PST] 2.3): heap-on-node, BTree-on-heap, property contexts
// and table contexts, with values held in subnodes resolved. Values come back in the writer's on-disk form
// (PstProperty), so what is read can be written again unchanged.
#pragma once

#include "pst/CPstFileReader.h"
#include "pst/PstProperty.h"

#include <cstdint>
#include <vector>

namespace velquin
{

struct PstTableColumn
{
    uint32_t tag = 0;
    uint16_t ib = 0;
    uint8_t cb = 0;
    uint8_t bit = 0;
};

struct PstTableRow
{
    uint32_t rowId = 0;
    std::vector<PstProperty> cells; // only the cells that exist, PidTagLtpRowId/RowVer left out
};

struct PstTable
{
    std::vector<PstTableColumn> columns; // as the TCINFO lists them, sorted by tag
    std::vector<PstTableRow> rows;       // in row-matrix order
};

// The properties of a node's property context, in property-id order. Throws PstReadError when the heap,
// its B-tree or a value reference does not hold.
std::vector<PstProperty> ReadPropertyContext(CPstFileReader& file, uint64_t bidData, uint64_t bidSub);

// Columns and rows of a node's table context. Throws PstReadError like ReadPropertyContext.
PstTable ReadTableContext(CPstFileReader& file, uint64_t bidData, uint64_t bidSub);

// The value of a property in a list, or nullptr.
const PstProperty* FindPstProperty(const std::vector<PstProperty>& props, uint32_t tag);

} // namespace velquin
