// Builders of on-disk property values for the PST writer.
#include "pst/PstProperty.h"

#include "platform/TextConv.h"
#include "pst/PstFormat.h"

namespace velquin::pst
{

PstProperty MakeInt32(uint32_t tag, uint32_t v)
{
    PstProperty p{tag, {}};
    Append32(p.value, v);
    return p;
}

PstProperty MakeBool(uint32_t tag, bool v)
{
    // The value is a single byte, 1 for true and 0 for false, matching the one-byte table cell
    // that CellSize gives a boolean.
    return {tag, {static_cast<uint8_t>(v ? 1 : 0)}};
}

PstProperty MakeInt64(uint32_t tag, uint64_t v)
{
    PstProperty p{tag, {}};
    Append64(p.value, v);
    return p;
}

PstProperty MakeUnicode(uint32_t tag, std::string_view utf8)
{
    PstProperty p{tag, {}};
    // The UTF-8 text is converted into the owned value; borrowed and borrowedText stay empty, so
    // Bytes() returns this copy.
    AppendUtf16Le(p.value, utf8);
    return p;
}

PstProperty MakeBinary(uint32_t tag, std::vector<uint8_t> bytes)
{
    return {tag, std::move(bytes)};
}

} // namespace velquin::pst
