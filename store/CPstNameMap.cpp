// Name-to-id map streams: GUIDs, NAMEID entries, names, and the hash buckets Outlook looks names up in.
#include "store/CPstNameMap.h"

#include "platform/TextConv.h"
#include "store/CPstPropertyContext.h"
#include "store/PstLtpReader.h"

namespace velquin
{
namespace
{

constexpr uint32_t kBucketCount = 251;
constexpr uint32_t kTagBucketCount = 0x00010003;
constexpr uint32_t kTagStreamGuid = 0x00020102;
constexpr uint32_t kTagStreamEntry = 0x00030102;
constexpr uint32_t kTagStreamString = 0x00040102;
constexpr uint32_t kFirstBucketId = 0x1000;

// wGuid values 1 and 2 stand for PS_MAPI and PS_PUBLIC_STRINGS without a GUID stream entry.
const MapiGuid kPsMapi = *MapiGuid::Parse(PS_MAPI);
const MapiGuid kPsPublicStrings = *MapiGuid::Parse(PS_PUBLIC_STRINGS);

std::vector<uint8_t> Utf16Bytes(const std::string& utf8)
{
    std::vector<uint8_t> out;
    AppendUtf16Le(out, utf8);
    return out;
}

} // namespace

uint16_t CPstNameMap::IdFor(const MapiNamedProperty& name)
{
    auto it = m_index.find(name);
    if (it != m_index.end())
        return it->second;
    if (m_names.size() >= 0x7FFF)
        throw PstWriteError("the PST file has no named property ids left");
    uint16_t id = static_cast<uint16_t>(0x8000 + m_names.size());
    m_names.push_back(name);
    m_index.emplace(name, id);
    return id;
}

uint64_t CPstNameMap::Write(CPstNdbWriter& writer, std::vector<CPstNdbWriter::SubnodeEntry>& subnodes) const
{
    std::vector<uint8_t> guids;
    std::vector<uint8_t> entries;
    std::vector<uint8_t> strings;
    std::map<MapiGuid, uint16_t> guidIndex;
    std::vector<std::vector<uint8_t>> buckets(kBucketCount);

    for (size_t i = 0; i < m_names.size(); ++i)
    {
        if (!m_names[i])
            continue;
        const MapiNamedProperty& n = *m_names[i];
        uint16_t wGuid;
        if (n.propertySet == kPsMapi)
        {
            wGuid = 1;
        }
        else if (n.propertySet == kPsPublicStrings)
        {
            wGuid = 2;
        }
        else
        {
            auto [it, added] = guidIndex.emplace(n.propertySet, static_cast<uint16_t>(3 + guidIndex.size()));
            if (added)
                guids.insert(guids.end(), n.propertySet.bytes.begin(), n.propertySet.bytes.end());
            wGuid = it->second;
        }
        // NAMEID: dwPropertyID (the LID, or the name's offset in the string stream), then
        // (wGuid << 1 | N) and wPropIdx.
        uint32_t propertyId = n.lid;
        uint32_t hashKey = n.lid;
        if (n.isString)
        {
            std::vector<uint8_t> name = Utf16Bytes(n.name);
            propertyId = static_cast<uint32_t>(strings.size());
            hashKey = pst::ComputeCrc(0, name);
            pst::Append32(strings, static_cast<uint32_t>(name.size()));
            strings.insert(strings.end(), name.begin(), name.end());
            while (strings.size() % 4)
                strings.push_back(0);
        }
        uint16_t guidAndKind = static_cast<uint16_t>((wGuid << 1) | (n.isString ? 1 : 0));
        std::vector<uint8_t> nameId;
        pst::Append32(nameId, propertyId);
        pst::Append16(nameId, guidAndKind);
        pst::Append16(nameId, static_cast<uint16_t>(i));
        entries.insert(entries.end(), nameId.begin(), nameId.end());
        // Hash buckets hold the same NAMEID, except a string's dwPropertyID is the CRC of its name.
        pst::Put32(nameId.data(), hashKey);
        uint32_t bucket = (hashKey ^ guidAndKind) % kBucketCount;
        buckets[bucket].insert(buckets[bucket].end(), nameId.begin(), nameId.end());
    }

    std::vector<PstProperty> props;
    props.push_back(pst::MakeInt32(kTagBucketCount, kBucketCount));
    props.push_back(pst::MakeBinary(kTagStreamGuid, std::move(guids)));
    props.push_back(pst::MakeBinary(kTagStreamEntry, std::move(entries)));
    props.push_back(pst::MakeBinary(kTagStreamString, std::move(strings)));
    for (uint32_t b = 0; b < kBucketCount; ++b)
        props.push_back(
            pst::MakeBinary(((kFirstBucketId + b) << 16) | pst::kTypeBinary, std::move(buckets[b])));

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
        return p ? p->value : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> guids = stream(kTagStreamGuid);
    const std::vector<uint8_t> entries = stream(kTagStreamEntry);
    const std::vector<uint8_t> strings = stream(kTagStreamString);
    auto damaged = [&file](const std::string& what)
    { throw PstReadError(PstReadError::Kind::Damaged, file.Path().string() + ": name-to-id map: " + what); };

    for (size_t off = 0; off + 8 <= entries.size(); off += 8)
    {
        const uint32_t propertyId = pst::Get32(entries.data() + off);
        const uint16_t guidAndKind = pst::Get16(entries.data() + off + 4);
        const uint16_t index = pst::Get16(entries.data() + off + 6);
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
            if (size_t(propertyId) + 4 > strings.size())
                damaged("entry " + std::to_string(off / 8) + " names a missing string");
            const uint32_t length = pst::Get32(strings.data() + propertyId);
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
        if (index >= 0x7FFF)
            damaged("entry " + std::to_string(off / 8) + " has an index out of range");
        if (m_names.size() <= index)
            m_names.resize(size_t(index) + 1);
        // Two entries for one name would make its id ambiguous; the first keeps it, as for a reader.
        if (!m_index.count(n))
            m_index.emplace(n, static_cast<uint16_t>(0x8000 + index));
        m_names[index] = std::move(n);
    }
    m_loaded = m_names.size();
}

} // namespace velquin
