// A property context ([MS-PST] 2.3.3): a node's properties as a BTree-on-heap keyed by property id, with
// values over 3580 bytes in subnodes of the node.
#pragma once

#include "pst/CPstHeapBuilder.h"
#include "pst/PstProperty.h"

#include <optional>
#include <vector>

namespace velquin
{

class CPstPropertyContext
{
public:
    // Values too large for the heap are written at once as subnodes added to `subnodes`. Of two properties
    // with the same id the later one wins (a PC holds one value per id).
    CPstPropertyContext(CPstNdbWriter& writer, std::vector<PstProperty> props, CPstSubnodeList& subnodes);

    // Adds or replaces a property whose value lives in the record itself (sizes do not change with it).
    // Replacing one that is there already patches the built heap in place: the size properties are set
    // this way after StoredBytes, and the heap is then built only once.
    void SetInline(PstProperty prop);
    // Bytes this context occupies: the heap plus the values in subnodes.
    uint64_t StoredBytes();
    // Writes the heap; returns the node's data BID.
    uint64_t Write();

private:
    struct Record
    {
        uint16_t id;
        uint16_t type;
        std::vector<uint8_t> heapValue; // for values stored in the heap
        uint32_t hnid = 0;              // for inline values and subnodes
        bool inHeap = false;
    };
    // Builds the heap once; later calls reuse it until a property is added.
    CPstHeapBuilder& Heap();
    // The BTree record of m_records[index] in the built heap.
    uint8_t* RecordAt(size_t index);

    CPstNdbWriter& m_writer;
    std::vector<Record> m_records; // sorted by id
    uint64_t m_largeBytes = 0;
    std::optional<CPstHeapBuilder> m_heap;
    std::vector<uint32_t> m_leafHids; // the BTH leaves of m_heap, holding the records in order
};

} // namespace velquin
