// LZFu compression of RTF bodies.
//
// Invariants of the writer:
//  1. Positions are counted in one virtual stream: the 207-byte prefix, then the RTF. A dictionary
//     offset is the position modulo 4096.
//  2. A reference token copies 2..17 bytes from a distance of 1..4095 back; the byte at distance 0
//     (the write position itself) is the end marker and is never a match source.
//  3. Each control byte announces 8 tokens (LSB first, 1 = reference); the run ends with one reference
//     to the write position, after which the output is padded to the control byte's last token.
//  4. Candidates come from chains of earlier positions whose next three bytes hash alike, newest first,
//     at most kMaxCandidates of them and none farther back than the dictionary reaches. A two-byte
//     reference saves only one control bit over two literals, so matches that start alike in two bytes
//     only are not worth a wider table.
#include "store/CompressedRtf.h"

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
constexpr int kMaxCandidates = 8;
// Some readers start their dictionary with LF CR where the format has CR LF; matches never read those two
// bytes, so every reader decodes our stream the same.
constexpr size_t kPrefixBreak = 168;

// Match finder state kept between calls, so a message costs no table clearing: entries hold positions
// stamped with a running base, and an entry from an earlier call is older than the current base.
struct MatchFinder
{
    static constexpr size_t kHashBits = 13;
    std::vector<uint32_t> head = std::vector<uint32_t>(size_t(1) << kHashBits, 0);
    uint32_t prev[kDictSize] = {};
    uint32_t base = 1; // stamp of position 0 of the current call; 0 marks "never set"

    void Begin(size_t total)
    {
        // Stamps must not wrap inside one call; a fresh start clears the tables once in 4 billion bytes.
        if (uint64_t(base) + total + kDictSize >= 0xFFFFFFFFull)
        {
            std::fill(head.begin(), head.end(), 0);
            std::fill(std::begin(prev), std::end(prev), 0);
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

uint32_t Hash3(const uint8_t* p)
{
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - MatchFinder::kHashBits);
}

const uint32_t* CrcTable()
{
    static uint32_t table[256];
    static bool ready = []
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    return table;
}

// The format's CRC: the usual CRC-32 table, started at 0 and not inverted at the end.
uint32_t RtfCrc(const uint8_t* data, size_t size)
{
    const uint32_t* table = CrcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void PutLe32(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

uint32_t GetLe32(const Bytes& in, size_t at)
{
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}

} // namespace

Bytes CompressRtf(std::string_view rtf)
{
    // The virtual stream of invariant 1.
    std::vector<uint8_t> stream;
    stream.reserve(kPrefixSize + rtf.size());
    stream.assign(kPrefix, kPrefix + kPrefixSize);
    stream.insert(stream.end(), rtf.begin(), rtf.end());
    const size_t total = stream.size();

    thread_local MatchFinder finder;
    finder.Begin(total);
    const uint32_t base = finder.base;
    auto insert = [&](size_t pos)
    {
        if (pos + 2 >= total)
            return;
        const uint32_t h = Hash3(&stream[pos]);
        finder.prev[pos % kDictSize] = finder.head[h];
        finder.head[h] = base + uint32_t(pos);
    };
    for (size_t p = 0; p < kPrefixSize; ++p)
        insert(p);

    // The worst case is all literals: one byte each, a control byte per eight, and the end marker.
    Bytes out(16 + rtf.size() + rtf.size() / 8 + 4);
    uint8_t* o = out.data() + 16;
    uint8_t* control = nullptr;
    int tokenCount = 8; // forces a new control byte at the first token
    auto beginToken = [&](bool reference)
    {
        if (tokenCount == 8)
        {
            control = o++;
            *control = 0;
            tokenCount = 0;
        }
        if (reference)
            *control |= uint8_t(1u << tokenCount);
        ++tokenCount;
    };
    const uint8_t* s = stream.data();

    size_t pos = kPrefixSize;
    while (pos < total)
    {
        size_t bestLength = 0, bestPos = 0;
        if (pos + 2 < total)
        {
            // Positions only grow, so the chain ends at the first one out of reach or of an older call.
            uint32_t stamp = finder.head[Hash3(&stream[pos])];
            for (int n = 0; n < kMaxCandidates && stamp >= base;
                 ++n, stamp = finder.prev[(stamp - base) % kDictSize])
            {
                const size_t c = stamp - base;
                if (pos - c >= kDictSize)
                    break;
                if (c >= kPrefixBreak && c <= kPrefixBreak + 1)
                    continue;
                size_t limit = std::min(kMaxMatch, total - pos);
                if (c < kPrefixBreak)
                    limit = std::min(limit, kPrefixBreak - c);
                // Only a candidate that also matches one byte past the best so far can beat it.
                if (limit <= bestLength || s[c + bestLength] != s[pos + bestLength])
                    continue;
                const size_t length = MatchLength(s + c, s + pos, limit);
                if (length > bestLength)
                {
                    bestLength = length;
                    bestPos = c;
                    if (length == kMaxMatch)
                        break;
                }
            }
        }
        if (bestLength >= 2)
        {
            beginToken(true);
            const uint16_t token = uint16_t((bestPos % kDictSize) << 4 | (bestLength - 2));
            *o++ = uint8_t(token >> 8);
            *o++ = uint8_t(token & 0xFF);
            // Inside a long match only its first and last two positions join the chains: the rest would
            // mostly find the same text again, so skipping them costs almost no compression.
            if (bestLength <= 6)
                for (size_t k = 0; k < bestLength; ++k)
                    insert(pos + k);
            else
                for (size_t k : {size_t(0), size_t(1), bestLength - 2, bestLength - 1})
                    insert(pos + k);
            pos += bestLength;
        }
        else
        {
            beginToken(false);
            *o++ = s[pos];
            insert(pos);
            ++pos;
        }
    }
    // Invariant 3: the end marker points at the write position.
    beginToken(true);
    const uint16_t end = uint16_t((pos % kDictSize) << 4);
    *o++ = uint8_t(end >> 8);
    *o++ = uint8_t(end & 0xFF);
    out.resize(size_t(o - out.data()));

    finder.End(total);

    PutLe32(out, 0, uint32_t(out.size() - 4));
    PutLe32(out, 4, uint32_t(rtf.size()));
    PutLe32(out, 8, kLzfu);
    PutLe32(out, 12, RtfCrc(out.data() + 16, out.size() - 16));
    return out;
}

std::optional<std::string> DecompressRtf(const Bytes& data)
{
    if (data.size() < 16)
        return std::nullopt;
    const uint32_t compSize = GetLe32(data, 0);
    const uint32_t rawSize = GetLe32(data, 4);
    const uint32_t type = GetLe32(data, 8);
    const uint32_t crc = GetLe32(data, 12);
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
    out.reserve(rawSize);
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
