// Name-to-id map streams: GUIDs, NAMEID entries, names, and the hash buckets Outlook looks names up in.
#include "pst/CPstNameMap.h"

#include "mapi/NamedPropertyStreams.h"
#include "platform/TextConv.h"
#include "pst/CPstPropertyContext.h"
#include "pst/PstLtpReader.h"

namespace velquin
{
namespace
{

// Bucket count; it is written as the Int32 value of kTagBucketCount, and bucket b is stored as
// binary property id 0x1000 + b, so the ids run from 0x1000 to 0x10FA.
constexpr uint32_t kBucketCount = 251;
// Each tag is property id in the high 16 bits and type in the low 16 bits, the same layout the
// bucket tags are built with below.
constexpr uint32_t kTagBucketCount = 0x00010003;
constexpr uint32_t kTagStreamGuid = 0x00020102;
constexpr uint32_t kTagStreamEntry = 0x00030102;
constexpr uint32_t kTagStreamString = 0x00040102;
constexpr uint32_t kFirstBucketId = 0x1000;

// wGuid values 1 and 2 stand for PS_MAPI and PS_PUBLIC_STRINGS without a GUID stream entry.
const MapiGuid kPsMapi = *MapiGuid::Parse(PS_MAPI);
const MapiGuid kPsPublicStrings = *MapiGuid::Parse(PS_PUBLIC_STRINGS);

} // namespace

// An already known name returns its id. A new name is appended and gets 0x8000 plus its slot, so
// with three slots in use it gets 0x8003.
uint16_t CPstNameMap::IdFor(const MapiNamedProperty& name)
{
    auto it = m_index.find(name);
    if (it != m_index.end())
        return it->second;
    // The size counts a loaded map's empty slots too. The cap of 0x7FFF slots keeps the largest id
    // at 0xFFFE.
    if (m_names.size() >= 0x7FFF)
        throw PstWriteError("the PST file has no named property ids left");
    uint16_t id = static_cast<uint16_t>(0x8000 + m_names.size());
    m_names.push_back(name);
    m_index.emplace(name, id);
    return id;
}

uint64_t CPstNameMap::Write(CPstNdbWriter& writer, std::vector<CPstNdbWriter::SubnodeEntry>& subnodes) const
{
    // A string name's bucket is found by the PST's CRC of its UTF-16LE bytes; 251 buckets.
    const NameHashPolicy policy{[](std::span<const uint8_t> utf16) { return pst::ComputeCrc(0, utf16); },
                                kBucketCount};
    // Empty slots of a loaded map are passed as nullptr.
    NamedPropertyStreams streams = BuildNamedPropertyStreams(
        m_names.size(), [this](size_t i) { return m_names[i] ? &*m_names[i] : nullptr; }, policy);

    std::vector<PstProperty> props;
    props.push_back(pst::MakeInt32(kTagBucketCount, kBucketCount));
    props.push_back(pst::MakeBinary(kTagStreamGuid, std::move(streams.guids)));
    props.push_back(pst::MakeBinary(kTagStreamEntry, std::move(streams.entries)));
    props.push_back(pst::MakeBinary(kTagStreamString, std::move(streams.strings)));
    // Bucket 250 gets the tag (0x10FA << 16) | binary type.
    for (uint32_t b = 0; b < kBucketCount; ++b)
        props.push_back(
            pst::MakeBinary(((kFirstBucketId + b) << 16) | pst::kTypeBinary, std::move(streams.buckets[b])));

    // Values too large for the context's heap go into this list, and it becomes the caller's
    // subnode entries.
    CPstSubnodeList list;
    CPstPropertyContext pc(writer, std::move(props), list);
    uint64_t bid = pc.Write();
    subnodes = list.Entries();
    return bid;
}

void CPstNameMap::Load(CPstFileReader& file, uint64_t bidData, uint64_t bidSub)
{
    const std::vector<PstProperty> props = ReadPropertyContext(file, bidData, bidSub);
    auto stream = [&props](uint32_t tag)
    {
        const PstProperty* p = FindPstProperty(props, tag);
        // A missing stream reads as empty: no entries means no names, and any entry that refers to
        // a missing GUID or string stream throws.
        return p ? p->value : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> guids = stream(kTagStreamGuid);
    const std::vector<uint8_t> entries = stream(kTagStreamEntry);
    const std::vector<uint8_t> strings = stream(kTagStreamString);
    auto damaged = [&file](const std::string& what)
    { throw PstReadError(PstReadError::Kind::Damaged, file.Path().string() + ": name-to-id map: " + what); };

    // Each NAMEID entry is 8 bytes. A partial entry at the end is ignored.
    for (size_t off = 0; off + 8 <= entries.size(); off += 8)
    {
        const uint32_t propertyId = pst::Get32(entries.data() + off);
        const uint16_t guidAndKind = pst::Get16(entries.data() + off + 4);
        const uint16_t index = pst::Get16(entries.data() + off + 6);
        // Bit 0 marks a string name. The other bits pick the property set: 1 and 2 are fixed sets,
        // and 3 or more index the GUID stream from its start, so wGuid 5 reads bytes 32 to 47.
        const uint16_t wGuid = guidAndKind >> 1;
        MapiNamedProperty n;
        if (wGuid == 1)
            n.propertySet = kPsMapi;
        else if (wGuid == 2)
            n.propertySet = kPsPublicStrings;
        else if (wGuid >= 3 && (size_t(wGuid) - 3) * 16 + 16 <= guids.size())
            std::copy_n(guids.begin() + (size_t(wGuid) - 3) * 16, 16, n.propertySet.bytes.begin());
        else
            damaged("entry " + std::to_string(off / 8) + " names a missing GUID");
        if (guidAndKind & 1)
        {
            // For a string name, propertyId is a byte offset into the string stream. The record
            // there is a 4-byte length followed by that many UTF-16LE bytes.
            if (size_t(propertyId) + 4 > strings.size())
                damaged("entry " + std::to_string(off / 8) + " names a missing string");
            const uint32_t length = pst::Get32(strings.data() + propertyId);
            // For example, offset 8 with length 10 needs at least 22 bytes of stream.
            if (length % 2 || size_t(propertyId) + 4 + length > strings.size())
                damaged("entry " + std::to_string(off / 8) + " has a string of a bad length");
            std::u16string name;
            for (uint32_t k = 0; k < length; k += 2)
                name.push_back(static_cast<char16_t>(pst::Get16(strings.data() + propertyId + 4 + k)));
            n.isString = true;
            n.name = Utf16ToUtf8(name);
        }
        else
        {
            n.lid = propertyId;
        }
        // This keeps 0x8000 + index within 16 bits and matches the cap that IdFor enforces.
        if (index >= 0x7FFF)
            damaged("entry " + std::to_string(off / 8) + " has an index out of range");
        // Indexes may skip values; the skipped slots stay empty.
        if (m_names.size() <= index)
            m_names.resize(size_t(index) + 1);
        // Two entries for one name would make its id ambiguous; the first keeps it, as for a reader.
        if (!m_index.count(n))
            m_index.emplace(n, static_cast<uint16_t>(0x8000 + index));
        // A later entry with the same index replaces the slot's name.
        m_names[index] = std::move(n);
    }
    // Names that IdFor adds after this point make HasNewNames true.
    m_loaded = m_names.size();
}

} // namespace velquin
