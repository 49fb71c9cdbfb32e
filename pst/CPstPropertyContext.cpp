// Property context layout: BTH records {wPropId, wPropType, dwValueHnid}.
#include "pst/CPstPropertyContext.h"

#include <algorithm>

namespace velquin
{
namespace
{

// Packs the first four value bytes (fewer if the value is shorter) little-endian into the record's
// dwValueHnid, with the missing high bytes left zero; bytes 01 02 give 0x0201.
uint32_t InlineValue(const PstProperty& p)
{
    uint32_t v = 0;
    const std::span<const uint8_t> bytes = p.Bytes();
    for (size_t i = 0; i < std::min<size_t>(4, bytes.size()); ++i)
        v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return v;
}

} // namespace

CPstPropertyContext::CPstPropertyContext(CPstNdbWriter& writer, std::vector<PstProperty> props,
                                         CPstSubnodeList& subnodes)
    : m_writer(writer)
{
    // A stable sort keeps the given order among equal ids, so the last of each run is the later
    // property; the skip below keeps only that one. m_records ends up sorted by id, which
    // SetInline's lower_bound relies on.
    std::stable_sort(props.begin(), props.end(),
                     [](const auto& a, const auto& b) { return pst::TagId(a.tag) < pst::TagId(b.tag); });
    for (size_t i = 0; i < props.size(); ++i)
    {
        if (i + 1 < props.size() && pst::TagId(props[i + 1].tag) == pst::TagId(props[i].tag))
            continue; // the later value of the same id wins
        PstProperty& p = props[i];
        Record r{pst::TagId(p.tag), pst::TagType(p.tag), {}, 0, false};
        if (pst::IsInlineType(r.type))
        {
            r.hnid = InlineValue(p);
        }
        else if (!p.borrowedText.empty())
        {
            // Text is written straight to its subnode as UTF-16, and bytes reports the size
            // written, which counts toward StoredBytes.
            uint64_t bytes = 0;
            uint32_t nid = subnodes.NewNid(pst::kNidTypeLtp);
            subnodes.Add(nid, writer.WriteUtf16Data(p.borrowedText, bytes), 0);
            m_largeBytes += bytes;
            r.hnid = nid;
        }
        else if (p.Bytes().size() <= pst::kMaxHeapAlloc)
        {
            // A borrowed value is copied into the record; an owned one is moved out of props,
            // which the constructor holds by value.
            if (p.borrowed.data())
                r.heapValue.assign(p.borrowed.begin(), p.borrowed.end());
            else
                r.heapValue = std::move(p.value);
            r.inHeap = true;
        }
        else
        {
            // Values too large for the heap get a subnode of their own, and the record's hnid is
            // that subnode's NID.
            uint32_t nid = subnodes.NewNid(pst::kNidTypeLtp);
            subnodes.Add(nid, writer.WriteData(p.Bytes()), 0);
            m_largeBytes += p.Bytes().size();
            r.hnid = nid;
        }
        m_records.push_back(std::move(r));
    }
}

uint8_t* CPstPropertyContext::RecordAt(size_t index)
{
    // The record {wPropId, wPropType, dwValueHnid} sits in its leaf at its index in key order.
    const size_t perLeaf = CPstHeapBuilder::RecordsPerLeaf(8);
    return m_heap->Get(m_leafHids.at(index / perLeaf)).data() + (index % perLeaf) * 8;
}

void CPstPropertyContext::SetInline(PstProperty prop)
{
    Record r{pst::TagId(prop.tag), pst::TagType(prop.tag), {}, InlineValue(prop), false};
    auto it = std::lower_bound(m_records.begin(), m_records.end(), r.id,
                               [](const Record& a, uint16_t id) { return a.id < id; });
    // Swapping an inline value for an inline one keeps the record count and order, so a built heap
    // is patched at the record's type (offset 2) and value (offset 4) instead of being rebuilt.
    if (it != m_records.end() && it->id == r.id && !it->inHeap)
    {
        *it = std::move(r);
        if (m_heap)
        {
            uint8_t* record = RecordAt(static_cast<size_t>(it - m_records.begin()));
            pst::Put16(record + 2, it->type);
            pst::Put32(record + 4, it->hnid);
        }
        return;
    }
    // Any other change shifts the records or adds a heap value, so the heap is dropped and Heap
    // rebuilds it on its next call.
    if (it != m_records.end() && it->id == r.id)
        *it = std::move(r);
    else
        m_records.insert(it, std::move(r));
    m_heap.reset();
}

CPstHeapBuilder& CPstPropertyContext::Heap()
{
    if (m_heap)
        return *m_heap;
    // Outlook's layout: the BTHHEADER first (HID 0x20, the user root), the BTree's leaves next, the values
    // after them; the leaves are written with the values' HIDs left open and patched once they are known.
    m_heap.emplace(0xBC);
    const uint32_t header = m_heap->AllocateBTreeHeader();
    m_heap->SetUserRoot(header);
    std::vector<uint8_t> records;
    records.reserve(m_records.size() * 8);
    for (const Record& r : m_records)
    {
        pst::Append16(records, r.id);
        pst::Append16(records, r.type);
        // Heap values get 0 here because their HIDs exist only after they are allocated below.
        pst::Append32(records, r.inHeap ? 0 : r.hnid);
    }
    m_leafHids.clear();
    // Key size 2 (wPropId) and data size 6 (wPropType, dwValueHnid) match the 8-byte records;
    // m_leafHids receives the leaves that RecordAt indexes.
    m_heap->BuildBTree(header, 2, 6, records, &m_leafHids);
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        if (!m_records[i].inHeap)
            continue;
        const uint32_t hid = m_heap->Allocate(m_records[i].heapValue);
        pst::Put32(RecordAt(i) + 4, hid);
    }
    return *m_heap;
}

uint64_t CPstPropertyContext::StoredBytes()
{
    // Builds the heap if needed; a later SetInline of an existing inline property only patches it,
    // so Write reuses the same heap.
    return m_largeBytes + Heap().SerializedBytes();
}

uint64_t CPstPropertyContext::Write()
{
    return Heap().Write(m_writer);
}

} // namespace velquin
