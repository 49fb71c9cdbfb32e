// The summary pass behind mail rows gives the same fields as the full parse of the message object.
#include "format/MessageSummary.h"
#include "format/CdoMessage.h"
#include "support/Corpus.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace velquin;
using velquin::test::ReadFileText;

namespace
{

// Parses the same bytes twice, once fully through CdoMessage and once through SummarizeMessage,
// and requires the summary to equal the full parse field by field. The summary is taken even when
// the full parse fails, since every input must still give a row.
void ExpectSameAsFullParse(const std::string& bytes)
{
    CdoMessage full;
    const bool parsed = full.LoadFromMemory(bytes);
    const MessageSummary summary = SummarizeMessage(bytes);
    // When the full parse refuses the bytes, only From, To, Subject and the attachment names are
    // checked for emptiness. Cc, Bcc and both dates are left unchecked in that case.
    if (!parsed)
    {
        // What GMime refuses as a message still gives a row, with empty fields.
        EXPECT_EQ(summary.strFrom + summary.strTo + summary.strSubject, "");
        EXPECT_TRUE(summary.arrAttachmentNames.empty());
        return;
    }
    EXPECT_EQ(summary.strTo, full.To());
    EXPECT_EQ(summary.strFrom, full.From());
    EXPECT_EQ(summary.strCc, full.CC());
    EXPECT_EQ(summary.strBcc, full.BCC());
    EXPECT_EQ(summary.strSubject, full.Subject());
    // The labels are compared with what the full parse reports for the X-Gmail-Labels header, so
    // the summary must read that field the same way.
    EXPECT_EQ(summary.strGmailLabels, full.Header("X-Gmail-Labels"));
    // Both the sent and the received time must match exactly, as the same date values.
    EXPECT_EQ(summary.dtSent, full.SentOn());
    EXPECT_EQ(summary.dtReceived, full.ReceivedTime());
    // Names are collected in the order the full parse lists attachments, so the summary must find
    // the same parts, in the same order and the same count.
    std::vector<std::string> names;
    for (const CdoAttachment& a : full.Attachments())
        names.push_back(a.FileName());
    EXPECT_EQ(summary.arrAttachmentNames, names);
}

} // namespace

// Every fixture and every corpus message (and each with CR LF line ends).
TEST(MessageSummary, MatchesTheFullParseOnFixturesAndCorpus)
{
    // Every entry of the fixture folder is taken, with no filter on its name or kind.
    std::vector<std::filesystem::path> files;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(VELQUIN_FIXTURES) / "engine" / "mime"))
        files.push_back(e.path());
    // The corpus folder is optional; without its mimekit messages only the fixtures are checked.
    const std::filesystem::path corpus = velquin::test::CorpusFolder();
    if (std::filesystem::is_directory(corpus / "mimekit" / "messages"))
        for (const auto& e : std::filesystem::directory_iterator(corpus / "mimekit" / "messages"))
            files.push_back(e.path());
    // More than ten files must be found, so a wrong fixture path fails instead of passing with
    // nothing compared.
    ASSERT_GT(files.size(), 10u);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.string());
        const std::string lf = ReadFileText(file);
        ExpectSameAsFullParse(lf);
        std::string crlf;
        // Builds a CR LF copy by putting a CR before each LF that has none; the i == 0 test keeps
        // lf[i - 1] in range. Example: a, CR LF, b, LF becomes a, CR LF, b, CR LF, and the CR LF
        // already there is left as it is.
        for (size_t i = 0; i < lf.size(); ++i)
        {
            if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r'))
                crlf += '\r';
            crlf += lf[i];
        }
        ExpectSameAsFullParse(crlf);
    }
}

// Boundary lines and header blocks as mailers get them wrong.
TEST(MessageSummary, MatchesTheFullParseOnMalformedStructure)
{
    // Each case is one whole message, and the summary is held to whatever the full parse makes of
    // it, whether that parse succeeds or not. The empty text and text with no header at all are
    // included.
    const char* cases[] = {
        "From a@b Sat Jan  1 00:00:00 2000\nSubject: mbox line first\nTo: t@x\n\nbody\n",
        "Subject: garbage line\nGarbage line\nTo: t@x\n\nbody\n",
        "Subject: blank continuation\n  \nTo: t@x\n\nbody\n",
        "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\n--b \nContent-Type: text/plain; "
        "name=a.txt\n\nx\n"
        "--bx\nContent-Type: text/plain; name=b.txt\n\ny\n--b--junk\nContent-Type: text/plain; name=c.txt\n\n"
        "--b\nContent-Type: text/plain; name=d.txt\n\nz\n",
        "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/alternative; "
        "boundary=b2\n\n--b2\nContent-Type: text/plain; name=in1.txt\n\nq\n--b\nContent-Type: text/plain; "
        "name=after.txt\n\nr\n--b--\n",
        "Subject: x\nContent-Type: multipart/mixed\n\n--b\nContent-Type: image/png\n\nx\n",
        "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\npreamble only\n",
        "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nno header\n--b\n"
        "Content-Type: application/pdf\n\n%PDF\n--b--\nepilogue\n--b\nContent-Type: image/gif\n\nGIF\n",
        "Subject: x\nContent-Type: multipart/digest; boundary=d\n\n--d\n\nSubject: in\n\nhi\n--d\n"
        "Content-Type: text/plain\n\nplain\n--d--\n",
        "Subject: x\nContent-Type: text\n\nno subtype\n",
        "Subject: x\nContent-Type: application-x-gzip; name=\"a.gz\"\n\nzip\n",
        "Subject: x\nContent-Disposition: attachment\n\nunnamed text\n",
        // Found by the differential fuzz run: an encoded word with white space inside stays as written,
        // and continuation lines after a line that is no field belong to no field.
        "Subject: =?utf-8?B?aGVs bG8=?= x\nTo: t@x\n\nb\n",
        "Subject: head\nGarbage line\n =?utf-8?Q?tail?=\nTo: t@x\n\nb\n",
        // Plain parameter forms read without GMime's parser must read as GMime reads them.
        "Subject: x\nContent-Type: MULTIPART/Mixed ; BOUNDARY = \"a b\" ;\n\n--a b\nContent-Type: "
        "IMAGE/PNG;\n"
        "\tNAME=Pic.PNG\n\nx\n--a b\nContent-Type: text/plain; name=\"\"\nContent-Disposition: INLINE; "
        "filename=\"two words.txt\"; size=3\n\ny\n--a b\nContent-Type: text/plain; name=a.txt; "
        "name=b.txt\n\nz\n"
        "--a b\nContent-Type: text/plain;;\nContent-Disposition: attachment;\n\nw\n--a b--\n",
        "Subject: x\nContent-Type: multipart/mixed; boundary=b; charset=us-ascii\n\n--b\nContent-Type: "
        "text/html; "
        "charset=\"utf-8\"\nContent-Disposition: inline; filename=page.html\n\n<p>\n--b--\n",
        "",
        "no header at all",
        "Subject: =?utf-8?Q?caf=C3=A9?=\nFrom: =?x-unknown?Q?Jos=E9?= <j@x.org>\nTo: \"A, B\" <a@x.org>, "
        "undisclosed-recipients:;\nDate: nonsense\nReceived: by x; Mon, 3 Apr 2023 12:34:56 +0000\n\nb\n",
    };
    for (const char* c : cases)
    {
        SCOPED_TRACE(c);
        ExpectSameAsFullParse(c);
    }
}
