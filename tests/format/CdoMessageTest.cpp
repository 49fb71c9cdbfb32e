// The message object: which parts are attachments, decoded names, bodies under wrong charsets, dates.
#include "format/CdoMessage.h"
#include "format/MimeCharset.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace velquin;

namespace
{

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(VELQUIN_FIXTURES) / "engine" / "mime" / name;
}

std::string Multipart(const std::string& parts)
{
    return "From: a@example.org\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
           "boundary=\"B\"\n\n" +
           parts + "--B--\n";
}

std::string Names(const CdoMessage& message)
{
    std::string out;
    for (const CdoAttachment& a : message.Attachments())
        out += "[" + a.FileName() + "]";
    return out;
}

} // namespace

// The attachment rule, case by case: named parts, attachment dispositions, non-text parts and embedded
// messages are attachments; unnamed inline text/plain and text/html are body text.
TEST(CdoMessage, AttachmentRule)
{
    const struct
    {
        const char* id;
        std::string message;
        const char* attachments; // file names in order, "[]" for an unnamed one
        const char* text;
        const char* html;
    } cases[] = {
        {"inline text is body", Multipart("--B\nContent-Type: text/plain\n\nhello\n"), "", "hello", ""},
        {"two inline texts both kept",
         Multipart("--B\nContent-Type: text/plain\n\none\n--B\nContent-Type: text/plain\n\ntwo\n"), "",
         "one\ntwo", ""},
        {"alternative gives both bodies",
         Multipart("--B\nContent-Type: multipart/alternative; boundary=A\n\n--A\nContent-Type: "
                   "text/plain\n\nplain\n"
                   "--A\nContent-Type: text/html\n\n<p>html</p>\n--A--\n"),
         "", "plain", "<p>html</p>"},
        {"named inline text is an attachment",
         Multipart("--B\nContent-Type: text/plain\n\nbody\n--B\nContent-Type: "
                   "text/plain\nContent-Disposition: inline; "
                   "filename=sig.txt\n\nsig\n"),
         "[sig.txt]", "body", ""},
        {"unnamed attachment disposition",
         Multipart("--B\nContent-Type: text/plain\nContent-Disposition: attachment\n\nx\n"), "[]", "", ""},
        {"unnamed image in related",
         Multipart(
             "--B\nContent-Type: multipart/related; boundary=R\n\n--R\nContent-Type: text/html\n\n<img>\n"
             "--R\nContent-Type: image/gif\nContent-ID: <1>\n\nGIF\n--R--\n"),
         "[]", "", "<img>"},
        {"content-type name only", Multipart("--B\nContent-Type: application/pdf; name=\"a.pdf\"\n\n%PDF\n"),
         "[a.pdf]", "", ""},
        {"embedded message kept whole",
         Multipart(
             "--B\nContent-Type: message/rfc822\n\nSubject: in\nContent-Type: multipart/mixed; boundary=I\n\n"
             "--I\nContent-Type: text/plain; name=inner.txt\n\ni\n--I--\n"),
         "[]", "", ""},
        {"named embedded message",
         Multipart("--B\nContent-Type: message/rfc822; name=\"fwd.eml\"\n\nSubject: in\n\nhi\n"), "[fwd.eml]",
         "", ""},
        {"single-part pdf message",
         "From: a@example.org\nContent-Type: application/pdf\nContent-Disposition: attachment; "
         "filename=x.pdf\n\n%PDF\n",
         "[x.pdf]", "", ""},
        {"RFC 2231 with language and continuations",
         Multipart(
             "--B\nContent-Type: application/octet-stream\nContent-Disposition: attachment;\n"
             " filename*0*=iso-8859-1'de'Gr%FC%DFe;\n filename*1=\" aus K\";\n filename*2*=%F6ln.txt\n\nx\n"),
         "[Grüße aus Köln.txt]", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        CdoMessage message;
        ASSERT_TRUE(message.LoadFromMemory(c.message));
        EXPECT_EQ(Names(message), c.attachments);
        EXPECT_EQ(message.TextBody().substr(0, message.TextBody().find_last_not_of('\n') + 1), c.text);
        EXPECT_EQ(message.HTMLBody().substr(0, message.HTMLBody().find_last_not_of('\n') + 1), c.html);
    }
}

// Text under a wrong, unknown or missing charset label is decoded by the fallbacks, never dropped.
TEST(CdoMessage, UnknownCharsetsFallBackWithoutLosingText)
{
    const struct
    {
        const char* fixture;
        const char* from;
        const char* subject;
        const char* text;
        const char* html;
    } cases[] = {
        {"unknown-charset.eml", "José <jose@example.org>", "café and naïve", "Café crème € euro\n", ""},
        {"raw-8bit.eml", "a@example.org", "Raw ümlaut and raw ümlaut", "no charset: über\n", ""},
        {"html-only.eml", "a@example.org", "HTML only", "", "<html><body><p>Price: 5 €</p></body></html>\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        CdoMessage message;
        ASSERT_TRUE(message.LoadFromFile(Fixture(c.fixture)));
        EXPECT_EQ(message.From(), c.from);
        EXPECT_EQ(message.Subject(), c.subject);
        EXPECT_EQ(message.TextBody(), c.text);
        EXPECT_EQ(message.HTMLBody(), c.html);
    }
}

TEST(DecodeToUtf8, FallbackOrder)
{
    const struct
    {
        std::string bytes;
        const char* charset;
        const char* expected;
    } cases[] = {
        {"caf\xe9", "iso-8859-1", "café"},
        {"caf\xc3\xa9", "", "café"},          // undeclared but valid UTF-8
        {"caf\xc3\xa9", "us-ascii", "café"},  // wrong label, valid UTF-8
        {"\x80 5", "no-such", "€ 5"},         // unknown label, Windows-1252
        {"\x81\x8d", "", "\xc2\x81\xc2\x8d"}, // bytes 1252 leaves undefined: Latin-1
        {"\x1b$B$3$s\x1b(B", "iso-2022-jp", "こん"},
        {"", "utf-8", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.expected) << c.charset;
}

// Dates are read by a fixed parser, not by the user's locale.
TEST(ParseMailDate, Rfc5322AndCommonDeviations)
{
    const struct
    {
        const char* text;
        std::time_t utc; // 0: no date
    } cases[] = {
        {"Tue, 14 Mar 2023 09:30:00 +0000", 1678786200},
        {"14 Mar 2023 10:30:00 +0100", 1678786200},
        {"Tue, 14 Mar 2023 04:30:00 EST", 1678786200},
        {"Tue, 14 Mar 23 09:30:00 GMT", 1678786200},
        {"  Tue,  14  Mar  2023  09:30  +0000 (UTC)", 1678786200},
        {"", 0},
        {"not a date", 0},
    };
    for (const auto& c : cases)
    {
        const OleDate date = ParseMailDate(c.text);
        if (c.utc)
            EXPECT_EQ(date.ToTimeT(), c.utc) << c.text;
        else
            EXPECT_FALSE(date.IsValid()) << c.text;
    }
}

// SaveToFile writes the decoded bytes; an embedded message is saved as the message itself.
TEST(CdoMessage, SaveToFileWritesDecodedContent)
{
    test::TempDir dir;
    CdoMessage message;
    ASSERT_TRUE(message.LoadFromFile(Fixture("embedded-unnamed.eml")));
    ASSERT_EQ(message.Attachments().size(), 2u);
    const CdoAttachment& inner = message.Attachments()[0];
    const CdoAttachment& picture = message.Attachments()[1];
    EXPECT_TRUE(inner.IsMessage());
    ASSERT_TRUE(picture.SaveToFile(dir / "p.png"));
    EXPECT_EQ(std::filesystem::file_size(dir / "p.png"), 8u); // "iVBORw0KGgo=" decodes to 8 bytes
    ASSERT_TRUE(inner.SaveToFile(dir / "m.eml"));
    CdoMessage reread;
    ASSERT_TRUE(reread.LoadFromFile(dir / "m.eml"));
    EXPECT_EQ(reread.Subject(), "Inner message");
    EXPECT_EQ(Names(reread), "[inner.txt]");
}

// Header text: encoded words joined across white space, kept inside words, quoted when an address name
// holds specials, and left alone when malformed.
TEST(DecodeHeaderText, EncodedWordsAndRawBytes)
{
    const struct
    {
        const char* raw;
        bool address;
        const char* expected;
    } cases[] = {
        {"=?utf-8?Q?a?= =?utf-8?Q?b?=", false, "ab"},
        {"=?utf-8?Q?a?=\n =?utf-8?B?Yg==?= c", false, "ab c"},
        {"x=?utf-8?Q?=C3=A9?=y", false, "xéy"},
        {"=?x-unknown?Q?Jos=E9?=", false, "José"},
        {"=?utf-8*en?Q?hi?=", false, "hi"},
        {"=?utf-8?X?bad?= =?utf-8?Q?unterminated", false, "=?utf-8?X?bad?= =?utf-8?Q?unterminated"},
        {"=?utf-8?B?aGVs bG8=?=", false, "=?utf-8?B?aGVs bG8=?="},
        {"=?utf-8?Q?Doe,_John?= <j@x.org>", true, "\"Doe, John\" <j@x.org>"},
        {"\"=?utf-8?Q?Ren=C3=A9e?=\" <r@x.org>", true, "\"Renée\" <r@x.org>"},
        {"caf\xe9 \xc3\xbc", false, "café ü"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHeaderText(c.raw, c.address), c.expected) << c.raw;
}
