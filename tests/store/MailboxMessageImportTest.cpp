// Import of messages as mailboxes hold them and as real mailers write them: the separator line in
// front, header texts and names split over several encoded words, parts whose header runs into their
// content, text bodies in unusual places, broken types and dates. Each row is a small message of the
// shape that lost or altered mail, and real messages of the shared corpus where they show it.
#include "engine/MboxSplitter.h"
#include "mime/EmlImporter.h"
#include "support/Corpus.h"

#include "support/FileText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace velquin;

namespace
{

// FILETIME of a UTC time given as seconds since 1970.
uint64_t FileTime(int64_t unix)
{
    return uint64_t(unix + 11644473600LL) * 10000000ULL;
}

std::string AttachmentNames(const MapiMessage& m)
{
    std::string names;
    for (const MapiAttachment& a : m.Attachments())
        names += a.props.GetText(PR_ATTACH_LONG_FILENAME) + "/";
    return names;
}

// The same headers for every message of the table; the rows give what differs.
std::string Message(const std::string& extraHeaders, const std::string& body)
{
    return "From: Sender <sender@example.com>\nTo: someone@example.com\nMIME-Version: 1.0\n" + extraHeaders +
           "\n" + body;
}

const std::string kPartHeaderRunsIntoContent = Message(
    "Subject: Message 2\nDate: Fri, 26 Sep 2025 10:19:25 -0700\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n",
    "--outer\nContent-Type: multipart/alternative; boundary=\"inner\"\n\n"
    "--inner\nContent-Type: text/plain; charset=\"UTF-8\"\n\nBody of message 2.\n\n"
    "--inner\nContent-Type: text/html; charset=\"UTF-8\"\n\n<div>Body of message 2.</div>\n\n"
    "--inner--\n--outer\nContent-Type: application/x-zip-compressed; name=\"Attachment.zip\"\n"
    "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"Attachment.zip\"\n"
    "UEsDBAoAAAAAAA==\n\n--outer--\n");

struct Case
{
    const char* id;
    std::string message;
    std::string subject;
    std::string attachments; // long file names, each followed by "/"
    std::string body;        // found in the plain body; empty: not checked
    std::optional<int64_t> sent;
    std::string senderName; // empty: not checked
};

std::vector<Case> Cases()
{
    // "日本a" ends in "==" padding inside the subject; "日" split over two words mid-character.
    const std::string padded = "=?UTF-8?B?5pel5pysYQ==?= =?UTF-8?B?44OG44Kt44K544OI?=";
    return {
        {"padded_encoded_word_not_last",
         "From: =?UTF-8?B?5bGx5w==?= =?UTF-8?B?lLDlpKrpg44=?= <y@example.jp>\nTo: someone@example.com\n"
         "Subject: " +
             padded +
             "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
             "--b\nContent-Type: text/plain\n\nhi\n--b\nContent-Type: application/octet-stream; name=\"" +
             padded + "\"\nContent-Disposition: attachment;\n filename=\"" + padded + "\"\n\nAAAA\n--b--\n",
         "日本aテキスト", "日本aテキスト/", "hi", std::nullopt, "山田太郎"},
        {"character_split_over_two_words",
         Message("Subject: =?UTF-8?B?5pc=?= =?UTF-8?B?pQ==?= =?ISO-8859-1?Q?caf=E9?=\n", "x\n"), "日café", "",
         "x", std::nullopt, ""},
        {"part_header_runs_into_content", kPartHeaderRunsIntoContent, "Message 2", "Attachment.zip/",
         "Body of message 2.", 1758907165, ""},
        {"text_alternative_after_related_html",
         Message("Subject: alt\nContent-Type: multipart/mixed; boundary=\"m\"\n",
                 "--m\nContent-Type: multipart/alternative; boundary=\"a\"\n\n"
                 "--a\nContent-Type: multipart/related; boundary=\"r\"\n\n"
                 "--r\nContent-Type: text/html\n\n<html>This is an <b>html</b> body.</html>\n"
                 "--r\nContent-Type: image/gif; name=\"empty.gif\"\nContent-Disposition: inline; "
                 "filename=\"empty.gif\"\n\n--r--\n"
                 "--a\nContent-Type: text/plain\n\nThis is the text body.\n--a--\n"
                 "--m\nContent-Type: text/plain; name=\"document.txt\"\nContent-Disposition: attachment; "
                 "filename=\"document.txt\"\n\nThis is an attached document.\n--m--\n"),
         "alt", "empty.gif/document.txt/", "This is the text body.", std::nullopt, ""},
        {"type_without_subtype",
         Message("Subject: invalid\nContent-Type: application-x-gzip; name=\"document.xml.gz\"\n",
                 "blah blah blah\n"),
         "invalid", "", "blah blah blah", std::nullopt, ""},
        {"empty_last_part_without_closing_delimiter",
         Message("Subject: open\nContent-Type: multipart/mixed; boundary=\"b\"\n",
                 "--b\nContent-Type: text/plain\n\nhello\n--b\n\n"),
         "open", "", "hello", std::nullopt, ""},
        {"lower_case_zone_name", Message("Subject: zone\nDate: Tue, 1 Jul 2003 10:52:37 cst\n", "x\n"),
         "zone", "", "", 1057078357, ""},
        {"no_date_takes_the_separator_line",
         "From MAILER-DAEMON Wed Jul  2 10:52:37 2003\n" + Message("Subject: undated\n", "x\n"), "undated",
         "", "", 1057143157, ""},
        {"separator_line_with_zone",
         "From a@example.com Wed Jul 2 10:52:37 +0200 2003\n" + Message("Subject: undated\n", "x\n"),
         "undated", "", "", 1057135957, ""},
        {"separator_without_date_gives_none",
         "From 1844347792267117879@xxx\n" + Message("Subject: undated\n", "x\n"), "undated", "", "",
         std::nullopt, ""},
        {"byte_order_mark_before_the_separator",
         "\xEF\xBB\xBF"
         "From - Wed Jul  2 10:52:37 2003\n" +
             Message("Subject: bom\n", "first\n"),
         "bom", "", "first", 1057143157, ""},
    };
}

void Check(const Case& c, const std::string& bytes)
{
    SCOPED_TRACE(c.id);
    EmlImporter importer;
    const MapiMessage m = importer.Import(bytes);
    EXPECT_EQ(m.Props().GetText(PR_SUBJECT), c.subject);
    EXPECT_EQ(AttachmentNames(m), c.attachments);
    if (!c.body.empty())
    {
        EXPECT_NE(m.Props().GetText(PR_BODY).find(c.body), std::string::npos) << m.Props().GetText(PR_BODY);
    }
    if (c.sent)
    {
        EXPECT_EQ(m.Props().GetInt(PR_CLIENT_SUBMIT_TIME), int64_t(FileTime(*c.sent)));
        EXPECT_EQ(m.Props().GetInt(PR_MESSAGE_DELIVERY_TIME), int64_t(FileTime(*c.sent)));
    }
    else
        EXPECT_FALSE(m.Props().Has(PR_CLIENT_SUBMIT_TIME));
    if (!c.senderName.empty())
    {
        EXPECT_EQ(m.Props().GetText(PR_SENDER_NAME), c.senderName);
    }
}

} // namespace

// Every row with LF and with CR LF line ends: what the message says is kept as it says it.
TEST(MailboxMessageImport, TextsNamesBodiesAndDatesAsWritten)
{
    for (const Case& c : Cases())
    {
        Check(c, c.message);
        std::string crlf;
        for (const char ch : c.message)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        Check(c, crlf);
    }
}

// Real messages that lost or altered mail: the corpus files themselves.
TEST(MailboxMessageImport, CorpusMessagesKeepTheirBodiesAndAttachments)
{
    if (!std::filesystem::is_directory(velquin::test::CorpusFolder()))
        GTEST_SKIP() << "no corpus at " << velquin::test::CorpusFolder();
    const std::string mbox =
        test::ReadFileText(velquin::test::CorpusFolder() / "mimekit/mbox/issue1189.mbox.txt");
    const auto extents = MboxSplitter::SplitMemory(mbox);
    ASSERT_EQ(extents.size(), 4u);
    const std::string second = mbox.substr(size_t(extents[1].nStart), size_t(extents[1].nLength));
    const std::string messages = (velquin::test::CorpusFolder() / "mimekit/messages").string();
    const Case cases[] = {
        {"issue1189_message_2", second, "Message 2", "Attachment.zip/", "Body of message 2.", 1758907165, ""},
        {"body.6", test::ReadFileText(messages + "/body.6.txt"), "MimeMessage.TextBody and HtmlBody tests",
         "empty.gif/empty.jpg/document.txt/", "This is the text body.", 1451770920, ""},
        {"missing-subtype", test::ReadFileText(messages + "/missing-subtype.txt"),
         "Test of an invalid mime-type", "", "blah blah blah", 1451394377, ""},
    };
    for (const Case& c : cases)
        Check(c, c.message);
}
