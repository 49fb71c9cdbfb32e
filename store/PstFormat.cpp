// CRC, block signature and permutation encoding of the PST format.
#include "store/PstFormat.h"

#include <array>
#include <cstring>

namespace velquin::pst
{
namespace
{

// Eight tables for the slicing-by-8 CRC: table k gives the CRC of a byte followed by k zero bytes, so
// eight input bytes are folded per step instead of one. Every block and page of a PST is checksummed,
// and the byte-wise loop was a large share of the time to write attachment-heavy mail.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables MakeCrcTables()
{
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

const CrcTables kCrc = MakeCrcTables();

// The encode half of the NDB_CRYPT_PERMUTE substitution: plain byte -> stored byte. Checked against the
// known plaintext of the attachment in the corpus's sample PST (every one of the 256 values occurs there).
constexpr std::array<uint8_t, 256> kEncode = {
    65,  54,  19,  98,  168, 33,  110, 187, 244, 22,  204, 4,   127, 100, 232, 93,  30,  242, 203, 42,
    116, 197, 94,  53,  210, 149, 71,  158, 150, 45,  154, 136, 76,  125, 132, 63,  219, 172, 49,  182,
    72,  95,  246, 196, 216, 57,  139, 231, 35,  59,  56,  142, 200, 193, 223, 37,  177, 32,  165, 70,
    96,  78,  156, 251, 170, 211, 86,  81,  69,  124, 85,  0,   7,   201, 43,  157, 133, 155, 9,   160,
    143, 173, 179, 15,  99,  171, 137, 75,  215, 167, 21,  90,  113, 102, 66,  191, 38,  74,  107, 152,
    250, 234, 119, 83,  178, 112, 5,   44,  253, 89,  58,  134, 126, 206, 6,   235, 130, 120, 87,  199,
    141, 67,  175, 180, 28,  212, 91,  205, 226, 233, 39,  79,  195, 8,   114, 128, 207, 176, 239, 245,
    40,  109, 190, 48,  77,  52,  146, 213, 14,  60,  34,  50,  229, 228, 249, 159, 194, 209, 10,  129,
    18,  225, 238, 145, 131, 118, 227, 151, 230, 97,  138, 23,  121, 164, 183, 220, 144, 122, 92,  140,
    2,   166, 202, 105, 222, 80,  26,  17,  147, 185, 82,  135, 88,  252, 237, 29,  55,  73,  27,  106,
    224, 41,  51,  153, 189, 108, 217, 148, 243, 64,  84,  111, 240, 198, 115, 184, 214, 62,  101, 24,
    68,  31,  221, 103, 16,  241, 12,  25,  236, 174, 3,   161, 20,  123, 169, 11,  255, 248, 163, 192,
    162, 1,   247, 46,  188, 36,  104, 117, 13,  254, 186, 47,  181, 208, 218, 61,
};

std::array<uint8_t, 256> MakeDecode()
{
    std::array<uint8_t, 256> decode{};
    for (int i = 0; i < 256; ++i)
        decode[kEncode[i]] = static_cast<uint8_t>(i);
    return decode;
}

const std::array<uint8_t, 256> kDecode = MakeDecode();

} // namespace

uint32_t ComputeCrc(uint32_t crc, std::span<const uint8_t> data)
{
    const uint8_t* p = data.data();
    size_t n = data.size();
    for (; n >= 8; n -= 8, p += 8)
    {
        const uint32_t lo = Get32(p) ^ crc;
        const uint32_t hi = Get32(p + 4);
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
              kCrc[4][lo >> 24] ^ kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^
              kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
    }
    for (; n > 0; --n, ++p)
        crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t CopyWithCrc(uint8_t* dst, std::span<const uint8_t> src, bool encode)
{
    const uint8_t* p = src.data();
    size_t n = src.size();
    uint32_t crc = 0;
    for (; n >= 8; n -= 8, p += 8, dst += 8)
    {
        uint8_t b[8];
        for (int k = 0; k < 8; ++k)
            b[k] = encode ? kEncode[p[k]] : p[k];
        std::memcpy(dst, b, 8);
        const uint32_t lo = Get32(b) ^ crc;
        const uint32_t hi = Get32(b + 4);
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
              kCrc[4][lo >> 24] ^ kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^
              kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
    }
    for (; n > 0; --n, ++p, ++dst)
    {
        *dst = encode ? kEncode[*p] : *p;
        crc = kCrc[0][(crc ^ *dst) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

uint32_t PasswordCrc(std::string_view password)
{
    return ComputeCrc(0, {reinterpret_cast<const uint8_t*>(password.data()), password.size()});
}

void EncodePermute(std::span<uint8_t> data)
{
    for (uint8_t& b : data)
        b = kEncode[b];
}

void DecodePermute(std::span<uint8_t> data)
{
    for (uint8_t& b : data)
        b = kDecode[b];
}

} // namespace velquin::pst
