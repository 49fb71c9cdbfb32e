// Escaping of body text into RTF: what each kind of character becomes, malformed UTF-8 included.
#include "store/RtfBody.h"

#include <gtest/gtest.h>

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
