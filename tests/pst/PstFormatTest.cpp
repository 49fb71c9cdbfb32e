// The PST checksum: the slicing CRC against a bit-by-bit reference at every length and split point, and
// the copy that encodes and checksums in one pass against the separate steps; the header read back.
#include "platform/LittleEndian.h"
#include "pst/PstFormat.h"
#include "pst/PstHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace velquin;

namespace
{

// The CRC of [MS-PST] 5.3 one bit at a time: the definition the table-driven code must match.
uint32_t BitwiseCrc(uint32_t crc, std::span<const uint8_t> data)
{
    for (uint8_t b : data)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
    }
    return crc;
}

std::span<const uint8_t> Bytes(std::string_view s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace

// Every byte value through the vector encoding and back; the values Outlook stores for a few of them.
TEST(PstFormat, PermutationEncodingOfEveryByte)
{
    std::vector<uint8_t> all(256 * 3);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> encoded = all;
    pst::EncodePermute(encoded);
    EXPECT_EQ(encoded[0], 65);    // 0x00
    EXPECT_EQ(encoded[1], 187);   // 0x07
    EXPECT_EQ(encoded[255], 254); // 0xF9 (255 * 7 mod 256)
    pst::DecodePermute(encoded);
    EXPECT_EQ(encoded, all);
}

TEST(PstFormat, CrcMatchesTheBitwiseDefinition)
{
    // zlib's well-known check value of "123456789" is this CRC with the start and the result inverted.
    EXPECT_EQ(~pst::ComputeCrc(0xFFFFFFFFu, Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(pst::ComputeCrc(0, {}), 0u);

    std::vector<uint8_t> data(100); // several 32-byte steps of the vector encoding, and tails
    uint32_t x = 7;
    for (auto& c : data)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<uint8_t>(x >> 16);
    }
    // Every length (both the 8-byte steps and the tail), from every start (unaligned reads), and a
    // checksum continued across a split equals the one of the whole.
    for (size_t start = 0; start < 9; ++start)
        for (size_t end = start; end <= data.size(); ++end)
        {
            std::span<const uint8_t> part(data.data() + start, end - start);
            ASSERT_EQ(pst::ComputeCrc(0x12345678u, part), BitwiseCrc(0x12345678u, part))
                << start << ".." << end;
            const size_t mid = (end - start) / 3;
            ASSERT_EQ(pst::ComputeCrc(pst::ComputeCrc(0, part.first(mid)), part.subspan(mid)),
                      BitwiseCrc(0, part));
            // The block copy stores the bytes, or their encoding (which the byte-wise decoding turns
            // back), and returns the CRC of what it stored.
            for (bool encode : {false, true})
            {
                std::vector<uint8_t> got(part.size());
                const uint32_t crc = pst::CopyWithCrc(got.data(), part, encode);
                ASSERT_EQ(crc, BitwiseCrc(0, got));
                if (encode)
                    pst::DecodePermute(got);
                ASSERT_TRUE(std::equal(got.begin(), got.end(), part.begin(), part.end()));
            }
        }
}

// The header the reader decodes is the one the writer encoded: every field lands where the format puts it
// and comes back, and a changed byte breaks a checksum.
TEST(PstFormat, HeaderDecodesWhatItEncodes)
{
    PstHeader h;
    h.nextPageBid = 0x1111;
    h.unique = 7;
    for (size_t t = 0; t < h.nextNidIndex.size(); ++t)
        h.nextNidIndex[t] = static_cast<uint32_t>(0x400 + t);
    h.fileEof = 0x123456789;
    h.lastAMap = 0x4400;
    h.amapFree = 0x2222;
    h.nodeBTree = {0x33, 0x5500};
    h.blockBTree = {0x44, 0x6600};
    h.freeMap[5] = 0x7F;
    h.cryptMethod = 1;
    h.nextBid = 0x88;
    const auto bytes = h.Encode();

    EXPECT_TRUE(PstHeader::HasMagic(bytes));
    EXPECT_TRUE(PstHeader::ChecksumsMatch(bytes));
    EXPECT_EQ(Get16(bytes.data() + 0x0A), 23);
    EXPECT_EQ(Get64(bytes.data() + 0xB8), h.fileEof);
    EXPECT_EQ(Get64(bytes.data() + 0xE0), h.nodeBTree.ib);
    EXPECT_EQ(Get64(bytes.data() + 0xE8), h.blockBTree.bid);
    EXPECT_EQ(bytes[0x200], 0x80);
    EXPECT_EQ(bytes[0x201], 1);

    const PstHeader back = PstHeader::Decode(bytes);
    EXPECT_EQ(back.Encode(), bytes);
    EXPECT_EQ(back.nextNidIndex, h.nextNidIndex);
    EXPECT_EQ(back.blockBTree.ib, h.blockBTree.ib);

    for (size_t at : {size_t{0x0A}, size_t{0x1F0}, size_t{0x204}})
    {
        auto changed = bytes;
        changed[at] ^= 1;
        EXPECT_FALSE(PstHeader::ChecksumsMatch(changed)) << at;
    }
    auto notPst = bytes;
    notPst[1] = 'X';
    EXPECT_FALSE(PstHeader::HasMagic(notPst));
}
