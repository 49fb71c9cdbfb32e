// A cursor that writes a fixed-size on-disk record field after field, lowest byte first.
#pragma once

#include "platform/LittleEndian.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velquin
{

// Writes a fixed-size record field after field, lowest byte first. A header's writer then lists its fields in
// their on-disk order, with no offsets to keep in step with the layout; Offset() lets it check the total.
template <ByteType B>
class LittleEndianCursor
{
public:
    explicit LittleEndianCursor(B* start) : m_start(start), m_at(start) {}

    void Put8(uint8_t v) { *m_at++ = static_cast<B>(v); }
    void Put16(uint16_t v) { velquin::Put16(m_at, v), m_at += 2; }
    void Put32(uint32_t v) { velquin::Put32(m_at, v), m_at += 4; }
    void Put64(uint64_t v) { velquin::Put64(m_at, v), m_at += 8; }
    template <size_t N>
    void PutBytes(const std::array<uint8_t, N>& bytes)
    {
        std::memcpy(m_at, bytes.data(), N);
        m_at += N;
    }
    template <size_t N>
    void Put32s(const std::array<uint32_t, N>& values)
    {
        for (uint32_t v : values)
            Put32(v);
    }
    size_t Offset() const { return static_cast<size_t>(m_at - m_start); }

private:
    B* m_start;
    B* m_at;
};

} // namespace velquin
