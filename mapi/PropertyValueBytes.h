// The stored form of a property value that both the PST and the MSG writer share: the type a value is
// stored under, and the little-endian bytes of fixed-size values and of multi-values of fixed-size
// elements ([MS-OXCDATA] 2.11.1). Each writer keeps only what its own file layout does differently
// (where variable-size values go, how multi-value texts and binaries are framed).
#pragma once

#include "mapi/MapiMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// The type a value of this type is stored under: text is UTF-8 inside the program and always stored as
// Unicode, so PT_STRING8 becomes PT_UNICODE and PT_MV_STRING8 PT_MV_UNICODE; other types stay.
uint16_t StoredPropertyType(uint16_t type);

// A fixed-size value (PT_SHORT, PT_LONG, PT_ERROR, PT_BOOLEAN, PT_FLOAT, PT_DOUBLE, PT_APPTIME, PT_I8,
// PT_CURRENCY, PT_SYSTIME) as its stored bits, zero-extended to 64 bits, and its stored size in bytes
// (2, 4, 1 for a boolean, 8). False, with nothing set, for any other type.
bool FixedValueBits(const MapiValue& value, uint64_t& bits, size_t& size);

// Appends the elements of a multi-value of fixed-size elements (PT_MV_SHORT, PT_MV_LONG, PT_MV_FLOAT,
// PT_MV_DOUBLE, PT_MV_APPTIME, PT_MV_I8, PT_MV_CURRENCY, PT_MV_SYSTIME) back to back, each at its size.
// False, with nothing appended, for any other type.
bool AppendFixedMultiValue(const MapiValue& value, std::string& out);
bool AppendFixedMultiValue(const MapiValue& value, std::vector<uint8_t>& out);

} // namespace velquin
