// .msg files on our one-pass compound-file writer.
//
// Layout ([MS-OXMSG] 2.2, 2.4):
//  1. Every object (message, recipient, attachment, embedded message) is a storage with one property
//     stream "__properties_version1.0": a header (MsgPropertyStreamHeader: 32 bytes for the top message,
//     24 for an embedded one, 8 for recipients and attachments), then one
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
#include "msg/MsgWriter.h"

#include "mapi/NamedPropertyStreams.h"
#include "mapi/PropertyValueBytes.h"
#include "msg/CCompoundFileWriter.h"
#include "msg/MsgPropertyStreamHeader.h"
#include "platform/AtomicFile.h"
#include "platform/CRdoError.h"
#include "platform/Crc32.h"
#include "platform/LittleEndian.h"
#include "platform/TextConv.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <map>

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
            Append16(out, uint16_t(u));
    return out;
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
    type = StoredPropertyType(type); // invariant 3: 8-bit text is stored as Unicode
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
    Append32(entries, tag);
    Append32(entries, kEntryFlags);
    auto variable = [&](std::string bytes, uint32_t size)
    {
        m_file.AddStream(storage, SubstgName(tag), std::move(bytes));
        Append32(entries, size);
        Append32(entries, 0);
    };
    // Fixed-size values sit in the entry's 8-byte slot, multi-values of fixed-size elements in a stream.
    uint64_t bits = 0;
    size_t fixedSize = 0;
    if (FixedValueBits(value, bits, fixedSize))
    {
        Append64(entries, bits);
        return;
    }
    if (std::string elements; AppendFixedMultiValue(value, elements))
    {
        const uint32_t size = uint32_t(elements.size());
        variable(std::move(elements), size);
        return;
    }
    switch (type)
    {
    case PT_UNICODE:
    {
        if (value.AsText().size() > kViewedTextBytes)
        {
            // A long body goes into the file from the message, not through a UTF-16 copy of its own.
            const uint64_t size = m_file.AddUtf16StreamView(storage, SubstgName(tag), value.AsText());
            Append32(entries, uint32_t(std::min<uint64_t>(size + 2, 0xFFFFFFFF)));
            Append32(entries, 0);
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
        Append32(entries, uint32_t(b.size()));
        Append32(entries, 0);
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
            Append32(lengths, uint32_t(bytes.size()));
            if (type != PT_MV_UNICODE)
                Append32(lengths, 0);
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
    MsgPropertyStreamHeader header;
    if (kind != 2)
    {
        // We number recipients and attachments 0..n-1, so the next free id is the count.
        header.recipientCount = header.nextRecipientId = uint32_t(message->Recipients().size());
        header.attachmentCount = header.nextAttachmentId = uint32_t(message->Attachments().size());
    }
    header.AppendTo(entries, kind == 0   ? MsgPropertyStreamHeader::Owner::TopMessage
                             : kind == 1 ? MsgPropertyStreamHeader::Owner::EmbeddedMessage
                                         : MsgPropertyStreamHeader::Owner::RecipientOrAttachment);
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
        Append32(entries, PR_ATTACH_DATA_OBJ);
        Append32(entries, kEntryFlags);
        Append32(entries, 0xFFFFFFFFu);
        Append32(entries, 0);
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
    // A string name's bucket is found by the standard CRC-32 of its UTF-16LE bytes; 31 buckets.
    const NameHashPolicy policy{Crc32, 0x1F}; // the standard CRC-32 of a string name's UTF-16LE bytes
    NamedPropertyStreams streams = BuildNamedPropertyStreams(
        m_names.size(), [this](size_t i) { return &m_names[i]; }, policy);
    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    const uint32_t storage = file.AddStorage(CCompoundFileWriter::kRoot, "__nameid_version1.0");
    file.AddStream(storage, "__substg1.0_00020102", text(streams.guids));
    file.AddStream(storage, "__substg1.0_00030102", text(streams.entries));
    file.AddStream(storage, "__substg1.0_00040102", text(streams.strings));
    for (size_t bucket = 0; bucket < streams.buckets.size(); ++bucket)
    {
        if (streams.buckets[bucket].empty())
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "__substg1.0_%04X0102", unsigned(0x1000 + bucket));
        file.AddStream(storage, name, text(streams.buckets[bucket]));
    }
}

} // namespace

void WriteMsgTo(const MapiMessage& message, ByteSink& sink)
{
    CCompoundFileWriter file(kMsgClassId);
    NameMap names;
    Writer writer(file, names);
    writer.Object(CCompoundFileWriter::kRoot, message.Props(), &message, 0, &message, nullptr);
    names.Write(file);
    file.FinishTo(sink);
}

std::string BuildMsgFile(const MapiMessage& message)
{
    std::string out;
    StringSink sink(out);
    WriteMsgTo(message, sink);
    return out;
}

void WriteMsgFile(const MapiMessage& message, const std::filesystem::path& path)
{
    CommitFileAtomically(
        path, [&](ByteSink& sink) { WriteMsgTo(message, sink); }, "SaveAs");
}

} // namespace velquin
