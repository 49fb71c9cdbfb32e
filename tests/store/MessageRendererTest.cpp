// Rendering of message items as MIME, HTML, RTF and text documents.
#include "mime/MessageRenderer.h"
#include "mime/EmlImporter.h"
#include "mime/RtfBody.h"

#include <gtest/gtest.h>

using namespace velquin;

// Attachments of every size come back as parts under their names, an empty one too (it has no buffer
// at all, which GMime refuses with a critical that the tests make fatal).
TEST(MessageRenderer, MimeKeepsAttachmentsOfEverySize)
{
    for (size_t size : {size_t(0), size_t(1), size_t(70000)})
    {
        MapiMessage item;
        item.Props().SetText(PR_SUBJECT, "files");
        Bytes data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 7);
        item.AddFileAttachment("file.bin", data)
            .props.SetText(PR_ATTACH_MIME_TAG, "application/octet-stream");
        const std::string mime = RenderMime(item);
        EXPECT_NE(mime.find("file.bin"), std::string::npos) << size;

        EmlImporter importer;
        const MapiMessage back = importer.Import(mime);
        ASSERT_EQ(back.Attachments().size(), 1u) << size;
        const Bytes* bytes = back.Attachments()[0].props.GetBinary(PR_ATTACH_DATA_BIN);
        ASSERT_NE(bytes, nullptr) << size;
        EXPECT_EQ(*bytes, data) << size;
    }
}

// The body part of the HTML document: the HTML body's <body> content (its tags in any case), pictures it
// refers to by "cid:" inlined, or the plain body escaped with its breaks, a CRLF that falls on the edge
// of the pieces the body is written in included.
TEST(MessageRenderer, HtmlDocumentBody)
{
    const size_t piece = size_t(1) << 20;
    struct Case
    {
        const char* name;
        std::string html;  // PR_HTML; empty: none
        std::string plain; // PR_BODY
        bool picture;      // an attachment "pic" of 3 bytes
        std::string body;  // between the header block and the document's end
    };
    const Case cases[] = {
        {"body tags in any case",
         "<HTML><head><title>t</title></head><Body class=\"x\">in &amp; out</BODY ></html>", "", false,
         "in &amp; out"},
        {"no body tag", "<p>just</p>", "", false, "<p>just</p>"},
        {"body without its end", "<body>rest", "", false, "rest"},
        {"picture inlined", "<body><img src=\"cid:pic\"></body>", "", true,
         "<img src=\"data:image/png;base64,AQID\">"},
        {"plain text", "", "a<b\r\nc", false, "<div>a&lt;b<br>\r\nc</div>"},
        {"CRLF on a piece edge", "", std::string(piece - 1, 'a') + "\r\nb", false,
         "<div>" + std::string(piece - 1, 'a') + "<br>\r\nb</div>"},
    };
    for (const Case& c : cases)
    {
        MapiMessage item;
        item.Props().SetText(PR_SUBJECT, "s");
        if (!c.html.empty())
            item.Props().SetBinary(PR_HTML, Bytes(c.html.begin(), c.html.end()));
        item.Props().SetText(PR_BODY, c.plain);
        if (c.picture)
        {
            MapiAttachment& a = item.AddFileAttachment("pic.png", Bytes{1, 2, 3});
            a.props.SetText(PR_ATTACH_CONTENT_ID, "pic");
            a.props.SetText(PR_ATTACH_MIME_TAG, "image/png");
        }
        const std::string document = RenderHtml(item);
        const std::string expected = "<hr>\r\n" + c.body + "\r\n</body>\r\n</html>\r\n";
        ASSERT_GE(document.size(), expected.size()) << c.name;
        EXPECT_TRUE(document.compare(document.size() - expected.size(), expected.size(), expected) == 0)
            << c.name;
    }
}

// The header block of the HTML, RTF and text documents: the same rows in the same order, Sent and Cc only
// when the message has them, each value escaped for its document, the last HTML row without a break.
TEST(MessageRenderer, HeaderBlockOfEveryDocument)
{
    struct Case
    {
        const char* name;
        bool sent;
        bool cc;
        std::string html; // the rows inside <p>...</p>
        std::string rtf;  // the rows after the document's start
        std::string text; // the rows before the blank line
    };
    const std::string sent = "@SENT@";
    const Case cases[] = {
        {"every row", true, true,
         "<b>From:</b> Ann &lt;ann@x.org&gt;<br>\r\n"
         "<b>Sent:</b> @SENT@<br>\r\n"
         "<b>To:</b> Bo &lt;bo@x.org&gt;<br>\r\n"
         "<b>Cc:</b> cy@x.org<br>\r\n"
         "<b>Subject:</b> a&lt;b {c} \\d\r\n",
         "{\\b From:}\\tab Ann <ann@x.org>\\par\r\n"
         "{\\b Sent:}\\tab @SENT@\\par\r\n"
         "{\\b To:}\\tab Bo <bo@x.org>\\par\r\n"
         "{\\b Cc:}\\tab cy@x.org\\par\r\n"
         "{\\b Subject:}\\tab a<b \\{c\\} \\\\d\\par\r\n",
         "From:\tAnn <ann@x.org>\r\n"
         "Sent:\t@SENT@\r\n"
         "To:\tBo <bo@x.org>\r\n"
         "Cc:\tcy@x.org\r\n"
         "Subject:\ta<b {c} \\d\r\n"},
        {"no Sent, no Cc", false, false,
         "<b>From:</b> Ann &lt;ann@x.org&gt;<br>\r\n"
         "<b>To:</b> Bo &lt;bo@x.org&gt;<br>\r\n"
         "<b>Subject:</b> a&lt;b {c} \\d\r\n",
         "{\\b From:}\\tab Ann <ann@x.org>\\par\r\n"
         "{\\b To:}\\tab Bo <bo@x.org>\\par\r\n"
         "{\\b Subject:}\\tab a<b \\{c\\} \\\\d\\par\r\n",
         "From:\tAnn <ann@x.org>\r\n"
         "To:\tBo <bo@x.org>\r\n"
         "Subject:\ta<b {c} \\d\r\n"},
    };
    for (const Case& c : cases)
    {
        MapiMessage item;
        item.Props().SetText(PR_SUBJECT, "a<b {c} \\d");
        item.Props().SetText(PR_SENDER_NAME, "Ann");
        item.Props().SetText(PR_SENDER_EMAIL_ADDRESS, "ann@x.org");
        if (c.sent)
            item.Props().SetTime(PR_CLIENT_SUBMIT_TIME, 133000000000000000ULL);
        item.AddRecipient(MAPI_TO, "Bo", "bo@x.org");
        if (c.cc)
            item.AddRecipient(MAPI_CC, "", "cy@x.org");
        // The date's text follows the local zone: here it only has to stand in its row.
        const std::string date = MakeHeaderBlock(item).sent;
        ASSERT_EQ(date.empty(), !c.sent) << c.name;
        const auto dated = [&](std::string rows)
        {
            if (const size_t at = rows.find(sent); at != std::string::npos)
                rows.replace(at, sent.size(), date);
            return rows;
        };
        EXPECT_EQ(RenderHtml(item), "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                                    "<title>a&lt;b {c} \\d</title>\r\n</head>\r\n<body>\r\n<p>" +
                                        dated(c.html) +
                                        "</p>\r\n<hr>\r\n<div></div>\r\n</body>\r\n</html>\r\n")
            << c.name;
        EXPECT_EQ(RenderRtf(item), RtfDocumentStart("") + dated(c.rtf) + "\\par\r\n}\r\n") << c.name;
        EXPECT_EQ(RenderText(item), dated(c.text) + "\r\n\r\n") << c.name;
    }
}
