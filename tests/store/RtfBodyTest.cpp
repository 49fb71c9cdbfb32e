// Escaping of body text into RTF: what each kind of character becomes, malformed UTF-8 included.
#include "mime/RtfBody.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velquin;

TEST(RtfBody, EscapesEveryKindOfCharacter)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool parBreaks;
        std::string rtf;
    };
    const Case cases[] = {
        {"empty", "", true, ""},
        {"plain ASCII", "Hello, world 42!", true, "Hello, world 42!"},
        {"RTF specials", "a\\b{c}d", true, "a\\\\b\\{c\\}d"},
        {"CRLF as paragraph lines", "one\r\ntwo\n", true, "one\\par\r\ntwo\\par\r\n"},
        {"CRLF inside a tag", "one\r\ntwo", false, "one\\par two"},
        {"lone CR dropped", "a\rb", true, "ab"},
        {"tab", "a\tb", true, "a\\tab b"},
        {"two-byte UTF-8", "caf\xC3\xA9", true, "caf\\u233\\'3f"},
        {"three-byte UTF-8 above 0x7FFF is signed", "\xE8\xAD\xB0", true, "\\u-29840\\'3f"},
        {"four-byte UTF-8 as a surrogate pair", "\xF0\x9F\x98\x80", true, "\\u-10179\\'3f\\u-8704\\'3f"},
        {"lone continuation byte", "a\x80z", true, "a\\u-3\\'3fz"},
        {"sequence cut at the end", "a\xE4\xBC", true, "a\\u-3\\'3f\\u-3\\'3f"},
        {"overlong form", "\xC0\xAF!", true, "\\u-3\\'3f!"},
        {"long ASCII run then specials", std::string(300, 'x') + "}", true, std::string(300, 'x') + "\\}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeRtf(c.text, c.parBreaks), c.rtf) << c.name;
}

// A sink that keeps every piece it is given.
struct PieceSink final : ByteSink
{
    std::vector<std::string> pieces;
    void Write(std::string_view bytes) override { pieces.emplace_back(bytes); }
};

// A long body escaped a piece at a time gives what one pass gives, whatever falls on a piece's edge
// (an escape, a multi-byte or malformed sequence, a long run), and no piece grows past about a MiB.
TEST(RtfBody, EscapedInPiecesAsInOnePass)
{
    std::string mixed;
    while (mixed.size() < 1500000)
        mixed += "caf\xC3\xA9 {x}\\ \xF0\x9F\x98\x80\r\n\xE4\xBC!\x80\t" + std::to_string(mixed.size());
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"escapes only", std::string(700000, '{')},
        {"two-byte characters",
         []
         {
             std::string t;
             for (int i = 0; i < 200000; ++i)
                 t += "\xC3\xA9";
             return t;
         }()},
        {"mixed with malformed sequences", mixed},
        {"one long ASCII run", std::string(3000000, 'x')},
        {"short", "a{b}"},
    };
    for (const Case& c : cases)
    {
        PieceSink sink;
        WriteEscapedRtf(sink, c.text, true);
        std::string joined;
        size_t largest = 0;
        for (const std::string& piece : sink.pieces)
        {
            joined += piece;
            largest = std::max(largest, piece.size());
        }
        EXPECT_TRUE(joined == EscapeRtf(c.text, true)) << c.name;
        EXPECT_LE(largest, (size_t(1) << 20) + 64) << c.name;
    }
}
