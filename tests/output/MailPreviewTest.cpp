// The reading pane's content of a mail: the bodies and attachments of the item the save writes, each
// attachment a safe, unique file inside the attachments folder, an attached message named by its subject.
#include "output/MailPreview.h"
#include "engine/MboxFixtures.h"
#include "engine/MimeRepair.h"
#include "engine/MimeTestFrame.h"
#include "frame/PreviewPage.h"
#include "output/CSavetoAll.h"
#include "platform/TempFolders.h"
#include "support/Corpus.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace velquin;
using velquin::test::ReadFileText;
using velquin::test::mime::MimeFixture;

namespace
{

class MailPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override { TempFolders::Instance().SetBase(m_base.Path()); }
    void TearDown() override { TempFolders::Instance().SetBase({}); }

    // Previews the message as a source hands it over; the row starts with the quick read's names.
    PreviewResult Preview(const std::string& message)
    {
        m_item.strAttachmentNames = "kept/";
        m_item.nHasAttachment = 1;
        m_item.nAttachmentCount = 1;
        m_preview.m_pPreviewItem = &m_item;
        PreviewResult result = ComposeMailPreview(message, m_preview, m_stop);
        result.ApplyToRow();
        return result;
    }

    std::vector<std::string> SavedNames() const
    {
        std::vector<std::string> names;
        for (const std::string& path : m_preview.m_arrPreviewAttachmentPaths)
            names.push_back(std::filesystem::path(path).filename().string());
        return names;
    }

    // The names of the saved item's attachments, as its import lists them (before the pane numbers a
    // repeated one): every one, hidden or not.
    static std::vector<std::string> ImportedNames(const std::string& message)
    {
        std::string bytes = message;
        PrepareMessageForImport(bytes);
        std::vector<std::string> names;
        const MapiMessage item = ImportMailItem(bytes);
        for (const MapiAttachment& attachment : item.Attachments())
            names.push_back(PreviewAttachmentName(attachment));
        return names;
    }

    test::TempDir m_base;
    PreviewRecords m_preview;
    std::atomic<bool> m_stop{false};
    MailItemDetail m_item;
};

} // namespace

// The pane lists exactly the saved item's attachments, under safe names of their own: a repeated name
// numbered, an attached message by its subject (never "123.eml", "123 (2).eml"), a report's status part
// as the save names it; a part the save keeps as the body is no attachment (the one part of a message
// whose type has no subtype, named or not). The row takes the pane's list, also when it is empty.
TEST_F(MailPreviewTest, ListsTheSavedItemsAttachments)
{
    const std::string invalidType =
        "From: someone <someone@somewhere.com>\nSubject: Test of an invalid mime-type\n"
        "Date: Tue, 29 Dec 2015 09:06:17 -0400\nMIME-Version: 1.0\n"
        "Content-Type: application-x-gzip; name=\"document.xml.gz\"\n\nblah blah blah\n";
    const std::string threeMessages = "From: a@example.org\nSubject: Three forwarded\nMIME-Version: 1.0\n"
                                      "Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\n"
                                      "Content-Type: text/plain\n\nThree mails.\n"
                                      "--m\nContent-Type: message/rfc822\n\nSubject: First\n\none\n"
                                      "--m\nContent-Type: message/rfc822\n\nSubject: Second\n\ntwo\n"
                                      "--m\nContent-Type: message/rfc822; name=\"third.eml\"\n"
                                      "Content-Disposition: attachment; filename=\"third.eml\"\n\n"
                                      "Subject: Third\n\nthree\n--m--\n";
    const struct
    {
        const char* name;
        std::string message;
        std::vector<std::string> files;
        std::vector<std::string> contents; // "" where the bytes are not checked
    } cases[] = {
        {"duplicate-names",
         ReadFileText(MimeFixture("duplicate-names.eml")),
         {"report.txt", "report (2).txt"},
         {"first report", "second report"}},
        {"unsafe-names",
         ReadFileText(MimeFixture("unsafe-names.eml")),
         {"escape.txt", "win.txt", "Untitled"},
         {"one", "two", "three"}},
        {"embedded-unnamed",
         ReadFileText(MimeFixture("embedded-unnamed.eml")),
         {"Inner message.eml", "pic.png"},
         {"", ""}},
        {"delivery-report",
         ReadFileText(MimeFixture("delivery-report.eml")),
         {"ATT00001.dat", "The original.eml"},
         {"", ""}},
        {"html-only", ReadFileText(MimeFixture("html-only.eml")), {}, {}},
        {"invalid type", invalidType, {}, {}},
        {"three attached messages", threeMessages, {"First.eml", "Second.eml", "Third.eml"}, {"", "", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PreviewResult result = Preview(c.message);
        EXPECT_TRUE(result.bImported);
        EXPECT_EQ(SavedNames(), c.files);
        EXPECT_EQ(SavedNames().size(), ImportedNames(c.message).size());
        std::string names;
        for (const std::string& file : c.files)
            names += file + "/";
        EXPECT_EQ(m_item.strAttachmentNames, names);
        EXPECT_EQ(m_item.nHasAttachment, c.files.empty() ? 0 : 1) << "the pane shows the list by this flag";
        EXPECT_EQ(m_item.nAttachmentCount, static_cast<int>(c.files.size()));
        const std::filesystem::path folder = m_preview.m_strAttachmentFolder;
        EXPECT_EQ(folder.filename(), "Orvanta1Attachments");
        for (size_t i = 0; i < c.files.size(); ++i)
        {
            const std::filesystem::path saved = m_preview.m_arrPreviewAttachmentPaths[i];
            EXPECT_EQ(saved.parent_path(), folder);
            ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << saved;
            if (!c.contents[i].empty())
                EXPECT_EQ(ReadFileText(saved), c.contents[i]);
        }
    }
    // Nothing escaped the attachments folder.
    EXPECT_FALSE(std::filesystem::exists(m_base.Path() / "escape.txt"));
}

// The bodies are the saved item's: its HTML, else its plain text; an attached message opens as the
// message the save keeps of it. Bytes that hold no message leave the row as it was.
TEST_F(MailPreviewTest, BodiesAndAttachedMessagesAreTheSavedItems)
{
    Preview(ReadFileText(MimeFixture("html-only.eml")));
    EXPECT_NE(m_preview.m_strPreviewHtml.find("<p>Price: 5 €</p>"), std::string::npos);
    EXPECT_EQ(m_preview.m_strPreviewText, "");

    Preview(ReadFileText(MimeFixture("embedded-unnamed.eml")));
    EXPECT_EQ(m_preview.m_strPreviewHtml, "");
    EXPECT_EQ(m_preview.m_strPreviewText, "See below.");
    const std::string inner = ReadFileText(m_preview.m_arrPreviewAttachmentPaths[0]);
    EXPECT_NE(inner.find("Subject: Inner message"), std::string::npos);
    EXPECT_NE(inner.find("inner.txt"), std::string::npos) << "the attached message keeps its own attachment";

    const PreviewResult none = Preview("");
    EXPECT_FALSE(none.bImported);
    EXPECT_EQ(m_item.strAttachmentNames, "kept/");
    EXPECT_TRUE(m_preview.m_arrPreviewAttachmentPaths.empty());
}

// A report (RFC 6522: a delivery status notice, a read receipt) shows its human-readable part as the body
// on the reading pane's page, with LF or CR LF line ends and in a Takeout mailbox; the machine-readable
// part and the returned message (or its header alone, text/rfc822-headers) are attachments.
TEST_F(MailPreviewTest, ReportsShowTheirReadablePartAndAttachTheRest)
{
    const std::filesystem::path folder = velquin::test::CorpusFolder() / "mimekit" / "messages";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    const std::string takeout = "X-GM-THRID: 1722950426347862245\nX-Gmail-Labels: Inbox,Opened\n";
    std::string headersOnly = ReadFileText(folder / "disposition-notification.txt");
    headersOnly.replace(headersOnly.rfind("content-type: message/rfc822"), 28,
                        "content-type: text/rfc822-headers");
    const struct
    {
        const char* id;
        std::string message;
        const char* bodyStart;
    } cases[] = {
        {"bounce", ReadFileText(folder / "bounce.txt"), "This is the mail system at host https://urldefense"},
        {"bounce in a Takeout mailbox", takeout + ReadFileText(folder / "bounce.txt"),
         "This is the mail system at host https://urldefense"},
        {"read receipt", ReadFileText(folder / "disposition-notification.txt"),
         "The message sent on 1995 Sep 19"},
        {"returned header only", headersOnly, "The message sent on 1995 Sep 19"},
    };
    for (const auto& c : cases)
        for (bool crlf : {false, true})
        {
            SCOPED_TRACE(std::string(c.id) + (crlf ? " crlf" : " lf"));
            std::string message = "From MAILER-DAEMON Wed Jan 26 09:06:48 2022\n" + c.message;
            if (crlf)
                message = velquin::test::ToCrlf(message);
            Preview(message);
            const PreviewPage page =
                BuildPreviewPage(m_preview.m_strPreviewHtml, m_preview.m_strPreviewText, std::string());
            EXPECT_EQ(page.kind, PreviewKind::Text);
            const std::string text = m_preview.m_strPreviewText;
            EXPECT_EQ(text.find_first_not_of("\r\n"), text.find(c.bodyStart)) << text.substr(0, 200);
            // No header of the report or of the returned message in the body.
            EXPECT_EQ(page.html.find("Content-Type:"), std::string::npos);
            EXPECT_EQ(page.html.find("Received:"), std::string::npos);
            EXPECT_EQ(SavedNames().size(), 2u);
            EXPECT_EQ(SavedNames(), ImportedNames(message));
        }
}
