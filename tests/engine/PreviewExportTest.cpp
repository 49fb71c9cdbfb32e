// Reading a message to preview, and exporting its body and attachments: safe, unique attachment files.
#include "MimeTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "platform/TempFolders.h"
#include "state/ConversionState.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace velquin;
using velquin::test::ReadFileText;
using velquin::test::mime::MimeFixture;
using velquin::test::mime::RecordingFrame;

namespace
{

class PreviewExportTest : public ::testing::Test
{
protected:
    void SetUp() override { TempFolders::Instance().SetBase(m_base.Path()); }
    void TearDown() override { TempFolders::Instance().SetBase({}); }

    // Puts the message (as the mailbox holds it) into a mailbox after another message and previews it.
    void PreviewMessage(const std::string& message)
    {
        const std::string before = "From x Sat Jan  1 00:00:00 2000\nSubject: other\n\nbody\n";
        const std::filesystem::path mailbox = m_dir / "box.mbox";
        std::ofstream(mailbox, std::ios::binary) << before << message;
        stParentChildRelationShip folder;
        folder.strPath = mailbox.string();
        m_state.m_scan.m_pSelectedFolder = folder;
        m_state.m_preview.m_nPreviewOffset = static_cast<int64_t>(before.size());
        m_state.m_preview.m_nPreviewSize = static_cast<int>(message.size());
        m_state.m_preview.m_pPreviewItem = &m_item;
        m_engine.PreviewMessage();
    }

    test::TempDir m_base, m_dir;
    ConversionState m_state;
    RecordingFrame m_frame;
    CMailboxEngine m_engine{m_state, m_frame};
    MailItemDetail m_item;
};

} // namespace

// The engine reads the message to preview and empties what the last preview showed; the bodies and
// attachments are made of the bytes by the preview worker (ComposeMailPreview). The raw text starts at
// the message's header, not at the separator line the mailbox keeps in front of it.
TEST_F(PreviewExportTest, ReadsTheMessageAndItsRawTextWithoutTheSeparator)
{
    const std::string message = "From: someone <someone@somewhere.com>\nSubject: Test\n"
                                "Date: Tue, 29 Dec 2015 09:06:17 -0400\n\nblah blah blah\n";
    for (const char* separator : {"From - Tue Dec 29 13:06:17 2015\n", "From - \n", ""})
    {
        SCOPED_TRACE(separator);
        m_state.m_preview.m_strPreviewHtml = "<p>the mail before</p>";
        m_state.m_preview.m_arrPreviewAttachmentPaths = {"before.txt"};
        PreviewMessage(separator + message);
        EXPECT_EQ(m_state.m_preview.m_strPreviewMessage, separator + message);
        EXPECT_EQ(m_state.m_preview.m_strPreviewRaw, message);
        EXPECT_EQ(m_state.m_preview.m_strPreviewHtml, "");
        EXPECT_TRUE(m_state.m_preview.m_arrPreviewAttachmentPaths.empty());
    }
}

// A mailbox that cannot be read leaves nothing to show, never the message before.
TEST_F(PreviewExportTest, MissingMailboxLeavesNothingToShow)
{
    stParentChildRelationShip folder;
    folder.strPath = (m_dir / "gone.mbox").string();
    m_state.m_scan.m_pSelectedFolder = folder;
    m_state.m_preview.m_nPreviewSize = 100;
    m_state.m_preview.m_strPreviewHtml = "old";
    m_state.m_preview.m_strPreviewMessage = "old";
    m_engine.PreviewMessage();
    EXPECT_EQ(m_state.m_preview.m_strPreviewHtml, "");
    EXPECT_EQ(m_state.m_preview.m_strPreviewMessage, "");
}

// The export body: HTML when there is one, else the text; a text that carries a whole HTML document is
// exported as that document, and one whose tags do not match keeps its text.
TEST_F(PreviewExportTest, ExportBodyKinds)
{
    const struct
    {
        const char* id;
        std::string contentType;
        std::string body;
        int kind;
        std::string result;
    } cases[] = {
        {"html body", "text/html", "<b>x</b>", 1, "<b>x</b>"},
        {"plain text", "text/plain", "just text", 2, "just text"},
        {"html inside text", "text/plain", "pre <html><p>x</p></html> post", 1, "<html><p>x</p></html>"},
        {"capital html inside text", "text/plain", "<HTML>x</HTML>!", 1, "<HTML>x</HTML>"},
        {"opens without closing", "text/plain", "see <html> tag", 2, "see <html> tag"},
        {"capital open, small close", "text/plain", "<HTML>x</html>", 2, "<HTML>x</html>"},
        {"empty", "text/plain", "", 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const std::filesystem::path eml = m_dir / "Temp.eml";
        std::ofstream(eml, std::ios::binary | std::ios::trunc)
            << "Subject: s\nContent-Type: " << c.contentType << "; charset=utf-8\n\n"
            << c.body;
        int kind = -1;
        const std::string result = m_engine.GetHtmlBodyForExport(ReadFileText(eml), kind);
        EXPECT_EQ(kind, c.kind);
        // The transport adds no line end here: the body is the last bytes of the file.
        EXPECT_EQ(result, c.result);
    }
}

// Exported attachments are recorded with the names the message gives; entries the saver has not taken
// yet are never overwritten by the next message's attachment of the same name.
TEST_F(PreviewExportTest, ExportRecordsAttachmentsWithoutOverwriting)
{
    int kind = 0;
    m_engine.GetHtmlBodyForExport(ReadFileText(MimeFixture("duplicate-names.eml")), kind);
    m_engine.GetHtmlBodyForExport(ReadFileText(MimeFixture("unsafe-names.eml")), kind);
    m_engine.GetHtmlBodyForExport(ReadFileText(MimeFixture("duplicate-names.eml")), kind);
    ASSERT_EQ(m_state.m_preview.m_arrPreviewAttachments.size(), 7u);
    EXPECT_EQ(m_state.m_preview.m_arrPreviewAttachments[0].strName, "report.txt");
    EXPECT_EQ(m_state.m_preview.m_arrPreviewAttachments[2].strName, "../../escape.txt");
    EXPECT_EQ(m_state.m_preview.m_arrPreviewAttachments[4].strName, "..");
    std::set<std::string> paths;
    for (const totalAttachment& entry : m_state.m_preview.m_arrPreviewAttachments)
    {
        EXPECT_TRUE(paths.insert(entry.strPath).second) << entry.strPath;
        EXPECT_TRUE(std::filesystem::is_regular_file(entry.strPath));
    }
    EXPECT_EQ(ReadFileText(m_state.m_preview.m_arrPreviewAttachments[1].strPath), "second report");
    EXPECT_EQ(ReadFileText(m_state.m_preview.m_arrPreviewAttachments[6].strPath), "second report");
}
