// The stored form of property values shared by the PST and MSG writers.
#include "mapi/PropertyValueBytes.h"

#include "mapi/PropTags.h"
#include "platform/LittleEndian.h"

#include <bit>

namespace velquin
{
namespace
{

// Each element of a fixed-width multi-value is written back to back at the width of its base type,
// with no count or padding. Any other type returns false and appends nothing. The template lets
// the std::string and vector overloads share this code.
template <typename Buffer>
bool AppendFixedElements(const MapiValue& value, Buffer& out)
{
    switch (value.Type())
    {
    case PT_MV_SHORT:
        // Elements are held as int64_t and truncated by the casts. For example, 70000 in a
        // PT_MV_SHORT keeps only its low 16 bits, 4464.
        for (int64_t x : value.AsInts())
            Append16(out, static_cast<uint16_t>(x));
        return true;
    case PT_MV_LONG:
        for (int64_t x : value.AsInts())
            Append32(out, static_cast<uint32_t>(x));
        return true;
    case PT_MV_I8:
    case PT_MV_CURRENCY:
    case PT_MV_SYSTIME:
        for (int64_t x : value.AsInts())
            Append64(out, static_cast<uint64_t>(x));
        return true;
    case PT_MV_FLOAT:
        for (double x : value.AsDoubles())
            Append32(out, std::bit_cast<uint32_t>(static_cast<float>(x)));
        return true;
    case PT_MV_DOUBLE:
    case PT_MV_APPTIME:
        for (double x : value.AsDoubles())
            Append64(out, std::bit_cast<uint64_t>(x));
        return true;
    default:
        return false;
    }
}

} // namespace

// Only the two 8-bit string types change. For example, PT_STRING8 0x001E becomes 0x001F, and every
// other type passes through as given.
uint16_t StoredPropertyType(uint16_t type)
{
    if (type == PT_STRING8)
        return PT_UNICODE;
    if (type == PT_MV_STRING8)
        return PT_MV_UNICODE;
    return type;
}

// bits receives the value zero-extended to 64 bits, and size receives its byte width. For
// variable-size types, the function returns false and leaves both untouched.
bool FixedValueBits(const MapiValue& value, uint64_t& bits, size_t& size)
{
    switch (value.Type())
    {
    case PT_SHORT:
        bits = static_cast<uint16_t>(value.AsInt());
        size = 2;
        return true;
    case PT_LONG:
    case PT_ERROR:
        bits = static_cast<uint32_t>(value.AsInt());
        size = 4;
        return true;
    case PT_BOOLEAN:
        // Any nonzero integer is stored as 1. For example, 2 becomes 1.
        bits = value.AsInt() ? 1 : 0;
        size = 1;
        return true;
    case PT_FLOAT:
        bits = std::bit_cast<uint32_t>(static_cast<float>(value.AsDouble()));
        size = 4;
        return true;
    case PT_DOUBLE:
    case PT_APPTIME:
        bits = std::bit_cast<uint64_t>(value.AsDouble());
        size = 8;
        return true;
    case PT_I8:
    case PT_CURRENCY:
    case PT_SYSTIME:
        // The 64-bit integer passes through unchanged, so a negative value keeps its
        // two's-complement bits.
        bits = static_cast<uint64_t>(value.AsInt());
        size = 8;
        return true;
    default:
        return false;
    }
}

bool AppendFixedMultiValue(const MapiValue& value, std::string& out)
{
    return AppendFixedElements(value, out);
}

bool AppendFixedMultiValue(const MapiValue& value, std::vector<uint8_t>& out)
{
    return AppendFixedElements(value, out);
}

} // namespace velquin
