// RTF, HTML and PDF documents hold a mail's headers and text; its attachments are saved beside the
// document, in a folder named after it, through the program's own importer and writers. The files are
// read back as they are (bytes) and, for an attached message, by Python's email package. A name that
// would leave the folder, two attachments of one name and a folder name already taken are handled
// without overwriting anything, and what could not be kept is counted and named.
#include "output/AttachmentsBeside.h"
#include "SaveTestFrame.h"
#include "output/SaveCompletion.h"
#include "scan/MailSources.h"
#include "support/FileSizeLimit.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unistd.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// Bytes of every value, so that a text conversion anywhere on the way would show.
std::string BinaryBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

std::string Base64(const std::string& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) |
                           (i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
        if ((i / 3 + 1) % 19 == 0)
            out += '\n';
    }
    return out + "\n";
}

const std::string kPicture = BinaryBytes(300);
const std::string kInvoice = BinaryBytes(70000);

// A mail with an HTML body showing an inline picture, a binary file, two attachments of one name, one
// whose name climbs out of any folder, and a forwarded message.
std::string MailWithAttachments()
{
    return "From ann@example.org Mon Mar  4 10:00:00 2024\nFrom: Ann <ann@example.org>\n"
           "To: bob@example.org\nSubject: Report\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n"
           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n"
           "--outer\nContent-Type: multipart/related; boundary=\"rel\"\n\n"
           "--rel\nContent-Type: text/html; charset=utf-8\n\n"
           "<html><body><p>See the chart <img src=\"cid:chart@example.org\"></p></body></html>\n"
           "--rel\nContent-Type: image/png; name=\"chart.png\"\nContent-ID: <chart@example.org>\n"
           "Content-Disposition: inline; filename=\"chart.png\"\nContent-Transfer-Encoding: base64\n\n" +
           Base64(kPicture) +
           "--rel--\n"
           "--outer\nContent-Type: application/pdf; name=\"invoice.pdf\"\n"
           "Content-Disposition: attachment; filename=\"invoice.pdf\"\nContent-Transfer-Encoding: "
           "base64\n\n" +
           Base64(kInvoice) +
           "--outer\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"notes.txt\"\n\n"
           "first notes\n"
           "--outer\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"notes.txt\"\n\n"
           "second notes\n"
           "--outer\nContent-Type: text/plain\n"
           "Content-Disposition: attachment; filename=\"../../escape.txt\"\n\nclimber\n"
           "--outer\nContent-Type: message/rfc822\nContent-Disposition: attachment\n\n"
           "From: Carol <carol@example.org>\nTo: ann@example.org\nSubject: Forwarded plan\n"
           "Date: Sun, 03 Mar 2024 09:00:00 +0000\nMIME-Version: 1.0\nContent-Type: text/plain\n\n"
           "The plan text\n"
           "--outer--\n\n";
}

// A second mail of the same subject with one attachment, and one without any.
std::string OtherMails()
{
    return "From ann@example.org Mon Mar  4 11:00:00 2024\nFrom: ann@example.org\nTo: bob@example.org\n"
           "Subject: Report\nDate: Mon, 04 Mar 2024 11:00:00 +0000\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nSecond report\n"
           "--b\nContent-Type: text/plain\nContent-Disposition: attachment; "
           "filename=\"b.txt\"\n\nbee\n--b--\n\n" +
           MboxMessage("ann@example.org", "Plain");
}

class AttachmentsBesideTest : public ::testing::Test
{
protected:
    // Saves the mailbox as kind on threads writers; the outcome is in the state.
    void Save(int kind, unsigned threads)
    {
        state = OneMailboxSave(frame, kind, true, out, dir / "Inbox");
        ASSERT_TRUE(
            RunClientSaveJob(*state, frame, [&](CSavetoAll& saver) { saver.SetWriterThreads(threads); }));
        ASSERT_FALSE(state->m_outcome.m_saveOutcome.bEndedOnError) << state->m_outcome.m_saveOutcome.strError;
    }

    TempDir dir;
    fs::path out = dir / "out";
    RecordingFrame frame;
    std::unique_ptr<ConversionState> state;
};

// Every attachment a document cannot show is a file beside it, byte for byte, in a folder named after
// the document the mail became: "Report attachments" for Report, "Report1 attachments" for the second
// Report. HTML shows its inline picture itself; RTF and PDF do not, so it is saved beside them. An
// attached message is an .eml file that a mail reader opens.
TEST_F(AttachmentsBesideTest, EveryAttachmentTheDocumentCannotHoldIsAFileBesideIt)
{
    WriteFile(dir / "Inbox", MailWithAttachments() + OtherMails());
    const struct
    {
        int kind;
        const char* extension;
        bool pictureBeside;
    } kinds[] = {{kOutputRtf, ".rtf", true}, {kOutputHtml, ".html", false}, {kOutputPdf, ".pdf", true}};
    for (const auto& k : kinds)
        for (unsigned threads : {1u, 3u})
        {
            SCOPED_TRACE(std::string(k.extension) + " on " + std::to_string(threads) + " threads");
            fs::remove_all(out);
            fs::create_directories(out);
            Save(k.kind, threads);
            const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;

            // A part's text ends before the line break that opens the next boundary (RFC 2046 5.1.1).
            std::map<std::string, std::string> expected = {
                {"Inbox/Report attachments/invoice.pdf", kInvoice},
                {"Inbox/Report attachments/notes.txt", "first notes"},
                {"Inbox/Report attachments/notes1.txt", "second notes"},
                {"Inbox/Report attachments/escape.txt", "climber"},
                {"Inbox/Report1 attachments/b.txt", "bee"},
            };
            if (k.pictureBeside)
                expected["Inbox/Report attachments/chart.png"] = kPicture;
            std::map<std::string, std::string> files = FileBytesBelow(out);
            const std::string eml = "Inbox/Report attachments/Forwarded plan.eml";
            ASSERT_TRUE(files.count(eml)) << "the forwarded message is not beside its document";
            for (const auto& [path, bytes] : expected)
            {
                ASSERT_TRUE(files.count(path)) << path << " is missing";
                EXPECT_TRUE(files[path] == bytes) << path << " differs";
            }
            // Nothing else: the three documents, the attachments, and no folder for the mail without any.
            std::set<std::string> names;
            for (const auto& [path, bytes] : files)
                names.insert(path);
            for (const std::string& document : {"Report", "Report1", "Plain"})
                EXPECT_EQ(names.erase("Inbox/" + document + k.extension), 1u) << document;
            for (const auto& [path, bytes] : expected)
                names.erase(path);
            names.erase(eml);
            EXPECT_TRUE(names.empty()) << *names.begin();
            EXPECT_FALSE(fs::exists(out / "Inbox" / "Plain attachments"));

            const ToolOutput read = RunTool(
                "python3 -c 'import email,sys; m=email.message_from_binary_file(open(sys.argv[1],\"rb\"));"
                " print(m[\"Subject\"]); print(m.get_payload(decode=True).decode().strip())' " +
                ShellQuote(out / eml));
            EXPECT_EQ(read.m_nExit, 0);
            EXPECT_EQ(read.m_strOut, "Forwarded plan\nThe plan text\n");

            EXPECT_EQ(outcome.nAttachmentsBeside, int64_t(expected.size()) + 1);
            EXPECT_EQ(outcome.nAttachmentsNotKept, 0);
            EXPECT_EQ(outcome.Written(), 3);
            EXPECT_TRUE(outcome.Complete());
            const std::string said = DescribeSaveCompletion(*state).strMessage;
            EXPECT_NE(said.find("saved beside"), std::string::npos) << said;
        }
}

// A folder name already taken by a file or a folder (of an earlier save, or of the user) gets a number:
// nothing of what stands there is touched or mixed with the new files.
TEST_F(AttachmentsBesideTest, AFolderNameInUseIsNeverReused)
{
    fs::create_directories(dir / "Report attachments");
    WriteFile(dir / "Report attachments" / "invoice.pdf", "older");
    WriteFile(dir / "Report1 attachments", "a file");
    const fs::path folder = ClaimAttachmentFolder(dir / "Report.pdf");
    EXPECT_EQ(folder, dir / "Report2 attachments");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadFileText(dir / "Report attachments" / "invoice.pdf"), "older");
    EXPECT_EQ(ReadFileText(dir / "Report1 attachments"), "a file");
    // A folder that cannot be made is an error that says where and why.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    try
    {
        ClaimAttachmentFolder(dir / "Other.pdf");
        if (::geteuid() != 0)
            ADD_FAILURE() << "a folder was made in a folder without write permission";
    }
    catch (const CRdoError& e)
    {
        EXPECT_NE(std::string(e.what()).find("Other attachments"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
    fs::permissions(dir.Path(), fs::perms::owner_all);
}

// An attachment that cannot be written (here: past the file size limit, as on a full disk) is not
// kept: the mail's document and its other attachments are, the mail is named with the attachment and
// the reason, and the save is not called successful; the dialog says how many the PDF files did not keep.
TEST_F(AttachmentsBesideTest, AnAttachmentThatCannotBeWrittenIsCountedAndNamed)
{
    WriteFile(dir / "Inbox", MailWithAttachments());
    fs::create_directories(out);
    {
        ScopedFileSizeLimit limit(60000);
        Save(kOutputPdf, 1);
    }
    const SaveOutcome& outcome = state->m_outcome.m_saveOutcome;
    EXPECT_TRUE(fs::exists(out / "Inbox" / "Report.pdf"));
    EXPECT_TRUE(fs::exists(out / "Inbox" / "Report attachments" / "notes.txt"));
    EXPECT_FALSE(fs::exists(out / "Inbox" / "Report attachments" / "invoice.pdf"));
    EXPECT_EQ(outcome.nAttachmentsNotKept, 1);
    EXPECT_EQ(outcome.nAttachmentsBeside, 5);
    EXPECT_EQ(outcome.nRepaired, 1);
    ASSERT_EQ(outcome.arrLines.size(), 1u);
    const std::string& line = outcome.arrLines[0].strText;
    EXPECT_NE(line.find("attachment-not-kept"), std::string::npos) << line;
    EXPECT_NE(line.find("invoice.pdf"), std::string::npos) << line;
    EXPECT_FALSE(outcome.Complete());
    const SaveCompletionText said = DescribeSaveCompletion(*state);
    EXPECT_TRUE(said.bWarning);
    EXPECT_EQ(said.strMessage.find("successfully"), std::string::npos) << said.strMessage;
    EXPECT_NE(said.strMessage.find("PDF"), std::string::npos) << said.strMessage;
    EXPECT_NE(said.strMessage.find(": 1"), std::string::npos) << said.strMessage;
}

} // namespace
} // namespace velquin::test::save
