// Property values, bags and the message model.
#include "mapi/MapiMessage.h"

#include "platform/CRdoError.h"
#include "platform/TextConv.h"

#include <cstdio>
#include <mutex>

namespace velquin
{
namespace
{

// One static empty object per type, built on first use, so the readers below can return a
// reference even when the value holds another kind.
template <typename T>
const T& EmptyOf()
{
    static const T empty{};
    return empty;
}

// The last dot and what follows it ("report.tar.gz" gives ".gz"); empty when there is no dot, when
// the dot is the first character (".profile"), or when it ends the name ("notes.").
std::string ExtensionOf(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == fileName.size())
        return {};
    return fileName.substr(dot);
}

} // namespace

// Strips one pair of braces, checks the 36-character 8-4-4-4-12 shape, collects the 32 hex digits,
// then reorders them into the on-disk layout; "{" alone or "{}" fail the brace or length check.
std::optional<MapiGuid> MapiGuid::Parse(const std::string& text)
{
    std::string hex;
    size_t begin = 0, end = text.size();
    if (!text.empty() && text.front() == '{')
    {
        if (text.back() != '}')
            return std::nullopt;
        begin = 1;
        end = text.size() - 1;
    }
    // 8-4-4-4-12 hex digits.
    static const size_t kDashes[] = {8, 13, 18, 23};
    // The length is checked before any indexing, so the dash test below never reads past the text.
    if (end - begin != 36)
        return std::nullopt;
    for (size_t i = begin; i < end; ++i)
    {
        const size_t pos = i - begin;
        const bool dash = pos == kDashes[0] || pos == kDashes[1] || pos == kDashes[2] || pos == kDashes[3];
        // A character must be a dash at positions 8, 13, 18 and 23 and nowhere else, so "-" in
        // place of a digit is rejected as well as a missing dash.
        if (dash != (text[i] == '-'))
            return std::nullopt;
        if (!dash)
        {
            if (HexDigitValue(text[i]) < 0)
                return std::nullopt;
            hex += text[i];
        }
    }
    // Bytes in the order the text shows them, two hex digits each; hex holds exactly 32 digits
    // here.
    uint8_t raw[16];
    for (int i = 0; i < 16; ++i)
        raw[i] = uint8_t(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
    // The text shows Data1..Data3 big-endian; on disk they are little-endian.
    MapiGuid g;
    // Reverses Data1 and swaps each of Data2 and Data3: text beginning "00112233-4455-6677" gives
    // bytes 33 22 11 00 55 44 77 66, and Data4 is copied as is.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        g.bytes[i] = raw[order[i]];
    return g;
}

std::string MapiGuid::ToString() const
{
    const auto& b = bytes;
    char buf[40];
    // Undoes the byte order of Parse, so Parse(ToString()) gives the same GUID; the 38 characters
    // and the terminator fit in 40.
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return buf;
}

// The numbers are positions in the Storage variant and must follow its order of members; the
// constructor and the PropertyBag readers rely on them.
int MapiValue::StorageIndexOf(uint16_t type)
{
    switch (type)
    {
    case PT_NULL:
        return 0;
    case PT_SHORT:
    case PT_LONG:
    case PT_BOOLEAN:
    case PT_I8:
    case PT_CURRENCY:
    case PT_ERROR:
    case PT_SYSTIME:
        return 1;
    case PT_FLOAT:
    case PT_DOUBLE:
    case PT_APPTIME:
        return 2;
    case PT_UNICODE:
    case PT_STRING8:
        return 3;
    case PT_BINARY:
    case PT_CLSID:
    case PT_OBJECT:
        return 4;
    case PT_MV_SHORT:
    case PT_MV_LONG:
    case PT_MV_I8:
    case PT_MV_CURRENCY:
    case PT_MV_SYSTIME:
        return 5;
    case PT_MV_FLOAT:
    case PT_MV_DOUBLE:
    case PT_MV_APPTIME:
        return 6;
    case PT_MV_UNICODE:
    case PT_MV_STRING8:
        return 7;
    case PT_MV_BINARY:
    case PT_MV_CLSID:
        return 8;
    default:
        return -1;
    }
}

// Every value passes here, also the deferred ones, which is why they are built from an empty value
// of the right kind.
MapiValue::MapiValue(uint16_t type, Storage value) : m_type(type), m_value(std::move(value))
{
    const int want = StorageIndexOf(type);
    if (want < 0 || size_t(want) != m_value.index())
    {
        char text[64];
        std::snprintf(text, sizeof text, "property type 0x%04X does not fit the value", type);
        throw CRdoError(CRdoError::Code::BadArgument, "MapiValue", text);
    }
    // std::get cannot throw here, since the index check above passed.
    if (type == PT_CLSID && std::get<Bytes>(m_value).size() != 16)
        throw CRdoError(CRdoError::Code::BadArgument, "MapiValue", "a CLSID needs 16 bytes");
    // Invariant 5.
    if (auto* text = std::get_if<std::string>(&m_value))
        ReplaceNulCharacters(*text);
    else if (auto* texts = std::get_if<std::vector<std::string>>(&m_value))
        for (std::string& each : *texts)
            ReplaceNulCharacters(each);
}

// Held by a shared_ptr so that every copy of a value sees one build: make, the flag that it ran,
// and its result.
struct MapiValue::Deferred
{
    std::function<Storage()> make;
    std::once_flag once;
    Storage value;
};

// m_value stays an empty Bytes; once m_deferred is set, Raw reads only the built value.
MapiValue MapiValue::DeferredBinary(std::function<Bytes()> make)
{
    MapiValue v(PT_BINARY, Bytes());
    v.m_deferred = std::make_shared<Deferred>();
    v.m_deferred->make = [make = std::move(make)] { return Storage(make()); };
    return v;
}

MapiValue MapiValue::DeferredText(std::function<std::string()> make)
{
    MapiValue v(PT_UNICODE, std::string());
    v.m_deferred = std::make_shared<Deferred>();
    // The constructor never sees the built text, so the U+0000 replacement of invariant 5 is done
    // here.
    v.m_deferred->make = [make = std::move(make)]
    {
        std::string text = make();
        ReplaceNulCharacters(text); // as for every text value
        return Storage(std::move(text));
    };
    return v;
}

// A value that is deferred already is shared by its copies, so it is returned unchanged.
MapiValue MapiValue::Shared(MapiValue value)
{
    if (value.m_deferred)
        return value;
    value.m_deferred = std::make_shared<Deferred>();
    value.m_deferred->value = std::move(value.m_value);
    // Marks the flag as done without running make, which is empty here; otherwise Built would call
    // the empty function and throw std::bad_function_call.
    std::call_once(value.m_deferred->once, [] {}); // built already
    return value;
}

const MapiValue::Storage& MapiValue::Built() const
{
    Deferred& d = *m_deferred;
    // If make throws, call_once leaves the flag unset, so the next reader runs make again.
    std::call_once(d.once, [&d] { d.value = d.make(); });
    return d.value;
}

bool operator==(const MapiValue& a, const MapiValue& b)
{
    // Raw builds a deferred value, so comparing can run its make.
    return a.m_type == b.m_type && a.Raw() == b.Raw();
}

int64_t MapiValue::AsInt() const
{
    // An integer of any integer type; a value of another kind reads as 0.
    if (auto* v = std::get_if<int64_t>(&Raw()))
        return *v;
    return 0;
}

double MapiValue::AsDouble() const
{
    if (auto* v = std::get_if<double>(&Raw()))
        return *v;
    return 0.0;
}

const std::string& MapiValue::AsText() const
{
    // The reference points into the value (or its shared built storage) and lasts as long as that
    // does.
    if (auto* v = std::get_if<std::string>(&Raw()))
        return *v;
    return EmptyOf<std::string>();
}

const Bytes& MapiValue::AsBytes() const
{
    if (auto* v = std::get_if<Bytes>(&Raw()))
        return *v;
    return EmptyOf<Bytes>();
}

const std::vector<int64_t>& MapiValue::AsInts() const
{
    if (auto* v = std::get_if<std::vector<int64_t>>(&Raw()))
        return *v;
    return EmptyOf<std::vector<int64_t>>();
}

const std::vector<double>& MapiValue::AsDoubles() const
{
    if (auto* v = std::get_if<std::vector<double>>(&Raw()))
        return *v;
    return EmptyOf<std::vector<double>>();
}

const std::vector<std::string>& MapiValue::AsTexts() const
{
    if (auto* v = std::get_if<std::vector<std::string>>(&Raw()))
        return *v;
    return EmptyOf<std::vector<std::string>>();
}

const std::vector<Bytes>& MapiValue::AsBinaries() const
{
    if (auto* v = std::get_if<std::vector<Bytes>>(&Raw()))
        return *v;
    return EmptyOf<std::vector<Bytes>>();
}

void PropertyBag::Set(uint32_t tag, MapiValue value)
{
    // Keyed by id only: a second Set with another type under the same id replaces the first value.
    m_props[PROP_ID(tag)] = std::move(value);
}

void PropertyBag::AppendBinary(uint32_t tag, Bytes value)
{
    // operator[] inserts a PT_NULL value when the id is absent, which the type test below then
    // replaces.
    MapiValue& slot = m_props[PROP_ID(tag)];
    if (slot.m_type != PT_MV_BINARY)
        slot = MapiValue::MvBinary({});
    else if (slot.m_deferred)
        slot = MapiValue::MvBinary(slot.AsBinaries()); // storage of its own before it changes
    // std::get cannot throw: slot is now a PT_MV_BINARY value with no deferred part.
    std::get<std::vector<Bytes>>(slot.m_value).push_back(std::move(value));
}

const MapiValue* PropertyBag::Find(uint32_t tag) const
{
    auto it = m_props.find(PROP_ID(tag));
    return it == m_props.end() ? nullptr : &it->second;
}

void PropertyBag::Remove(uint32_t tag)
{
    m_props.erase(PROP_ID(tag));
}

std::string PropertyBag::GetText(uint32_t tag, const std::string& fallback) const
{
    const MapiValue* v = Find(tag);
    // A text is answered only for a single text value; an integer or list under that id gives the
    // fallback.
    return v && MapiValue::StorageIndexOf(v->Type()) == 3 ? v->AsText() : fallback;
}

int64_t PropertyBag::GetInt(uint32_t tag, int64_t fallback) const
{
    const MapiValue* v = Find(tag);
    return v && MapiValue::StorageIndexOf(v->Type()) == 1 ? v->AsInt() : fallback;
}

const Bytes* PropertyBag::GetBinary(uint32_t tag) const
{
    const MapiValue* v = Find(tag);
    return v && MapiValue::StorageIndexOf(v->Type()) == 4 ? &v->AsBytes() : nullptr;
}

// unique_ptr cannot be copied, so the embedded message is copied deep.
MapiAttachment::MapiAttachment(const MapiAttachment& other)
    : props(other.props), embedded(other.embedded ? std::make_unique<MapiMessage>(*other.embedded) : nullptr),
      bDataMissing(other.bDataMissing)
{
}

MapiAttachment& MapiAttachment::operator=(const MapiAttachment& other)
{
    if (this != &other)
    {
        props = other.props;
        embedded = other.embedded ? std::make_unique<MapiMessage>(*other.embedded) : nullptr;
        bDataMissing = other.bDataMissing;
    }
    return *this;
}

// Defaulted here, where MapiMessage is complete, as destroying the unique_ptr needs its full type.
MapiAttachment::MapiAttachment(MapiAttachment&&) noexcept = default;
MapiAttachment& MapiAttachment::operator=(MapiAttachment&&) noexcept = default;
MapiAttachment::~MapiAttachment() = default;

MapiRecipient& MapiMessage::AddRecipient(int32_t type, const std::string& name,
                                         const std::string& smtpAddress)
{
    // The returned reference holds only until the next recipient is added, since the vector may
    // move its rows.
    MapiRecipient& r = m_recipients.emplace_back();
    r.props.SetLong(PR_RECIPIENT_TYPE, type);
    r.props.SetText(PR_DISPLAY_NAME, name.empty() ? smtpAddress : name);
    r.props.SetText(PR_ADDRTYPE, "SMTP");
    r.props.SetText(PR_EMAIL_ADDRESS, smtpAddress);
    r.props.SetText(PR_SMTP_ADDRESS, smtpAddress);
    r.props.SetLong(PR_OBJECT_TYPE, MAPI_MAILUSER);
    r.props.SetLong(PR_DISPLAY_TYPE, DT_MAILUSER);
    // PR_ROWID is the row's 0-based position among the recipients.
    r.props.SetLong(PR_ROWID, int32_t(m_recipients.size() - 1));
    return r;
}

MapiAttachment& MapiMessage::AddFileAttachment(const std::string& fileName, Bytes data)
{
    MapiAttachment& a = m_attachments.emplace_back();
    // PR_ATTACH_NUM is the attachment's 0-based index; PR_RENDERING_POSITION -1 means no place in
    // the body.
    a.props.SetLong(PR_ATTACH_NUM, int32_t(m_attachments.size() - 1));
    a.props.SetLong(PR_ATTACH_METHOD, ATTACH_BY_VALUE);
    a.props.SetLong(PR_RENDERING_POSITION, -1);
    if (!fileName.empty())
    {
        a.props.SetText(PR_ATTACH_FILENAME, fileName);
        a.props.SetText(PR_ATTACH_LONG_FILENAME, fileName);
        a.props.SetText(PR_DISPLAY_NAME, fileName);
        const std::string ext = ExtensionOf(fileName);
        if (!ext.empty())
            a.props.SetText(PR_ATTACH_EXTENSION, ext);
    }
    // PR_ATTACH_SIZE is a 32-bit long, so sizes above INT32_MAX are capped to it.
    a.props.SetLong(PR_ATTACH_SIZE, int32_t(std::min<size_t>(data.size(), INT32_MAX)));
    a.props.SetBinary(PR_ATTACH_DATA_BIN, std::move(data));
    return a;
}

MapiAttachment& MapiMessage::AddEmbeddedMessage(const std::string& displayName, MapiMessage message)
{
    MapiAttachment& a = m_attachments.emplace_back();
    a.props.SetLong(PR_ATTACH_NUM, int32_t(m_attachments.size() - 1));
    a.props.SetLong(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
    a.props.SetLong(PR_RENDERING_POSITION, -1);
    a.props.SetText(PR_DISPLAY_NAME, displayName);
    // Setting the embedded message with ATTACH_EMBEDDED_MSG keeps invariant 4.
    a.embedded = std::make_unique<MapiMessage>(std::move(message));
    return a;
}

uint16_t MapiMessage::NamedPropertyId(const MapiNamedProperty& name)
{
    auto it = m_namedIndex.find(name);
    if (it != m_namedIndex.end())
        return it->second;
    // Allows 0x7FFF names, ids 0x8000 to 0xFFFE; the third name asked for gets 0x8002.
    if (m_named.size() >= 0x7FFF)
        throw CRdoError(CRdoError::Code::BadArgument, "NamedPropertyId", "no free named property id left");
    // Ids are dense and in the order first asked, which NamedProperties relies on.
    const uint16_t id = uint16_t(kFirstNamedPropertyId + m_named.size());
    m_named.push_back(name);
    m_namedIndex.emplace(name, id);
    return id;
}

std::optional<uint16_t> MapiMessage::FindNamedPropertyId(const MapiNamedProperty& name) const
{
    auto it = m_namedIndex.find(name);
    if (it == m_namedIndex.end())
        return std::nullopt;
    return it->second;
}

const MapiNamedProperty* MapiMessage::NamedPropertyOf(uint16_t id) const
{
    // Ids below 0x8000 or past the last allocated one give nullptr; the subtraction runs only once
    // id is at least the first named id.
    if (id < kFirstNamedPropertyId || size_t(id - kFirstNamedPropertyId) >= m_named.size())
        return nullptr;
    return &m_named[id - kFirstNamedPropertyId];
}

void MapiMessage::SetNamed(const MapiNamedProperty& name, MapiValue value)
{
    const uint16_t id = NamedPropertyId(name);
    // The tag carries the value's own type; the id is allocated when the name is new.
    m_props.Set(PROP_TAG(value.Type(), id), std::move(value));
}

void MapiMessage::AppendNamedBinary(const MapiNamedProperty& name, Bytes value)
{
    m_props.AppendBinary(PROP_TAG(PT_MV_BINARY, NamedPropertyId(name)), std::move(value));
}

const MapiValue* MapiMessage::FindNamed(const MapiNamedProperty& name) const
{
    auto id = FindNamedPropertyId(name);
    // PT_NULL stands in for any type, as Find looks only at the id.
    return id ? m_props.Find(PROP_TAG(PT_NULL, *id)) : nullptr;
}

std::string_view MapiMessage::BodyView() const
{
    const MapiValue* body = m_props.Find(PR_BODY);
    // The view points into the stored value and holds only while PR_BODY is neither changed nor
    // removed.
    return body ? std::string_view(body->AsText()) : std::string_view(); // AsText: empty unless text
}

std::string_view MapiMessage::HtmlBodyView() const
{
    // The bytes of a binary PR_HTML, else its text.
    if (const Bytes* html = m_props.GetBinary(PR_HTML))
        return std::string_view(reinterpret_cast<const char*>(html->data()), html->size());
    const MapiValue* text = m_props.Find(PR_HTML);
    return text ? std::string_view(text->AsText()) : std::string_view();
}

bool operator==(const MapiMessage& a, const MapiMessage& b)
{
    // m_namedIndex is derived from m_named, so it needs no comparison; the repair notes are left
    // out.
    if (!(a.m_props == b.m_props && a.m_recipients == b.m_recipients && a.m_named == b.m_named &&
          a.m_attachments.size() == b.m_attachments.size()))
        return false;
    for (size_t i = 0; i < a.m_attachments.size(); ++i)
    {
        const auto& x = a.m_attachments[i];
        const auto& y = b.m_attachments[i];
        // Attachments are compared by their properties and, when there is one, their embedded
        // message deep.
        if (!(x.props == y.props) || bool(x.embedded) != bool(y.embedded))
            return false;
        if (x.embedded && !(*x.embedded == *y.embedded))
            return false;
    }
    return true;
}

} // namespace velquin
