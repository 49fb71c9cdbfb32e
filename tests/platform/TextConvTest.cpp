// UTF-8 <-> UTF-16 conversion and UTF-8 cutting.
#include "platform/TextConv.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace
{

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

TEST(TextConv, RoundTripsEveryPlane)
{
    const std::string samples[] = {"", "plain ascii", "Grüße", "日本語メール", "emoji \xF0\x9F\x98\x80 end"};
    for (const auto& s : samples)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s) << s;
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u); // a surrogate pair
}

// The little-endian byte form that PST and MSG values store: appended after what is there, the same
// units as Utf8ToUtf16, surrogate pairs included, ASCII runs and other text mixed.
TEST(TextConv, Utf16LeBytesAppendTheSameUnits)
{
    const std::string samples[] = {
        "", "plain ascii", "Grüße", "日本語メール", "emoji \xF0\x9F\x98\x80 end", "a\xE6\x97"};
    for (const auto& s : samples)
    {
        std::vector<uint8_t> bytes{0xAA};
        AppendUtf16Le(bytes, s);
        const std::u16string units = Utf8ToUtf16(s);
        ASSERT_EQ(bytes.size(), 1 + 2 * units.size()) << s;
        EXPECT_EQ(bytes[0], 0xAA);
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(bytes[1 + 2 * i] | (bytes[2 + 2 * i] << 8), units[i]) << s << " unit " << i;
    }
}

TEST(TextConv, MalformedInputIsReplacedNotDropped)
{
    struct Case
    {
        const char* name;
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence at end", "ab\xE6\x97", u"ab\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF!", u"\uFFFD!"},
        {"latin-1 byte", "caf\xE9 ok", u"caf\uFFFD ok"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.name;
        EXPECT_FALSE(IsValidUtf8(c.in)) << c.name;
    }
    std::vector<uint8_t> bytes;
    AppendUtf16Le(bytes, "a\x80z");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 0, 0xFD, 0xFF, 'z', 0}));
    EXPECT_TRUE(IsValidUtf8("Grüße \xEF\xBF\xBD"));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Each NUL becomes U+FFFD wherever it stands and however many follow each other; the text around them
// is kept byte for byte, and the count says how many were replaced.
TEST(TextConv, EveryNulBecomesAReplacementCharacter)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case
    {
        const char* name;
        std::string in;
        std::string out;
        size_t count;
    };
    const Case cases[] = {
        {"none", "Grüße", "Grüße", 0},
        {"empty", "", "", 0},
        {"only one", std::string(1, '\0'), r, 1},
        {"leading and trailing", std::string("\0ab\0", 4), r + "ab" + r, 2},
        {"a run", std::string("a\0\0\0b", 5), "a" + r + r + r + "b", 3},
        {"every other byte", std::string("x\0y\0z", 5), "x" + r + "y" + r + "z", 2},
        {"all of a long text", std::string(10000, '\0'), Repeat(r, 10000), 10000},
    };
    for (const Case& c : cases)
    {
        std::string text = c.in;
        EXPECT_EQ(ReplaceNulCharacters(text), c.count) << c.name;
        EXPECT_EQ(text, c.out) << c.name;
    }
}

TEST(TextConv, PrefixesNeverSplitACharacter)
{
    const std::string cjk = "日本語"; // three bytes each
    EXPECT_EQ(Utf8PrefixBytes(cjk, 7), "日本");
    EXPECT_EQ(Utf8PrefixBytes(cjk, 6), "日本");
    EXPECT_EQ(Utf8PrefixBytes(cjk, 2), "");
    EXPECT_EQ(Utf8PrefixBytes(cjk, 100), cjk);
    EXPECT_EQ(Utf8PrefixChars(cjk, 2), "日本");
    EXPECT_EQ(Utf8Length(cjk), 3u);
}
