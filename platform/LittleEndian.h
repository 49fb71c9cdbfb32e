// Little-endian integers in byte buffers: the one set of helpers every binary writer and reader uses (the
// PST, MSG, compound file and RTF formats and the structures the store builds are all little-endian).
#pragma once

#include <concepts>
#include <cstdint>

namespace velquin
{

// A byte of a buffer: raw memory (uint8_t) or the chars of a std::string.
template <typename T>
concept ByteType = std::same_as<T, uint8_t> || std::same_as<T, char> || std::same_as<T, unsigned char>;

// Stores v at p, lowest byte first.
template <ByteType B>
inline void Put16(B* p, uint16_t v)
{
    p[0] = static_cast<B>(v);
    p[1] = static_cast<B>(v >> 8);
}
template <ByteType B>
inline void Put32(B* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<B>(v >> (8 * i));
}
template <ByteType B>
inline void Put64(B* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<B>(v >> (8 * i));
}

// Reads the value stored at p, lowest byte first.
template <ByteType B>
inline uint16_t Get16(const B* p)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
template <ByteType B>
inline uint32_t Get32(const B* p)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}
template <ByteType B>
inline uint64_t Get64(const B* p)
{
    return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// Appends v to a growing buffer (std::vector<uint8_t>, std::string), lowest byte first.
template <typename Buffer>
inline void Append16(Buffer& out, uint16_t v)
{
    using B = typename Buffer::value_type;
    out.push_back(static_cast<B>(v));
    out.push_back(static_cast<B>(v >> 8));
}
template <typename Buffer>
inline void Append32(Buffer& out, uint32_t v)
{
    using B = typename Buffer::value_type;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<B>(v >> (8 * i)));
}
template <typename Buffer>
inline void Append64(Buffer& out, uint64_t v)
{
    using B = typename Buffer::value_type;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<B>(v >> (8 * i)));
}

} // namespace velquin
