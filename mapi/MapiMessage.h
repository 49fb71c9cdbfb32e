// The item model behind our store: a message with MAPI properties, named properties, recipients and
// attachments (files and embedded messages), as [MS-OXCMSG] and [MS-OXPROPS] describe an Outlook item.
//
// Invariants:
//  1. A property bag holds at most one value per property id; setting an id again replaces its value
//     and its type.
//  2. Text values are UTF-8 inside, whatever their type says (PT_UNICODE or PT_STRING8); the writers
//     turn them into UTF-16 for a Unicode file, so no text is squeezed through a code page.
//  3. Ids from 0x8000 are named properties; their (property set, id or name) is kept in the name map
//     of the message that owns the bag (also for its recipients and attachments). An embedded message
//     has its own map; writers that need one map per file renumber.
//  4. An attachment with method ATTACH_EMBEDDED_MSG has an embedded message; any other has none.
//  5. No text value holds U+0000: each becomes U+FFFD as the value is made, since every reader of the
//     formats we write would end the text there and lose the rest.
#pragma once

#include "mapi/PropTags.h"
#include "records/ItemRepair.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velquin
{

using Bytes = std::vector<uint8_t>;

// A GUID in its on-disk byte order ([MS-OXCDATA] 2.5.1: Data1, Data2, Data3 little-endian, then
// Data4 as is).
struct MapiGuid
{
    std::array<uint8_t, 16> bytes{};

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); nullopt when malformed.
    static std::optional<MapiGuid> Parse(const std::string& text);
    // The upper-case text with braces.
    std::string ToString() const;

    auto operator<=>(const MapiGuid&) const = default;
};

// One property value. Which member of the variant is used follows the type:
//   int64_t                  PT_SHORT, PT_LONG, PT_BOOLEAN (0/1), PT_I8, PT_CURRENCY, PT_ERROR,
//                            PT_SYSTIME (FILETIME ticks, UTC)
//   double                   PT_FLOAT, PT_DOUBLE, PT_APPTIME
//   std::string              PT_UNICODE, PT_STRING8 (UTF-8)
//   Bytes                    PT_BINARY, PT_CLSID (16 bytes), PT_OBJECT (unused; see MapiAttachment)
//   std::vector<int64_t>     the multi-valued integer and time types
//   std::vector<double>      PT_MV_FLOAT, PT_MV_DOUBLE, PT_MV_APPTIME
//   std::vector<std::string> PT_MV_UNICODE, PT_MV_STRING8
//   std::vector<Bytes>       PT_MV_BINARY, PT_MV_CLSID
class MapiValue
{
public:
    using Storage = std::variant<std::monostate, int64_t, double, std::string, Bytes, std::vector<int64_t>,
                                 std::vector<double>, std::vector<std::string>, std::vector<Bytes>>;

    MapiValue() = default; // PT_NULL

    static MapiValue Short(int16_t v) { return MapiValue(PT_SHORT, int64_t(v)); }
    static MapiValue Long(int32_t v) { return MapiValue(PT_LONG, int64_t(v)); }
    static MapiValue Boolean(bool v) { return MapiValue(PT_BOOLEAN, int64_t(v ? 1 : 0)); }
    static MapiValue I8(int64_t v) { return MapiValue(PT_I8, v); }
    static MapiValue Currency(int64_t v) { return MapiValue(PT_CURRENCY, v); }
    static MapiValue SysTime(uint64_t fileTime) { return MapiValue(PT_SYSTIME, int64_t(fileTime)); }
    static MapiValue Double(double v) { return MapiValue(PT_DOUBLE, v); }
    static MapiValue Float(float v) { return MapiValue(PT_FLOAT, double(v)); }
    static MapiValue AppTime(double v) { return MapiValue(PT_APPTIME, v); }
    static MapiValue Unicode(std::string utf8) { return MapiValue(PT_UNICODE, std::move(utf8)); }
    static MapiValue String8(std::string utf8) { return MapiValue(PT_STRING8, std::move(utf8)); }
    static MapiValue Binary(Bytes v) { return MapiValue(PT_BINARY, std::move(v)); }
    static MapiValue Clsid(const MapiGuid& g)
    {
        return MapiValue(PT_CLSID, Bytes(g.bytes.begin(), g.bytes.end()));
    }
    static MapiValue MvLong(std::vector<int64_t> v) { return MapiValue(PT_MV_LONG, std::move(v)); }
    static MapiValue MvI8(std::vector<int64_t> v) { return MapiValue(PT_MV_I8, std::move(v)); }
    static MapiValue MvSysTime(std::vector<int64_t> v) { return MapiValue(PT_MV_SYSTIME, std::move(v)); }
    static MapiValue MvDouble(std::vector<double> v) { return MapiValue(PT_MV_DOUBLE, std::move(v)); }
    static MapiValue MvUnicode(std::vector<std::string> v) { return MapiValue(PT_MV_UNICODE, std::move(v)); }
    static MapiValue MvBinary(std::vector<Bytes> v) { return MapiValue(PT_MV_BINARY, std::move(v)); }
    // A PT_BINARY value built on its first read, for values that cost time to build and that many
    // outputs never read (the compressed RTF body is needed by .msg and .pst, not by .eml or .pdf).
    // make runs once for the value and all its copies; if it throws, that reader gets the exception
    // and the next reader runs make again.
    static MapiValue DeferredBinary(std::function<Bytes()> make);
    // As DeferredBinary, for a PT_UNICODE text (a plain body derived from an HTML one).
    static MapiValue DeferredText(std::function<std::string()> make);
    // The value, its storage shared by its copies from now on: a deferred value can keep a copy of it to
    // build from, and a body of hundreds of MB is still held once.
    static MapiValue Shared(MapiValue value);

    // Any type with the storage it needs; throws CRdoError (BadArgument) when they do not match.
    MapiValue(uint16_t type, Storage value);

    uint16_t Type() const { return m_type; }
    bool IsMultiValued() const { return (m_type & MV_FLAG) != 0; }

    // Readers; each answers the empty value of its kind when the value holds another kind.
    int64_t AsInt() const;
    double AsDouble() const;
    const std::string& AsText() const;
    const Bytes& AsBytes() const;
    const std::vector<int64_t>& AsInts() const;
    const std::vector<double>& AsDoubles() const;
    const std::vector<std::string>& AsTexts() const;
    const std::vector<Bytes>& AsBinaries() const;
    const Storage& Raw() const { return m_deferred ? Built() : m_value; }

    // The storage kind (index into Storage) that a property type needs; -1 for an unknown type.
    static int StorageIndexOf(uint16_t type);

    // Equal types and values; a deferred value compares by the value it builds.
    friend bool operator==(const MapiValue& a, const MapiValue& b);

private:
    friend class PropertyBag; // appends to a multi-valued value in place
    struct Deferred;
    const Storage& Built() const;

    uint16_t m_type = PT_NULL;
    Storage m_value;
    std::shared_ptr<Deferred> m_deferred; // shared by copies, so the value is built once
};

// Properties of a message, a recipient row or an attachment, ordered by id.
class PropertyBag
{
public:
    // Sets the property; the type is the value's (the tag's type is ignored, so a caller may pass a
    // tag of PT_STRING8 with a Unicode value).
    void Set(uint32_t tag, MapiValue value);
    void SetText(uint32_t tag, std::string utf8) { Set(tag, MapiValue::Unicode(std::move(utf8))); }
    void SetLong(uint32_t tag, int32_t v) { Set(tag, MapiValue::Long(v)); }
    void SetBool(uint32_t tag, bool v) { Set(tag, MapiValue::Boolean(v)); }
    void SetTime(uint32_t tag, uint64_t fileTime) { Set(tag, MapiValue::SysTime(fileTime)); }
    void SetBinary(uint32_t tag, Bytes v) { Set(tag, MapiValue::Binary(std::move(v))); }
    // Appends one value to the PT_MV_BINARY property of the tag's id, in place: a list built one value at
    // a time costs time linear in its length. A property of another type (or none) is replaced by a list
    // of that one value.
    void AppendBinary(uint32_t tag, Bytes value);

    // The value of the tag's property id, whatever its type; nullptr when absent.
    const MapiValue* Find(uint32_t tag) const;
    bool Has(uint32_t tag) const { return Find(tag) != nullptr; }
    void Remove(uint32_t tag);

    // Convenience readers: the fallback when the property is absent.
    std::string GetText(uint32_t tag, const std::string& fallback = {}) const;
    int64_t GetInt(uint32_t tag, int64_t fallback = 0) const;
    const Bytes* GetBinary(uint32_t tag) const;

    // (id, value) pairs in ascending id order; the full tag is (id << 16) | value.Type().
    const std::map<uint16_t, MapiValue>& Items() const { return m_props; }
    size_t Size() const { return m_props.size(); }
    bool Empty() const { return m_props.empty(); }

    friend bool operator==(const PropertyBag&, const PropertyBag&) = default;

private:
    std::map<uint16_t, MapiValue> m_props;
};

// The name of a named property: a property set and either a numeric id (LID) or a string name.
struct MapiNamedProperty
{
    MapiGuid propertySet;
    bool isString = false;
    uint32_t lid = 0;
    std::string name; // UTF-8

    static MapiNamedProperty ById(const MapiGuid& set, uint32_t lid) { return {set, false, lid, {}}; }
    static MapiNamedProperty ByName(const MapiGuid& set, std::string name)
    {
        return {set, true, 0, std::move(name)};
    }
    auto operator<=>(const MapiNamedProperty&) const = default;
};

struct MapiRecipient
{
    PropertyBag props;

    friend bool operator==(const MapiRecipient&, const MapiRecipient&) = default;
};

class MapiMessage;

struct MapiAttachment
{
    PropertyBag props;                     // PR_ATTACH_DATA_BIN holds the bytes of a file attachment
    std::unique_ptr<MapiMessage> embedded; // set only for ATTACH_EMBEDDED_MSG
    // The attachment's bytes are not in the message: its mail program kept them apart and they could not
    // be found (the message's repairs say where they were looked for). PR_ATTACH_DATA_BIN is empty in
    // their place; an empty file written from it would stand for bytes that were never read.
    bool bDataMissing = false;

    MapiAttachment() = default;
    MapiAttachment(const MapiAttachment& other);
    MapiAttachment& operator=(const MapiAttachment& other);
    MapiAttachment(MapiAttachment&&) noexcept;
    MapiAttachment& operator=(MapiAttachment&&) noexcept;
    ~MapiAttachment();

    int32_t Method() const { return int32_t(props.GetInt(PR_ATTACH_METHOD, ATTACH_BY_VALUE)); }
};

class MapiMessage
{
public:
    MapiMessage() = default;
    MapiMessage(const MapiMessage&) = default;
    MapiMessage& operator=(const MapiMessage&) = default;
    MapiMessage(MapiMessage&&) noexcept = default;
    MapiMessage& operator=(MapiMessage&&) noexcept = default;

    PropertyBag& Props() { return m_props; }
    const PropertyBag& Props() const { return m_props; }
    std::vector<MapiRecipient>& Recipients() { return m_recipients; }
    const std::vector<MapiRecipient>& Recipients() const { return m_recipients; }
    std::vector<MapiAttachment>& Attachments() { return m_attachments; }
    const std::vector<MapiAttachment>& Attachments() const { return m_attachments; }

    // Adds a recipient row with type, display name and an SMTP address (address type "SMTP").
    MapiRecipient& AddRecipient(int32_t type, const std::string& name, const std::string& smtpAddress);
    // Adds a file attachment by value with its bytes; the names are set from fileName.
    MapiAttachment& AddFileAttachment(const std::string& fileName, Bytes data);
    // Adds an attachment holding a whole message.
    MapiAttachment& AddEmbeddedMessage(const std::string& displayName, MapiMessage message);

    // The property id of a named property, allocated from 0x8000 when first asked; throws CRdoError
    // (BadArgument) when the 0x7FFF named ids of one message are used up.
    uint16_t NamedPropertyId(const MapiNamedProperty& name);
    // The id when the name is mapped, else nullopt (no allocation).
    std::optional<uint16_t> FindNamedPropertyId(const MapiNamedProperty& name) const;
    // The name of a mapped id; nullptr for an id that is not a mapped named property.
    const MapiNamedProperty* NamedPropertyOf(uint16_t id) const;
    // Names in id order: element i has id 0x8000 + i.
    const std::vector<MapiNamedProperty>& NamedProperties() const { return m_named; }

    // Sets or reads a named property by its name.
    void SetNamed(const MapiNamedProperty& name, MapiValue value);
    const MapiValue* FindNamed(const MapiNamedProperty& name) const;
    // PropertyBag::AppendBinary on a named property.
    void AppendNamedBinary(const MapiNamedProperty& name, Bytes value);

    // Shorthands of the common texts.
    std::string MessageClass() const { return m_props.GetText(PR_MESSAGE_CLASS); }
    std::string Subject() const { return m_props.GetText(PR_SUBJECT); }
    std::string Body() const { return std::string(BodyView()); }
    // The HTML body as UTF-8 text (PR_HTML is kept as UTF-8 bytes by our importer).
    std::string HtmlBody() const { return std::string(HtmlBodyView()); }
    // The same two as views of the values the message holds (empty when absent), for writers that must
    // not copy a big body.
    std::string_view BodyView() const;
    std::string_view HtmlBodyView() const;

    // What reading the item had to repair, cut or leave out, one repair each (PartLimit "more than 10000
    // MIME parts"), for the save's report. Not a property: never written to a file, and not compared.
    const std::vector<ItemRepair>& RepairNotes() const { return m_repairs; }
    void AddRepairNote(ItemRepair note) { m_repairs.push_back(std::move(note)); }

    friend bool operator==(const MapiMessage&, const MapiMessage&);

private:
    PropertyBag m_props;
    std::vector<MapiRecipient> m_recipients;
    std::vector<MapiAttachment> m_attachments;
    std::vector<MapiNamedProperty> m_named;
    std::map<MapiNamedProperty, uint16_t> m_namedIndex;
    std::vector<ItemRepair> m_repairs;
};

} // namespace velquin
