// A property as the PST writer stores it: a tag and the value's bytes in the on-disk form (little-endian
// numbers, UTF-16LE strings without terminator, raw binary), with helpers that build such values.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin
{

struct PstProperty
{
    PstProperty() = default;
    PstProperty(uint32_t t, std::vector<uint8_t> v) : tag(t), value(std::move(v)) {}

    uint32_t tag = 0;
    std::vector<uint8_t> value;
    // A large value the writer reads where its owner keeps it (an attachment's bytes) instead of a copy
    // in value; the owner outlives the write. Empty for every other value.
    std::span<const uint8_t> borrowed;
    // A large PT_UNICODE value that its owner keeps as UTF-8: written as UTF-16LE a block at a time, never
    // held whole in that form (a body of hundreds of MB would take twice its size again). Bytes() is
    // empty for it; a table cell encodes the start it keeps.
    std::string_view borrowedText;

    std::span<const uint8_t> Bytes() const
    {
        return borrowed.data() ? borrowed : std::span<const uint8_t>(value);
    }
};

namespace pst
{

// Property types ([MS-OXCDATA] 2.11.1) used by the writer.
inline constexpr uint16_t kTypeInt16 = 0x0002;
inline constexpr uint16_t kTypeInt32 = 0x0003;
inline constexpr uint16_t kTypeFloat = 0x0004;
inline constexpr uint16_t kTypeDouble = 0x0005;
inline constexpr uint16_t kTypeCurrency = 0x0006;
inline constexpr uint16_t kTypeAppTime = 0x0007;
inline constexpr uint16_t kTypeError = 0x000A;
inline constexpr uint16_t kTypeBoolean = 0x000B;
inline constexpr uint16_t kTypeObject = 0x000D;
inline constexpr uint16_t kTypeInt64 = 0x0014;
inline constexpr uint16_t kTypeString8 = 0x001E;
inline constexpr uint16_t kTypeUnicode = 0x001F;
inline constexpr uint16_t kTypeTime = 0x0040;
inline constexpr uint16_t kTypeGuid = 0x0048;
inline constexpr uint16_t kTypeBinary = 0x0102;

constexpr uint16_t TagType(uint32_t tag)
{
    return static_cast<uint16_t>(tag & 0xFFFF);
}
constexpr uint16_t TagId(uint32_t tag)
{
    return static_cast<uint16_t>(tag >> 16);
}

// Values of these types live inside the 4-byte slot of a property or table cell.
constexpr bool IsInlineType(uint16_t type)
{
    return type == kTypeInt16 || type == kTypeInt32 || type == kTypeFloat || type == kTypeError ||
           type == kTypeBoolean;
}
// Size of a table cell of this type (variable-size values are stored as a 4-byte HNID).
constexpr uint8_t CellSize(uint16_t type)
{
    switch (type)
    {
    case kTypeBoolean:
        return 1;
    case kTypeInt16:
        return 2;
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeAppTime:
    case kTypeInt64:
    case kTypeTime:
        return 8;
    default:
        return 4;
    }
}

PstProperty MakeInt32(uint32_t tag, uint32_t v);
PstProperty MakeBool(uint32_t tag, bool v);
PstProperty MakeInt64(uint32_t tag, uint64_t v); // also FILETIME values
PstProperty MakeUnicode(uint32_t tag, std::string_view utf8);
PstProperty MakeBinary(uint32_t tag, std::vector<uint8_t> bytes);

} // namespace pst
} // namespace velquin
