// Base64 decoding of message parts and encoded words: every length and line layout of well-formed text
// gives back the bytes, and malformed text keeps every whole byte it carried.
#include "format/MimeCharset.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace velquin;

namespace
{

std::string Decode(std::string_view text)
{
    std::string out(Base64DecodedBound(text.size()), '\0');
    out.resize(DecodeBase64Into(text, reinterpret_cast<uint8_t*>(out.data())));
    return out;
}

} // namespace

TEST(Base64, EveryLengthAndLineLayoutGivesBackTheBytes)
{
    std::mt19937 rng(7);
    for (size_t length = 0; length < 300; ++length)
    {
        std::string raw(length, '\0');
        for (char& c : raw)
            c = char(rng());
        gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
        const std::string encoded = text;
        g_free(text);
        for (const char* lineEnd : {"", "\r\n", "\n"})
        {
            // Lines of 76 as mailers write them, and of 7 so that groups straddle the line ends.
            for (size_t width : {size_t(76), size_t(7)})
            {
                std::string lines;
                for (size_t at = 0; at < encoded.size(); at += width)
                    lines += encoded.substr(at, width) + lineEnd;
                EXPECT_EQ(Decode(lines), raw) << "length " << length << " width " << width;
            }
        }
    }
}

TEST(Base64, MalformedTextKeepsEveryWholeByte)
{
    const struct
    {
        const char* text;
        std::string expected;
    } cases[] = {
        {"QUJDRA", "ABCD"},       // padding missing
        {"QUJDR", "ABC"},         // cut inside a byte: the whole bytes stay
        {"QU!JD\tR A==", "ABCD"}, // stray characters and blanks are skipped
        {"QQ==QUI=", "AAB"},      // padding inside the text (two parts joined)
        {"QUI=QQ", "ABA"},        {"====", ""}, {"", ""},
        {"\xC3\xA4QUJD", "ABC"}, // 8-bit bytes are not digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.text), c.expected) << c.text;
}
