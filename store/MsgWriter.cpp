// .msg files on our one-pass compound-file writer.
//
// Layout ([MS-OXMSG] 2.2, 2.4):
//  1. Every object (message, recipient, attachment, embedded message) is a storage with one property
//     stream "__properties_version1.0": a header (32 bytes for the top message: 8 reserved, next
//     recipient id, next attachment id, recipient count, attachment count, 8 reserved; 24 bytes for an
//     embedded message, without the last 8; 8 reserved bytes for recipients and attachments), then one
//     16-byte entry per property: tag (4, LE), flags (4, LE: readable | writable), value (8).
//  2. Fixed-size values (at most 8 bytes) sit in the entry. Every other value has its own stream
//     "__substg1.0_TTTTTTTT" (tag in hex); the entry holds its size (texts: stream size + 2, as if the
//     terminator were there) and 4 reserved bytes. Multi-valued texts and binaries add a length stream
//     and one stream per value ("-0000000N").
//  3. Text is written as PT_UNICODE (UTF-16LE) whatever type the model gave it, since the model's text
//     is UTF-8 and a Unicode file loses nothing.
//  4. Named properties: one map for the whole file in "__nameid_version1.0" at the top (GUID, entry and
//     string streams, plus the hash-bucket streams); every message of the tree, embedded ones included,
//     is renumbered onto it.
//  5. An embedded message lives in the attachment's storage "__substg1.0_3701000D"; its entry has the
//     size 0xFFFFFFFF.
#include "store/MsgWriter.h"

#include "platform/TextConv.h"
#include "store/AtomicFile.h"
#include "store/CCompoundFileWriter.h"
#include "store/CRdoError.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace velquin
{
namespace
{

constexpr uint32_t kEntryFlags = 0x00000006; // PROPATTR_READABLE | PROPATTR_WRITABLE
constexpr size_t kMaxObjects = 2048;
// CLSID of an Outlook message file, {00020D0B-0000-0000-C000-000000000046}, in disk order.
constexpr uint8_t kMsgClassId[16] = {0x0B, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Texts longer than this (in UTF-8) are encoded into the file where it is laid out.
constexpr size_t kViewedTextBytes = size_t(64) << 10;

[[noreturn]] void Fail(const std::string& what)
{
    throw CRdoError(CRdoError::Code::WriteFailed, "SaveAs", what);
}

void PutLe16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void PutLe32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

void PutLe64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

std::string Utf16Bytes(const std::string& utf8, bool terminator)
{
    std::u16string units = Utf8ToUtf16(utf8);
    if (terminator)
        units += u'\0';
    std::string out;
    if constexpr (std::endian::native == std::endian::little)
        out.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    else
        for (char16_t u : units)
            PutLe16(out, uint16_t(u));
    return out;
}

// The standard CRC-32 of the name's UTF-16LE bytes, which picks the hash bucket of a string name.
uint32_t NameCrc(const std::string& bytes)
{
    static uint32_t table[256];
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (uint32_t i = 0; i < 256; ++i)
                       {
                           uint32_t c = i;
                           for (int k = 0; k < 8; ++k)
                               c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                           table[i] = c;
                       }
                   });
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The file-wide named property map of invariant 4.
class NameMap
{
public:
    uint16_t IdOf(const MapiNamedProperty& name)
    {
        auto it = m_index.find(name);
        if (it != m_index.end())
            return it->second;
        if (m_names.size() >= 0x7FFF)
            Fail("more than 32767 named properties in one message");
        const uint16_t id = uint16_t(kFirstNamedPropertyId + m_names.size());
        m_names.push_back(name);
        m_index.emplace(name, id);
        return id;
    }

    void Write(CCompoundFileWriter& file) const;

private:
    std::vector<MapiNamedProperty> m_names;
    std::map<MapiNamedProperty, uint16_t> m_index;
};

class Writer
{
public:
    Writer(CCompoundFileWriter& file, NameMap& names) : m_file(file), m_names(names) {}

    // Writes one object's storage content (invariant 1); kind: 0 top, 1 embedded, 2 recipient/attachment.
    void Object(uint32_t storage, const PropertyBag& props, const MapiMessage* owner, int kind,
                const MapiMessage* message, const MapiMessage* embeddedChild);

private:
    uint32_t FileTag(uint16_t id, uint16_t type, const MapiMessage* owner);
    void Value(uint32_t storage, std::string& entries, uint32_t tag, const MapiValue& value);

    CCompoundFileWriter& m_file;
    NameMap& m_names;
};

std::string SubstgName(uint32_t tag)
{
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%08X", tag);
    return name;
}

uint32_t Writer::FileTag(uint16_t id, uint16_t type, const MapiMessage* owner)
{
    // Invariant 3: 8-bit text is stored as Unicode.
    if (type == PT_STRING8)
        type = PT_UNICODE;
    else if (type == PT_MV_STRING8)
        type = PT_MV_UNICODE;
    if (id >= kFirstNamedPropertyId)
    {
        const MapiNamedProperty* name = owner ? owner->NamedPropertyOf(id) : nullptr;
        if (!name)
        {
            char text[80];
            std::snprintf(text, sizeof text, "property 0x%04X%04X has no name in the message", id, type);
            Fail(text);
        }
        id = m_names.IdOf(*name);
    }
    return PROP_TAG(type, id);
}

void Writer::Value(uint32_t storage, std::string& entries, uint32_t tag, const MapiValue& value)
{
    const uint16_t type = PROP_TYPE(tag);
    PutLe32(entries, tag);
    PutLe32(entries, kEntryFlags);
    auto variable = [&](std::string bytes, uint32_t size)
    {
        m_file.AddStream(storage, SubstgName(tag), std::move(bytes));
        PutLe32(entries, size);
        PutLe32(entries, 0);
    };
    switch (type)
    {
    case PT_SHORT:
        PutLe64(entries, uint16_t(value.AsInt()));
        break;
    case PT_LONG:
    case PT_ERROR:
        PutLe64(entries, uint32_t(value.AsInt()));
        break;
    case PT_BOOLEAN:
        PutLe64(entries, value.AsInt() ? 1 : 0);
        break;
    case PT_FLOAT:
    {
        const float f = float(value.AsDouble());
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutLe64(entries, bits);
        break;
    }
    case PT_DOUBLE:
    case PT_APPTIME:
    {
        const double d = value.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutLe64(entries, bits);
        break;
    }
    case PT_I8:
    case PT_CURRENCY:
    case PT_SYSTIME:
        PutLe64(entries, uint64_t(value.AsInt()));
        break;
    case PT_UNICODE:
    {
        if (value.AsText().size() > kViewedTextBytes)
        {
            // A long body goes into the file from the message, not through a UTF-16 copy of its own.
            const uint64_t size = m_file.AddUtf16StreamView(storage, SubstgName(tag), value.AsText());
            PutLe32(entries, uint32_t(std::min<uint64_t>(size + 2, 0xFFFFFFFF)));
            PutLe32(entries, 0);
            break;
        }
        std::string bytes = Utf16Bytes(value.AsText(), false);
        const uint32_t size = uint32_t(bytes.size() + 2);
        variable(std::move(bytes), size);
        break;
    }
    case PT_BINARY:
    case PT_CLSID:
    {
        // The model outlives the file's assembly, so its bytes are copied only once, into the file.
        const Bytes& b = value.AsBytes();
        m_file.AddStreamView(storage, SubstgName(tag),
                             std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        PutLe32(entries, uint32_t(b.size()));
        PutLe32(entries, 0);
        break;
    }
    case PT_MV_SHORT:
    case PT_MV_LONG:
    case PT_MV_I8:
    case PT_MV_CURRENCY:
    case PT_MV_SYSTIME:
    {
        std::string bytes;
        for (int64_t v : value.AsInts())
        {
            if (type == PT_MV_SHORT)
                PutLe16(bytes, uint16_t(v));
            else if (type == PT_MV_LONG)
                PutLe32(bytes, uint32_t(v));
            else
                PutLe64(bytes, uint64_t(v));
        }
        const uint32_t size = uint32_t(bytes.size());
        variable(std::move(bytes), size);
        break;
    }
    case PT_MV_FLOAT:
    case PT_MV_DOUBLE:
    case PT_MV_APPTIME:
    {
        std::string bytes;
        for (double d : value.AsDoubles())
        {
            if (type == PT_MV_FLOAT)
            {
                const float f = float(d);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                PutLe32(bytes, bits);
            }
            else
            {
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                PutLe64(bytes, bits);
            }
        }
        const uint32_t size = uint32_t(bytes.size());
        variable(std::move(bytes), size);
        break;
    }
    case PT_MV_UNICODE:
    case PT_MV_BINARY:
    case PT_MV_CLSID:
    {
        // Invariant 2: a length stream and one stream per value.
        std::string lengths;
        const size_t count = type == PT_MV_UNICODE ? value.AsTexts().size() : value.AsBinaries().size();
        for (size_t i = 0; i < count; ++i)
        {
            std::string bytes;
            if (type == PT_MV_UNICODE)
                bytes = Utf16Bytes(value.AsTexts()[i], true);
            else
                bytes.assign(value.AsBinaries()[i].begin(), value.AsBinaries()[i].end());
            PutLe32(lengths, uint32_t(bytes.size()));
            if (type != PT_MV_UNICODE)
                PutLe32(lengths, 0);
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%08X", unsigned(i));
            m_file.AddStream(storage, SubstgName(tag) + suffix, std::move(bytes));
        }
        const uint32_t size = uint32_t(lengths.size());
        variable(std::move(lengths), size);
        break;
    }
    default:
    {
        char text[64];
        std::snprintf(text, sizeof text, "property type 0x%04X cannot be stored", type);
        Fail(text);
    }
    }
}

void Writer::Object(uint32_t storage, const PropertyBag& props, const MapiMessage* owner, int kind,
                    const MapiMessage* message, const MapiMessage* embeddedChild)
{
    std::string entries;
    if (kind == 2)
        entries.assign(8, '\0');
    else
    {
        const uint32_t recipients = uint32_t(message->Recipients().size());
        const uint32_t attachments = uint32_t(message->Attachments().size());
        entries.assign(8, '\0');
        PutLe32(entries, recipients);
        PutLe32(entries, attachments);
        PutLe32(entries, recipients);
        PutLe32(entries, attachments);
        if (kind == 0)
            entries.append(8, '\0');
    }
    for (const auto& [id, value] : props.Items())
    {
        if (value.Type() == PT_NULL || value.Type() == PT_OBJECT ||
            (embeddedChild && id == PROP_ID(PR_ATTACH_DATA_BIN)))
            continue;
        Value(storage, entries, FileTag(id, value.Type(), owner), value);
    }
    if (embeddedChild)
    {
        // Invariant 5.
        PutLe32(entries, PR_ATTACH_DATA_OBJ);
        PutLe32(entries, kEntryFlags);
        PutLe32(entries, 0xFFFFFFFFu);
        PutLe32(entries, 0);
        const uint32_t sub = m_file.AddStorage(storage, SubstgName(PR_ATTACH_DATA_OBJ));
        Object(sub, embeddedChild->Props(), embeddedChild, 1, embeddedChild, nullptr);
    }
    if (message)
    {
        if (message->Recipients().size() > kMaxObjects || message->Attachments().size() > kMaxObjects)
            Fail("more than 2048 recipients or attachments in one message");
        char name[40];
        for (size_t i = 0; i < message->Recipients().size(); ++i)
        {
            std::snprintf(name, sizeof name, "__recip_version1.0_#%08X", unsigned(i));
            const uint32_t sub = m_file.AddStorage(storage, name);
            Object(sub, message->Recipients()[i].props, message, 2, nullptr, nullptr);
        }
        for (size_t i = 0; i < message->Attachments().size(); ++i)
        {
            const MapiAttachment& a = message->Attachments()[i];
            std::snprintf(name, sizeof name, "__attach_version1.0_#%08X", unsigned(i));
            const uint32_t sub = m_file.AddStorage(storage, name);
            Object(sub, a.props, message, 2, nullptr, a.embedded.get());
        }
    }
    m_file.AddStream(storage, "__properties_version1.0", std::move(entries));
}

void NameMap::Write(CCompoundFileWriter& file) const
{
    static const MapiGuid kPsMapi = *MapiGuid::Parse(PS_MAPI);
    static const MapiGuid kPublicStrings = *MapiGuid::Parse(PS_PUBLIC_STRINGS);
    std::vector<MapiGuid> guids;
    std::string guidStream, entryStream, stringStream;
    std::map<uint16_t, std::string> buckets;
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        const MapiNamedProperty& n = m_names[i];
        uint32_t guidIndex;
        if (n.propertySet == kPsMapi)
            guidIndex = 1;
        else if (n.propertySet == kPublicStrings)
            guidIndex = 2;
        else
        {
            size_t g = 0;
            while (g < guids.size() && !(guids[g] == n.propertySet))
                ++g;
            if (g == guids.size())
            {
                guids.push_back(n.propertySet);
                guidStream.append(n.propertySet.bytes.begin(), n.propertySet.bytes.end());
            }
            guidIndex = uint32_t(g + 3);
        }
        const uint32_t indexAndKind = uint32_t(i) << 16 | guidIndex << 1 | (n.isString ? 1 : 0);
        uint32_t nameValue;
        uint32_t hashId;
        if (n.isString)
        {
            nameValue = uint32_t(stringStream.size());
            const std::string utf16 = Utf16Bytes(n.name, false);
            PutLe32(stringStream, uint32_t(utf16.size()));
            stringStream += utf16;
            while (stringStream.size() % 4)
                stringStream += '\0';
            hashId = NameCrc(utf16);
        }
        else
        {
            nameValue = n.lid;
            hashId = n.lid;
        }
        PutLe32(entryStream, nameValue);
        PutLe32(entryStream, indexAndKind);
        const uint16_t bucket =
            uint16_t(0x1000 + ((hashId ^ (guidIndex << 1 | (n.isString ? 1 : 0))) % 0x1F));
        std::string& b = buckets[bucket];
        PutLe32(b, hashId);
        PutLe32(b, indexAndKind);
    }
    const uint32_t storage = file.AddStorage(CCompoundFileWriter::kRoot, "__nameid_version1.0");
    file.AddStream(storage, "__substg1.0_00020102", std::move(guidStream));
    file.AddStream(storage, "__substg1.0_00030102", std::move(entryStream));
    file.AddStream(storage, "__substg1.0_00040102", std::move(stringStream));
    for (auto& [bucket, bytes] : buckets)
    {
        char name[32];
        std::snprintf(name, sizeof name, "__substg1.0_%04X0102", bucket);
        file.AddStream(storage, name, std::move(bytes));
    }
}

void BuildMsgFileInto(const MapiMessage& message, std::string& out)
{
    CCompoundFileWriter file(kMsgClassId);
    NameMap names;
    Writer writer(file, names);
    writer.Object(CCompoundFileWriter::kRoot, message.Props(), &message, 0, &message, nullptr);
    names.Write(file);
    file.FinishInto(out);
}

} // namespace

std::string BuildMsgFile(const MapiMessage& message)
{
    std::string out;
    BuildMsgFileInto(message, out);
    return out;
}

void WriteMsgFile(const MapiMessage& message, const std::filesystem::path& path)
{
    // One buffer per thread for all the files it writes; one that grew past 64 MiB for a huge message is
    // given back rather than kept for the rest of the run.
    thread_local std::string buffer;
    struct Shrink
    {
        ~Shrink()
        {
            if (buffer.capacity() > (size_t(64) << 20))
                std::string().swap(buffer);
        }
    } shrink;
    BuildMsgFileInto(message, buffer);
    CommitFileAtomically(path, buffer, "SaveAs");
}

} // namespace velquin
