// CRC, block signature and permutation encoding of the PST format.
#include "pst/PstFormat.h"

#include "platform/Crc32.h"

#include <array>
#include <cstdio>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace velquin::pst
{
namespace
{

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

#if defined(__x86_64__) && defined(__GNUC__)
// The substitution 32 bytes at a time: a byte's low nibble indexes a 16-byte slice of the table with a
// byte shuffle, and its high nibble picks which of the 16 slices counts. About three times the speed of
// the byte-wise loop, which was the largest cost of writing a block.
__attribute__((target("avx2"))) size_t EncodePermuteAvx2(uint8_t* dst, const uint8_t* src, size_t n)
{
    __m256i slices[16];
    for (int h = 0; h < 16; ++h)
        slices[h] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEncode.data() + 16 * h)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i lo = _mm256_and_si256(x, nibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
        __m256i out = _mm256_setzero_si256();
        for (int h = 0; h < 16; ++h)
        {
            const __m256i pick = _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(h)));
            out = _mm256_or_si256(out, _mm256_and_si256(_mm256_shuffle_epi8(slices[h], lo), pick));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return i;
}

// The same 64 bytes at a time, with every slice in a register and the pick merged by a mask.
__attribute__((target("avx512bw"))) size_t EncodePermuteAvx512(uint8_t* dst, const uint8_t* src, size_t n)
{
    __m512i slices[16];
    for (int h = 0; h < 16; ++h)
        slices[h] = _mm512_broadcast_i32x4(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEncode.data() + 16 * h)));
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
    {
        const __m512i x = _mm512_loadu_si512(src + i);
        const __m512i lo = _mm512_and_si512(x, nibble);
        const __m512i hi = _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble);
        __m512i out = _mm512_setzero_si512();
        for (int h = 0; h < 16; ++h)
        {
            const __mmask64 pick = _mm512_cmpeq_epi8_mask(hi, _mm512_set1_epi8(static_cast<char>(h)));
            out = _mm512_mask_shuffle_epi8(out, pick, slices[h], lo);
        }
        _mm512_storeu_si512(dst + i, out);
    }
    return i;
}

const bool kHasAvx512 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") != 0;
}();

const bool kHasAvx2 = []
{
    __builtin_cpu_init(); // this runs among the static constructors, maybe before the library's own
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// dst may equal src (encoding in place).
void Encode(uint8_t* dst, const uint8_t* src, size_t n)
{
    size_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasAvx512)
        done = EncodePermuteAvx512(dst, src, n);
    if (kHasAvx2)
        done += EncodePermuteAvx2(dst + done, src + done, n - done);
#endif
    for (size_t i = done; i < n; ++i)
        dst[i] = kEncode[src[i]];
}

} // namespace

uint32_t ComputeCrc(uint32_t crc, std::span<const uint8_t> data)
{
    return Crc32Continue(crc, data);
}

uint32_t CopyWithCrc(uint8_t* dst, std::span<const uint8_t> src, bool encode)
{
    // Two passes over a block that is in the cache by then: each is faster alone than one pass that
    // looks both tables up byte by byte.
    if (encode)
        Encode(dst, src.data(), src.size());
    else if (!src.empty())
        std::memcpy(dst, src.data(), src.size());
    return ComputeCrc(0, {dst, src.size()});
}

uint32_t PasswordCrc(std::string_view password)
{
    return ComputeCrc(0, {reinterpret_cast<const uint8_t*>(password.data()), password.size()});
}

std::string Hex(uint64_t v)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
    return buffer;
}

void EncodePermute(std::span<uint8_t> data)
{
    Encode(data.data(), data.data(), data.size());
}

void DecodePermute(std::span<uint8_t> data)
{
    for (uint8_t& b : data)
        b = kDecode[b];
}

} // namespace velquin::pst
