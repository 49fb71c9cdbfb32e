// Compressed RTF: our stream decodes to what went in, a published stream decodes, bad streams are refused.
#include "mapi/CompressedRtf.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace velquin;

TEST(CompressedRtf, RoundTripsEveryShapeOfInput)
{
    std::string longRepeat;
    for (int i = 0; i < 2000; ++i)
        longRepeat += "{\\*\\htmltag64 <td>}cell " + std::to_string(i % 7) + "\\par\r\n";
    std::string allBytes;
    for (int i = 0; i < 5000; ++i)
        allBytes += char((i * 7919) & 0xFF);
    // Repeats exactly at the edge of the dictionary's reach: 4095 bytes back may be referenced, 4096 back is
    // the write position itself (the end marker) and must not be.
    std::mt19937 rng(20261214);
    const auto randomText = [&](size_t n)
    {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += char(' ' + rng() % 95);
        return text;
    };
    const std::string block4095 = randomText(4095), block4096 = randomText(4096);
    std::string mailText;
    for (int i = 0; i < 400; ++i)
        mailText +=
            (i % 3 ? "Gr\\u252\\'3f\\u223\\'3fe " : "meeting {\\*\\htmltag64 <br>}") + randomText(rng() % 9);
    struct Case
    {
        const char* name;
        std::string rtf;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "{"},
        {"prefix words", "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}\\par \\pard\\plain\\f0\\fs20"},
        // The dictionary prefix holds CR LF; a stream must not depend on those two bytes.
        {"line ends like the prefix", "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain}"},
        {"longer than the dictionary", longRepeat},
        {"binary", allBytes},
        {"repeat at distance 4095", block4095 + block4095},
        {"repeat at distance 4096", block4096 + block4096 + block4096},
        {"random text", randomText(9000)},
        {"mail text across several dictionary wraps", mailText},
    };
    std::vector<Bytes> firstRun;
    for (const Case& c : cases)
    {
        const Bytes packed = CompressRtf(c.rtf);
        auto unpacked = DecompressRtf(packed);
        ASSERT_TRUE(unpacked) << c.name;
        EXPECT_EQ(*unpacked, c.rtf) << c.name;
        firstRun.push_back(packed);
    }
    // The match finder keeps its tables between calls: nothing of an earlier input may leak into a later one.
    for (size_t i = std::size(cases); i-- > 0;)
        EXPECT_EQ(CompressRtf(cases[i].rtf), firstRun[i]) << cases[i].name;
    EXPECT_LT(CompressRtf(longRepeat).size(), longRepeat.size() / 4);
}

// The example stream of the format's documentation.
TEST(CompressedRtf, DecodesThePublishedExample)
{
    const Bytes example = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1,
                           0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32,
                           0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62,
                           0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
    auto rtf = DecompressRtf(example);
    ASSERT_TRUE(rtf);
    EXPECT_EQ(*rtf, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
}

TEST(CompressedRtf, RefusesDamagedStreams)
{
    const Bytes good = CompressRtf("{\\rtf1 hello hello hello}");
    auto flipped = good;
    flipped[20] ^= 0x40; // the CRC no longer matches
    auto shortSize = good;
    shortSize[0] = 0xFF; // claims more bytes than there are
    auto badType = good;
    badType[8] = 'X';
    Bytes uncompressed = {0x10, 0, 0, 0, 4, 0, 0, 0, 'M', 'E', 'L', 'A', 0, 0, 0, 0, '{', '}', 'a', 'b'};
    EXPECT_FALSE(DecompressRtf(flipped));
    EXPECT_FALSE(DecompressRtf(shortSize));
    EXPECT_FALSE(DecompressRtf(badType));
    EXPECT_FALSE(DecompressRtf(Bytes(good.begin(), good.begin() + 15)));
    auto plain = DecompressRtf(uncompressed);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, "{}ab");
}
