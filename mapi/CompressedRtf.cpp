// LZFu compression of RTF bodies.
//
// Invariants of the writer:
//  1. Positions are counted in one virtual stream: the 207-byte prefix, then the RTF. A dictionary
//     offset is the position modulo 4096.
//  2. A reference token copies 2..17 bytes from a distance of 1..4095 back; the byte at distance 0
//     (the write position itself) is the end marker and is never a match source.
//  3. Each control byte announces 8 tokens (LSB first, 1 = reference); the run ends with one reference
//     to the write position, after which the output is padded to the control byte's last token.
//  4. One candidate per position: the newest earlier position whose next three bytes hash alike. Every
//     message body passes through here (for .msg and PST alike), so speed matters more than the last few
//     per cent of size: a search through several candidates made the compressor the costliest step of a
//     save and gained little on mail text, whose repeats (markup, line ends, words) are found at once.
#include "mapi/CompressedRtf.h"

#include "platform/Crc32.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace velquin
{
namespace
{

constexpr char kPrefix[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss "
    "\\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier"
    "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr size_t kPrefixSize = sizeof kPrefix - 1;
static_assert(kPrefixSize == 207, "the dictionary prefix is fixed by the format");
static_assert(kPrefix[168] == '\r' && kPrefix[169] == '\n');
constexpr size_t kDictSize = 4096;
constexpr uint32_t kLzfu = 0x75465A4C;
constexpr uint32_t kMela = 0x414C454D;
constexpr size_t kMaxMatch = 17;
// Some readers start their dictionary with LF CR where the format has CR LF; matches never read those two
// bytes, so every reader decodes our stream the same.
constexpr size_t kPrefixBreak = 168;
// Bytes readable past the end of the stream, so that a hash can load four bytes at once.
constexpr size_t kPadding = 8;
// Buffers up to this size are kept for the next call.
constexpr size_t kKeepBufferBytes = size_t(4) << 20;

// Per-thread state kept between calls, so a message costs neither table clearing nor allocation: table
// entries hold positions stamped with a running base, and an entry from an earlier call is older than the
// current base.
struct MatchFinder
{
    static constexpr size_t kHashBits = 12;
    std::vector<uint32_t> head = std::vector<uint32_t>(size_t(1) << kHashBits, 0);
    uint32_t base = 1; // stamp of position 0 of the current call; 0 marks "never set"
    std::vector<uint8_t> stream;
    std::vector<uint8_t> tokens;

    void Begin(size_t total)
    {
        // Stamps must not wrap inside one call; a fresh start clears the table once in 4 billion bytes.
        if (uint64_t(base) + total + kDictSize >= 0xFFFFFFFFull)
        {
            std::fill(head.begin(), head.end(), 0);
            base = 1;
        }
    }
    void End(size_t total) { base += uint32_t(total + kDictSize); }
};

// The length of the common start of a and b, at most limit (at most kMaxMatch) bytes; eight bytes are
// compared at once while that many are allowed.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit)
{
    size_t n = 0;
    while (n + 8 <= limit)
    {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
        {
            if constexpr (std::endian::native == std::endian::little)
                return n + size_t(std::countr_zero(x ^ y) / 8);
            break;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// The hash of the three bytes at p; the fourth byte loaded is masked off.
uint32_t Hash3(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        v <<= 8;
    else
        v >>= 8;
    return (v * 2654435761u) >> (32 - MatchFinder::kHashBits);
}

// The format's CRC is the one of [MS-PST]: CRC-32's table, started at 0 and not inverted at the end.
uint32_t RtfCrc(const uint8_t* data, size_t size)
{
    return Crc32Continue(0, {data, size});
}

// Writes tokens with their control bytes (invariant 3).
class TokenWriter
{
public:
    explicit TokenWriter(uint8_t* out) : m_out(out) {}
    void Literal(uint8_t b)
    {
        Next();
        *m_out++ = b;
    }
    void Reference(size_t offset, size_t length)
    {
        Next();
        *m_control |= uint8_t(1u << (m_count - 1));
        const uint16_t token = uint16_t((offset % kDictSize) << 4 | (length - 2));
        *m_out++ = uint8_t(token >> 8);
        *m_out++ = uint8_t(token & 0xFF);
    }
    uint8_t* End() const { return m_out; }

private:
    void Next()
    {
        if (m_count == 8)
        {
            m_control = m_out++;
            *m_control = 0;
            m_count = 0;
        }
        ++m_count;
    }
    uint8_t* m_out;
    uint8_t* m_control = nullptr;
    int m_count = 8; // forces a new control byte at the first token
};

} // namespace

Bytes CompressRtf(std::string_view rtf)
{
    thread_local MatchFinder finder;
    // The virtual stream of invariant 1.
    const size_t total = kPrefixSize + rtf.size();
    std::vector<uint8_t>& stream = finder.stream;
    stream.resize(total + kPadding);
    std::memcpy(stream.data(), kPrefix, kPrefixSize);
    if (!rtf.empty())
        std::memcpy(stream.data() + kPrefixSize, rtf.data(), rtf.size());
    std::memset(stream.data() + total, 0, kPadding);
    const uint8_t* s = stream.data();

    finder.Begin(total);
    const uint32_t base = finder.base;
    uint32_t* head = finder.head.data();
    for (size_t p = 0; p + 2 < kPrefixSize; ++p)
        head[Hash3(s + p)] = base + uint32_t(p);

    // The worst case is all literals: one byte each, a control byte per eight, and the end marker.
    finder.tokens.resize(16 + rtf.size() + rtf.size() / 8 + 4);
    TokenWriter writer(finder.tokens.data() + 16);

    size_t pos = kPrefixSize;
    while (pos < total)
    {
        size_t length = 0, source = 0;
        if (pos + 2 < total)
        {
            const uint32_t h = Hash3(s + pos);
            const uint32_t stamp = head[h];
            head[h] = base + uint32_t(pos);
            // A stamp below base is from an earlier call; a position 4096 or more back is out of reach.
            if (stamp >= base && pos - (stamp - base) < kDictSize)
            {
                source = stamp - base;
                size_t limit = std::min(kMaxMatch, total - pos);
                if (source < kPrefixBreak)
                    limit = std::min(limit, kPrefixBreak - source);
                else if (source <= kPrefixBreak + 1)
                    limit = 0;
                length = MatchLength(s + source, s + pos, limit);
            }
        }
        if (length >= 2)
        {
            writer.Reference(source, length);
            // Only the match's last positions join the table: the next repeat of text mostly continues from
            // where this one ended, and hashing every inner position cost more time than it saved bytes.
            for (size_t k = length > 3 ? length - 2 : 1; k < length && pos + k + 2 < total; ++k)
                head[Hash3(s + pos + k)] = base + uint32_t(pos + k);
            pos += length;
        }
        else
        {
            writer.Literal(s[pos]);
            ++pos;
        }
    }
    // Invariant 3: the end marker points at the write position.
    writer.Reference(pos, 2);
    finder.End(total);

    uint8_t* out = finder.tokens.data();
    const size_t size = size_t(writer.End() - out);
    Put32(out, uint32_t(size - 4));
    Put32(out + 4, uint32_t(rtf.size()));
    Put32(out + 8, kLzfu);
    Put32(out + 12, RtfCrc(out + 16, size - 16));
    Bytes result(out, out + size);
    // A rare huge body should not stay pinned in every thread that met one.
    if (finder.stream.capacity() > kKeepBufferBytes)
        finder.stream = {}, finder.tokens = {};
    return result;
}

std::optional<std::string> DecompressRtf(const Bytes& data)
{
    if (data.size() < 16)
        return std::nullopt;
    const uint32_t compSize = Get32(data.data() + 0);
    const uint32_t rawSize = Get32(data.data() + 4);
    const uint32_t type = Get32(data.data() + 8);
    const uint32_t crc = Get32(data.data() + 12);
    if (compSize < 12 || size_t(compSize) + 4 > data.size())
        return std::nullopt;
    const uint8_t* in = data.data() + 16;
    const size_t inSize = compSize - 12;
    if (type == kMela)
    {
        if (rawSize > inSize)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(in), rawSize);
    }
    if (type != kLzfu || RtfCrc(in, inSize) != crc)
        return std::nullopt;

    uint8_t dict[kDictSize];
    std::memcpy(dict, kPrefix, kPrefixSize);
    size_t write = kPrefixSize;
    std::string out;
    // The declared size is trusted only as far as the tokens can reach: a control byte and eight
    // references of two bytes give 8 * 17 bytes, so at most eight bytes come from each input byte.
    out.reserve(std::min<size_t>(rawSize, inSize * 8));
    size_t i = 0;
    while (i < inSize)
    {
        const uint8_t control = in[i++];
        for (int bit = 0; bit < 8; ++bit)
        {
            if (i >= inSize)
                return out.size() == rawSize ? std::optional<std::string>(out) : std::nullopt;
            if (control & (1u << bit))
            {
                if (i + 1 >= inSize)
                    return std::nullopt;
                const uint16_t token = uint16_t(in[i] << 8 | in[i + 1]);
                i += 2;
                const size_t offset = token >> 4;
                const size_t length = (token & 0xF) + 2;
                if (offset == write % kDictSize)
                    return out.size() == rawSize ? std::optional<std::string>(out) : std::nullopt;
                for (size_t k = 0; k < length; ++k)
                {
                    const uint8_t b = dict[(offset + k) % kDictSize];
                    dict[write % kDictSize] = b;
                    ++write;
                    out += char(b);
                    if (out.size() > rawSize)
                        return std::nullopt;
                }
            }
            else
            {
                const uint8_t b = in[i++];
                dict[write % kDictSize] = b;
                ++write;
                out += char(b);
                if (out.size() > rawSize)
                    return std::nullopt;
            }
        }
    }
    return out.size() == rawSize ? std::optional<std::string>(out) : std::nullopt;
}

} // namespace velquin
