// Import of RFC 822 messages: the properties Outlook shows, the repairs reported, no input that breaks it.
#include "mime/EmlImporter.h"
#include "mapi/CompressedRtf.h"
#include "platform/CRdoError.h"

#include <cstring>
#include <fstream>
#include <gmime/gmime.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace velquin;

namespace
{

const std::filesystem::path kFixtures = std::filesystem::path(VELQUIN_FIXTURES) / "store";

std::string ReadFixture(const char* name)
{
    std::ifstream in(kFixtures / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

MapiMessage Import(const char* fixture)
{
    EmlImporter importer;
    return importer.ImportFile(kFixtures / fixture);
}

// FILETIME of a UTC time given as seconds since 1970.
uint64_t FileTime(int64_t unix)
{
    return uint64_t(unix + 11644473600LL) * 10000000ULL;
}

} // namespace

TEST(EmlImporter, EnvelopePropertiesAsOutlookShowsThem)
{
    struct Case
    {
        const char* fixture;
        uint32_t tag;
        std::string text; // for text tags
        int64_t number;   // for the others
    };
    const Case cases[] = {
        {"plain.eml", PR_MESSAGE_CLASS, "IPM.Note", 0},
        {"plain.eml", PR_SUBJECT, "Re: Quarterly report", 0},
        {"plain.eml", PR_SUBJECT_PREFIX, "Re: ", 0},
        {"plain.eml", PR_NORMALIZED_SUBJECT, "Quarterly report", 0},
        {"plain.eml", PR_SENDER_NAME, "Alice Example", 0},
        {"plain.eml", PR_SENT_REPRESENTING_SMTP_ADDRESS, "alice@example.org", 0},
        {"plain.eml", PR_SENDER_ADDRTYPE, "SMTP", 0},
        {"plain.eml", PR_DISPLAY_TO, "Bob; carol@example.com", 0},
        {"plain.eml", PR_DISPLAY_CC, "Dave, D.", 0},
        {"plain.eml", PR_INTERNET_MESSAGE_ID, "<report-1@example.org>", 0},
        {"plain.eml", PR_IN_REPLY_TO_ID, "<report-0@example.com>", 0},
        {"plain.eml", PR_INTERNET_REFERENCES, "<report-00@example.com> <report-0@example.com>", 0},
        // Date is 10:15:00 +0100; delivery is the newest Received (the first one listed).
        {"plain.eml", PR_CLIENT_SUBMIT_TIME, "", int64_t(FileTime(1578388500))},
        {"plain.eml", PR_MESSAGE_DELIVERY_TIME, "", int64_t(FileTime(1578388531))},
        {"plain.eml", PR_MESSAGE_FLAGS, "", MSGFLAG_READ},
        {"html-only.eml", PR_SUBJECT, "Café crème", 0},
        {"html-only.eml", PR_SENDER_NAME, "René Dupré", 0},
        {"html-only.eml", PR_NATIVE_BODY_INFO, "", NATIVE_BODY_HTML},
        {"cyrillic-koi8.eml", PR_SUBJECT, "Отчёт за январь", 0},
        {"cyrillic-koi8.eml", PR_SENDER_NAME, "Иван Петров", 0},
        {"japanese-iso2022.eml", PR_SUBJECT, "会議の件", 0},
        {"greek-1253.eml", PR_SUBJECT, "Αναφορά", 0},
        {"bcc.eml", PR_DISPLAY_BCC, "Secret Sam; eve@example.net", 0},
        {"related.eml", PR_MESSAGE_FLAGS, "", MSGFLAG_READ | MSGFLAG_HASATTACH},
        {"related.eml", PR_HASATTACH, "", 1},
    };
    for (const Case& c : cases)
    {
        const MapiMessage m = Import(c.fixture);
        const MapiValue* v = m.Props().Find(c.tag);
        ASSERT_NE(v, nullptr) << c.fixture << " " << std::hex << c.tag;
        if (PROP_TYPE(c.tag) == PT_UNICODE)
            EXPECT_EQ(v->AsText(), c.text) << c.fixture << " " << std::hex << c.tag;
        else
            EXPECT_EQ(v->AsInt(), c.number) << c.fixture << " " << std::hex << c.tag;
    }
    // Without a Date there is no sent time, and nothing invents one.
    const MapiMessage noDate = Import("no-date.eml");
    EXPECT_FALSE(noDate.Props().Has(PR_CLIENT_SUBMIT_TIME));
    EXPECT_FALSE(noDate.Props().Has(PR_MESSAGE_DELIVERY_TIME));
    EXPECT_TRUE(noDate.Props().Has(PR_CREATION_TIME));
}

// The subject is kept whole once; its normalised copies (normalised subject, conversation topic) keep the
// first characters only, prefix and copy together below 254 characters, so a subject of many MB is not
// stored three times over. They are cut between characters.
TEST(EmlImporter, ALongSubjectIsKeptWholeOnce)
{
    struct Case
    {
        const char* id;
        std::string subject;
        std::string normalized;
    };
    const auto chars = [](const char* one, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += one;
        return text;
    };
    const Case cases[] = {
        {"253 characters stay whole", chars("a", 253), chars("a", 253)},
        {"254 characters", chars("a", 254), chars("a", 253)},
        {"prefix counts", "Re: " + chars("\xC3\xA9", 300), chars("\xC3\xA9", 249)},
        {"100 KB", chars("word ", 20000) + "end", chars("word ", 50) + "wor"},
    };
    for (const Case& c : cases)
    {
        EmlImporter importer;
        const MapiMessage m =
            importer.Import("From: a@example.org\r\nSubject: " + c.subject + "\r\n\r\nBody.\r\n");
        EXPECT_TRUE(m.Props().GetText(PR_SUBJECT) == c.subject) << c.id; // not printed: it may be long
        EXPECT_EQ(m.Props().GetText(PR_NORMALIZED_SUBJECT), c.normalized) << c.id;
        EXPECT_EQ(m.Props().GetText(PR_CONVERSATION_TOPIC), c.normalized) << c.id;
    }
}

// A header field folded over more lines than any mailer writes is folded again in the transport headers
// into lines of at most 998 bytes, which readers that copy a field for every line it has can take; its
// unfolded value is the same, and every other field, folded or not, is kept byte for byte.
TEST(EmlImporter, AFieldFoldedOverManyLinesIsJoinedInTheTransportHeaders)
{
    const auto folded = [](const char* name, int lines, size_t width)
    {
        std::string field = std::string(name) + ": start";
        for (int i = 0; i < lines; ++i)
            field += "\r\n " + std::string(width - 1, char('a' + i % 26));
        return field + "\r\n";
    };
    const auto unfold = [](const std::string& text)
    {
        std::string out;
        for (size_t at = 0; at < text.size(); ++at)
            if (!text.compare(at, 3, "\r\n "))
                ++at; // the CR LF goes, the space stays
            else
                out += text[at];
        return out;
    };
    const std::string kept =
        "Received: from a.example.org\r\n by b.example.org; Tue, 7 Jan 2020 10:11:12 +0000\r\n";
    struct Case
    {
        const char* id;
        std::string field;
        bool joined;
    };
    const Case cases[] = {
        {"1000 lines are kept", folded("X-Long", 1000, 8), false},
        {"1001 lines are joined", folded("X-Long", 1001, 8), true},
        {"a subject of 3000 lines", folded("Subject", 3000, 12), true},
    };
    for (const Case& c : cases)
    {
        EmlImporter importer;
        const MapiMessage m = importer.Import(kept + "From: a@example.org\r\n" + c.field +
                                              "To: b@example.org\r\n\r\nBody.\r\n");
        const std::string headers = m.Props().GetText(PR_TRANSPORT_MESSAGE_HEADERS);
        EXPECT_EQ(headers.find(kept), 0u) << c.id;
        EXPECT_NE(headers.find("\r\nFrom: a@example.org\r\n"), std::string::npos) << c.id;
        EXPECT_TRUE(headers.ends_with("\r\nTo: b@example.org\r\n")) << c.id;
        const size_t begin = headers.find(c.field.substr(0, c.field.find(':') + 1));
        const size_t end = headers.find("To: b@example.org\r\n");
        ASSERT_LT(begin, end) << c.id;
        const std::string field = headers.substr(begin, end - begin);
        EXPECT_TRUE(unfold(field) == unfold(c.field)) << c.id; // not printed: it is long
        EXPECT_EQ(field == c.field, !c.joined) << c.id;
        size_t lines = 0, longest = 0;
        for (size_t at = 0, next; at < field.size(); at = next + 2, ++lines)
        {
            next = field.find("\r\n", at);
            longest = std::max(longest, next - at);
        }
        EXPECT_LE(longest, 998u) << c.id;
        if (c.joined)
            EXPECT_LE(lines, field.size() / 900 + 1) << c.id;
    }
}

TEST(EmlImporter, RecipientsKeepTypeNameAndSmtpAddress)
{
    const MapiMessage m = Import("bcc.eml");
    struct Want
    {
        int32_t type;
        const char* name;
        const char* address;
    };
    const Want want[] = {{MAPI_TO, "Bob", "bob@example.com"},
                         {MAPI_CC, "Carol", "carol@example.com"},
                         {MAPI_BCC, "Secret Sam", "sam@example.net"},
                         {MAPI_BCC, "eve@example.net", "eve@example.net"}};
    ASSERT_EQ(m.Recipients().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
    {
        const PropertyBag& r = m.Recipients()[i].props;
        EXPECT_EQ(r.GetInt(PR_RECIPIENT_TYPE), want[i].type) << i;
        EXPECT_EQ(r.GetText(PR_DISPLAY_NAME), want[i].name) << i;
        EXPECT_EQ(r.GetText(PR_SMTP_ADDRESS), want[i].address) << i;
        EXPECT_EQ(r.GetText(PR_ADDRTYPE), "SMTP") << i;
    }
}

// Groups are flattened into their members however deep a parser nests them ("a: b: x@y;;" is a group in a
// group to GMime): a member at the bottom of a deep chain is a recipient like any other.
TEST(EmlImporter, EveryMemberOfNestedGroupsIsARecipient)
{
    const auto nested = [](int depth)
    {
        std::string to;
        for (int i = 0; i < depth; ++i)
            to += "g" + std::to_string(i) + ": ";
        return to + "deep@example.org" + std::string(depth, ';') + ", top@example.org";
    };
    for (int depth : {1, 6, 3000})
    {
        EmlImporter importer;
        const MapiMessage m = importer.Import("From: a@example.org\r\nTo: " + nested(depth) +
                                              "\r\nSubject: Groups\r\n\r\nBody.\r\n");
        ASSERT_EQ(m.Recipients().size(), 2u) << depth;
        EXPECT_EQ(m.Recipients()[0].props.GetText(PR_SMTP_ADDRESS), "deep@example.org") << depth;
        EXPECT_EQ(m.Recipients()[1].props.GetText(PR_SMTP_ADDRESS), "top@example.org") << depth;
    }
}

TEST(EmlImporter, AttachmentsWithNamesTypesAndInlineFlags)
{
    struct Want
    {
        const char* fixture;
        size_t index;
        const char* longName;
        const char* extension;
        const char* mime;
        const char* contentId;
        bool hidden;
    };
    const Want cases[] = {
        {"related.eml", 0, "logo.png", ".png", "image/png", "logo@example.org", true},
        {"related.eml", 1, "report.pdf", ".pdf", "application/pdf", "", false},
        {"rfc2231.eml", 0, "€ rates 2020.txt", ".txt", "text/plain", "", false},
        {"rfc2231.eml", 1, "Grüße an alle.bin", ".bin", "application/octet-stream", "", false},
        {"rfc2231.eml", 2, "Привет.dat", ".dat", "application/octet-stream", "", false},
    };
    for (const Want& w : cases)
    {
        const MapiMessage m = Import(w.fixture);
        ASSERT_LT(w.index, m.Attachments().size()) << w.fixture;
        const PropertyBag& a = m.Attachments()[w.index].props;
        EXPECT_EQ(a.GetText(PR_ATTACH_LONG_FILENAME), w.longName) << w.fixture << w.index;
        EXPECT_EQ(a.GetText(PR_ATTACH_EXTENSION), w.extension) << w.fixture << w.index;
        EXPECT_EQ(a.GetText(PR_ATTACH_MIME_TAG), w.mime) << w.fixture << w.index;
        EXPECT_EQ(a.GetText(PR_ATTACH_CONTENT_ID), w.contentId) << w.fixture << w.index;
        EXPECT_EQ(a.GetInt(PR_ATTACHMENT_HIDDEN), w.hidden ? 1 : 0) << w.fixture << w.index;
        EXPECT_EQ(a.GetInt(PR_ATTACH_METHOD), ATTACH_BY_VALUE);
    }
    // The message/rfc822 part is a message of its own, with its own attachment.
    const MapiMessage outer = Import("embedded.eml");
    ASSERT_EQ(outer.Attachments().size(), 1u);
    const MapiAttachment& att = outer.Attachments()[0];
    EXPECT_EQ(att.Method(), ATTACH_EMBEDDED_MSG);
    ASSERT_TRUE(att.embedded);
    EXPECT_EQ(att.embedded->Subject(), "Inner message");
    EXPECT_EQ(att.props.GetText(PR_DISPLAY_NAME), "Inner message");
    ASSERT_EQ(att.embedded->Attachments().size(), 1u);
    EXPECT_EQ(att.embedded->Attachments()[0].props.GetText(PR_ATTACH_LONG_FILENAME), "data.csv");
}

// Parts a mail reader shows one after the other: an HTML part after the plain text of a multipart/mixed is
// a part of its own, not the same text in HTML (taking it for the body would hide the plain text); an
// attached message keeps the file name it was sent under beside its subject.
TEST(EmlImporter, PartsOfAMixedMessageKeepTheirPlaceAndName)
{
    const std::string mixed = "From: a@example.org\nSubject: Two parts\nMIME-Version: 1.0\n"
                              "Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\n"
                              "The plain text.\n--m\nContent-Type: text/html; name=\"Page1.htm\"\n\n"
                              "<html><body>A page</body></html>\n--m\nContent-Type: message/rfc822; "
                              "name=\"fwd.msg\"\n\nSubject: Inner\n\ninner text\n--m--\n";
    const MapiMessage m = EmlImporter().Import(mixed);
    EXPECT_EQ(m.Body(), "The plain text.");
    EXPECT_TRUE(m.HtmlBody().empty());
    ASSERT_EQ(m.Attachments().size(), 2u);
    EXPECT_EQ(m.Attachments()[0].props.GetText(PR_ATTACH_LONG_FILENAME), "Page1.htm");
    EXPECT_EQ(m.Attachments()[0].Method(), ATTACH_BY_VALUE);
    EXPECT_EQ(m.Attachments()[1].Method(), ATTACH_EMBEDDED_MSG);
    EXPECT_EQ(m.Attachments()[1].props.GetText(PR_DISPLAY_NAME), "Inner");
    EXPECT_EQ(m.Attachments()[1].props.GetText(PR_ATTACH_LONG_FILENAME), "fwd.msg");

    // In a multipart/alternative the HTML after the plain text is the same text: the HTML body.
    const std::string alternative =
        "From: a@example.org\nSubject: Alternative\nMIME-Version: 1.0\n"
        "Content-Type: multipart/alternative; boundary=a\n\n--a\nContent-Type: text/plain\n\nText.\n"
        "--a\nContent-Type: text/html\n\n<p>Text.</p>\n--a--\n";
    const MapiMessage alt = EmlImporter().Import(alternative);
    EXPECT_NE(alt.HtmlBody().find("<p>Text.</p>"), std::string::npos);
    EXPECT_TRUE(alt.Attachments().empty());
}

TEST(EmlImporter, BodiesInEveryFormOutlookReads)
{
    const MapiMessage alt = Import("alternative.eml");
    EXPECT_EQ(alt.Body(), "Plain version — with a dash.\r\nSecond line.");
    EXPECT_NE(alt.HtmlBody().find("HTML version &mdash;"), std::string::npos);
    auto rtf = DecompressRtf(*alt.Props().GetBinary(PR_RTF_COMPRESSED));
    ASSERT_TRUE(rtf);
    EXPECT_NE(rtf->find("\\fromhtml1"), std::string::npos);
    EXPECT_NE(rtf->find("{\\*\\htmltag64 <p>}HTML version "), std::string::npos);

    // An HTML-only mail gets a plain body made from its text, and its HTML now says UTF-8.
    const MapiMessage html = Import("html-only.eml");
    // Paragraphs are set apart by an empty line, a line break ends a line.
    EXPECT_EQ(html.Body(), "Bonjour, le café est prêt & chaud.\r\n\r\nDeuxième ligne\r\nfin");
    EXPECT_NE(html.HtmlBody().find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(html.HtmlBody().find("iso-8859-1"), std::string::npos);

    const MapiMessage plain = Import("plain.eml");
    auto plainRtf = DecompressRtf(*plain.Props().GetBinary(PR_RTF_COMPRESSED));
    ASSERT_TRUE(plainRtf);
    EXPECT_NE(plainRtf->find("\\fromtext"), std::string::npos);
    EXPECT_NE(plainRtf->find("Line with \\{braces\\} and a back\\\\slash."), std::string::npos);
    EXPECT_NE(plain.Props().GetText(PR_TRANSPORT_MESSAGE_HEADERS).find("Received: from mx.example.org"),
              std::string::npos);
}

TEST(EmlImporter, RepairsAreReportedAndKeepTheText)
{
    struct Case
    {
        const char* fixture;
        const char* code; // empty: nothing to report
    };
    const Case cases[] = {
        {"unknown-charset.eml", "charset-fallback"}, {"cyrillic-koi8.eml", ""}, {"plain.eml", ""}};
    for (const Case& c : cases)
    {
        EmlImporter importer;
        const MapiMessage m = importer.ImportFile(kFixtures / c.fixture);
        if (*c.code)
        {
            ASSERT_FALSE(importer.Notes().empty()) << c.fixture;
            EXPECT_STREQ(RepairCodeName(importer.Notes()[0].code), c.code) << c.fixture;
        }
        else
            EXPECT_TRUE(importer.Notes().empty()) << c.fixture;
    }
    EXPECT_EQ(Import("unknown-charset.eml").Body(), "Café crème à emporter\r\n");

    // Nested deeper than the limit: the message stays whole as an .eml attachment.
    EmlImporter shallow(EmlImportLimits{0, 10000});
    const MapiMessage cut = shallow.ImportFile(kFixtures / "embedded.eml");
    ASSERT_EQ(cut.Attachments().size(), 1u);
    EXPECT_EQ(cut.Attachments()[0].Method(), ATTACH_BY_VALUE);
    const Bytes* raw = cut.Attachments()[0].props.GetBinary(PR_ATTACH_DATA_BIN);
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(std::string(raw->begin(), raw->end()).find("Subject: Inner message"), std::string::npos);
    EXPECT_EQ(shallow.Notes().at(0).code, RepairCode::NestingCut);
}

// Every prefix of a message, with LF or CRLF line ends, imports without a crash or an exception other
// than CRdoError; the whole message gives the same properties whatever its line ends.
TEST(EmlImporter, EveryPrefixAndBothLineEnds)
{
    for (const char* fixture : {"related.eml", "embedded.eml", "rfc2231.eml"})
    {
        const std::string crlf = ReadFixture(fixture);
        std::string lf;
        for (char ch : crlf)
            if (ch != '\r')
                lf += ch;
        for (const std::string* text : {&crlf, static_cast<const std::string*>(&lf)})
            for (size_t n = 0; n <= text->size(); n += 7)
            {
                EmlImporter importer;
                try
                {
                    importer.Import(std::string_view(*text).substr(0, n));
                }
                catch (const CRdoError&)
                {
                }
            }
        EmlImporter a, b;
        const MapiMessage fromCrlf = a.Import(crlf);
        const MapiMessage fromLf = b.Import(lf);
        EXPECT_EQ(fromCrlf.Subject(), fromLf.Subject()) << fixture;
        EXPECT_EQ(fromCrlf.Body(), fromLf.Body()) << fixture;
        EXPECT_EQ(fromCrlf.Attachments().size(), fromLf.Attachments().size()) << fixture;
    }
    EmlImporter importer;
    EXPECT_THROW(importer.ImportFile(kFixtures / "does-not-exist.eml"), CRdoError);
}

// Attachment bytes in every transfer encoding, also inside an embedded message, are exactly what GMime's
// own decoding stream gives, and the base64 and quoted-printable ones are the known bytes.
TEST(EmlImporter, AttachmentBytesInEveryTransferEncoding)
{
    std::string base64Lines;
    {
        std::string raw;
        for (int i = 0; i < 600; ++i)
            raw += char(i & 0xFF);
        gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
        for (const char* p = text; *p; p += std::min<size_t>(76, std::strlen(p)))
            base64Lines += std::string(p, std::min<size_t>(76, std::strlen(p))) + "\r\n";
        g_free(text);
    }
    struct Case
    {
        const char* encoding;
        std::string body;     // as it stands in the message
        std::string expected; // decoded; empty: only compared with GMime's decoding stream
    };
    std::string allBytes;
    for (int i = 0; i < 600; ++i)
        allBytes += char(i & 0xFF);
    const Case cases[] = {
        {"base64", base64Lines, allBytes},
        {"quoted-printable", "Gr=C3=BC=C3=9Fe, a soft=\r\n break and =3D.\r\nNext line",
         "Grüße, a soft break and =.\r\nNext line"},
        {"7bit", "plain\r\ntext", ""},
        {"8bit",
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\n",
         ""},
        {"binary", std::string("\x01\x02\xFF\xFE", 4), ""},
        {"x-uuencode", "begin 644 u.bin\r\n3=75E;F-O9&5D(&)Y=&5S(``!_P``\r\n`\r\nend\r\n",
         std::string("uuencoded bytes \x00\x01\xFF", 19)},
    };
    std::string inner = "From: a@example.org\r\nSubject: inner\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"in\"\r\n\r\n--in\r\n"
                        "Content-Type: text/plain\r\n\r\nbody\r\n--in\r\n"
                        "Content-Type: application/octet-stream; name=\"inner.bin\"\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\n" +
                        base64Lines + "--in--\r\n";
    std::string mime = "From: b@example.org\r\nSubject: outer\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"out\"\r\n\r\n--out\r\n"
                       "Content-Type: text/plain\r\n\r\nbody\r\n";
    for (const Case& c : cases)
        mime +=
            std::string("--out\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                        "filename=\"") +
            c.encoding + ".bin\"\r\nContent-Transfer-Encoding: " + c.encoding + "\r\n\r\n" + c.body + "\r\n";
    mime += "--out\r\nContent-Type: message/rfc822\r\n\r\n" + inner + "\r\n--out--\r\n";

    EmlImporter importer;
    const MapiMessage m = importer.Import(mime);
    ASSERT_EQ(m.Attachments().size(), std::size(cases) + 1);

    // GMime's decoding stream over the same parse is the reference.
    EnsureGMimeReady();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mime.data(), mime.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    ASSERT_NE(parsed, nullptr);
    GMimeMultipart* top = GMIME_MULTIPART(g_mime_message_get_mime_part(parsed));
    const auto reference = [](GMimeObject* part)
    {
        GMimeStream* out = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
        GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        std::string bytes(reinterpret_cast<const char*>(array->data), array->len);
        g_object_unref(out);
        return bytes;
    };
    const auto bytesOf = [](const MapiAttachment& a)
    {
        const Bytes* b = a.props.GetBinary(PR_ATTACH_DATA_BIN);
        return b ? std::string(b->begin(), b->end()) : std::string("<none>");
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string actual = bytesOf(m.Attachments()[i]);
        EXPECT_EQ(actual, reference(g_mime_multipart_get_part(top, int(i) + 1))) << cases[i].encoding;
        if (!cases[i].expected.empty())
            EXPECT_EQ(actual, cases[i].expected) << cases[i].encoding;
    }
    const MapiAttachment& embedded = m.Attachments().back();
    ASSERT_TRUE(embedded.embedded);
    ASSERT_EQ(embedded.embedded->Attachments().size(), 1u);
    EXPECT_EQ(bytesOf(embedded.embedded->Attachments()[0]), allBytes);
    g_object_unref(parsed);
    g_object_unref(parser);
    g_object_unref(stream);

    // A file that cannot be read is an import failure, like one that cannot be opened.
    EXPECT_THROW(importer.ImportFile(kFixtures), CRdoError);
}

// Text that GMime would cut or leave unparsed: NUL characters (each kept as U+FFFD, the text after it
// whole) and parts nested deeper than the parser follows. Each case names the repair it reports.
TEST(EmlImporter, NulAndDeepNestingKeepTheText)
{
    using namespace std::string_literals;
    const auto nested = [](int levels)
    {
        std::string m = "From: a@example.org\r\nSubject: deep\r\nMIME-Version: 1.0\r\n";
        for (int i = 0; i < levels; ++i)
            m += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" +
                 std::to_string(i) + "\r\n";
        m += "Content-Type: text/plain\r\n\r\nDeepBodyText\r\n";
        for (int i = levels; i-- > 0;)
            m += "--b" + std::to_string(i) + "--\r\n";
        return m;
    };
    struct Case
    {
        const char* name;
        std::string mime;
        const char* subject;    // the subject contains it
        const char* body;       // the plain body contains it
        const char* attachment; // the name of an attachment; empty: none
        const char* note;       // the repair reported; empty: none
    };
    const Case cases[] = {
        {"raw NUL in headers", "From: Ann\0Lee <a@example.org>\r\nSubject: Report \0After\r\n\r\nbody\r\n"s,
         "Report \xEF\xBF\xBD"
         "After",
         "body", "", "nul-replaced"},
        {"NUL in an encoded word",
         "From: a@example.org\r\nSubject: =?utf-8?q?Report=00After?=\r\n\r\nbody\r\n", "After", "body", "",
         ""},
        {"NUL in a quoted-printable body",
         "From: a@example.org\r\nSubject: s\r\nContent-Transfer-Encoding: "
         "quoted-printable\r\n\r\nx=00After\r\n",
         "s",
         "x\xEF\xBF\xBD"
         "After",
         "", "nul-replaced"},
        {"1100 levels", nested(1100), "deep", "DeepBodyText", "", ""},
        {"5000 levels", nested(5000), "deep", "", "Nested parts.eml", "nesting-cut"},
        {"no boundary",
         "From: a@example.org\r\nSubject: s\r\nContent-Type: multipart/mixed; "
         "boundary=zz\r\n\r\nDeepBodyText\r\n",
         "s", "DeepBodyText", "", "multipart-unsplit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EmlImporter importer;
        const MapiMessage m = importer.Import(c.mime);
        EXPECT_NE(m.Subject().find(c.subject), std::string::npos) << m.Subject();
        EXPECT_NE(m.Body().find(c.body), std::string::npos) << m.Body().substr(0, 200);
        EXPECT_EQ(m.Body().find('\0'), std::string::npos);
        if (*c.attachment)
        {
            ASSERT_FALSE(m.Attachments().empty());
            EXPECT_EQ(m.Attachments().back().props.GetText(PR_ATTACH_LONG_FILENAME), c.attachment);
        }
        if (*c.note)
        {
            ASSERT_FALSE(importer.Notes().empty());
            EXPECT_STREQ(RepairCodeName(importer.Notes()[0].code), c.note);
        }
        else
            EXPECT_TRUE(importer.Notes().empty()) << RepairCodeName(importer.Notes()[0].code);
    }
}
