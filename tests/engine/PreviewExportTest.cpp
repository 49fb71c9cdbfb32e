// Previewing a message and exporting its body and attachments: safe, unique attachment files.
#include "MboxFixtures.h"
#include "MimeTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "frame/PreviewPage.h"
#include "platform/TempFolders.h"
#include "records/ConversionState.h"
#include "support/Corpus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace velquin;
using velquin::test::mime::MimeFixture;
using velquin::test::mime::RecordingFrame;

namespace
{

std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PreviewExportTest : public ::testing::Test
{
protected:
    void SetUp() override { TempFolders::Instance().SetBase(m_base.Path()); }
    void TearDown() override { TempFolders::Instance().SetBase({}); }

    // Puts the fixture into a mailbox after another message and previews it from there.
    void PreviewFixture(const std::string& fixture) { PreviewMessage(Read(MimeFixture(fixture))); }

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
        m_item.strAttachmentNames = "kept/";
        m_item.nHasAttachment = 0; // the row's quick read found no named attachment
        m_item.nAttachmentCount = 0;
        m_state.m_preview.m_pPreviewItem = &m_item;
        m_engine.PreviewMessage();
    }

    std::vector<std::string> SavedNames() const
    {
        std::vector<std::string> names;
        for (const std::string& path : m_state.m_preview.m_arrPreviewAttachmentPaths)
            names.push_back(std::filesystem::path(path).filename().string());
        return names;
    }

    test::TempDir m_base, m_dir;
    ConversionState m_state;
    RecordingFrame m_frame;
    CMailboxEngine m_engine{m_state, m_frame};
    MailItemDetail m_item;
};

} // namespace

// Attachment files get safe base names inside the attachments folder, repeated names get numbered
// files, unnamed parts get "123.eml" (a message) or a name that matches their type.
TEST_F(PreviewExportTest, PreviewSavesEveryAttachmentUnderASafeUniqueName)
{
    const struct
    {
        const char* fixture;
        std::vector<std::string> files;
        std::vector<std::string> contents;
        const char* rowNames;
    } cases[] = {
        {"duplicate-names.eml",
         {"report.txt", "report (2).txt"},
         {"first report", "second report"},
         "report.txt/report (2).txt/"},
        {"unsafe-names.eml",
         {"escape.txt", "win.txt", "123.dat"},
         {"one", "two", "three"},
         "escape.txt/win.txt/123.dat/"},
        {"embedded-unnamed.eml", {"123.eml", "pic.png"}, {"", ""}, "123.eml/pic.png/"},
        // A delivery report: its status part and the returned message are listed though neither is named.
        {"delivery-report.eml", {"123.txt", "123.eml"}, {"", ""}, "123.txt/123.eml/"},
        {"html-only.eml", {}, {}, "kept/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        m_frame.previews.clear();
        m_frame.rowNamesAtNotice.clear();
        PreviewFixture(c.fixture);
        ASSERT_EQ(m_frame.previews.size(), 1u);
        EXPECT_EQ(m_frame.previews[0], &m_item);
        // The grid paints the row on the UI thread: only the window, handed the names, may change it.
        EXPECT_EQ(m_frame.rowNamesAtNotice, std::vector<std::string>{"kept/"});
        EXPECT_EQ(SavedNames(), c.files);
        EXPECT_EQ(m_state.m_message.m_arrAttachmentNames, c.files);
        EXPECT_EQ(m_item.strAttachmentNames, c.rowNames);
        EXPECT_EQ(m_item.nHasAttachment, c.files.empty() ? 0 : 1) << "the pane shows the list by this flag";
        EXPECT_EQ(m_item.nAttachmentCount, c.files.empty() ? 0 : static_cast<int>(c.files.size()));
        const std::filesystem::path folder = m_state.m_preview.m_strAttachmentFolder;
        EXPECT_EQ(folder.filename(), "Orvanta1Attachments");
        for (size_t i = 0; i < c.files.size(); ++i)
        {
            const std::filesystem::path saved = m_state.m_preview.m_arrPreviewAttachmentPaths[i];
            EXPECT_EQ(saved.parent_path(), folder);
            ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << saved;
            if (!c.contents[i].empty())
                EXPECT_EQ(Read(saved), c.contents[i]);
        }
    }
    // Nothing escaped the attachments folder.
    EXPECT_FALSE(std::filesystem::exists(m_base.Path() / "escape.txt"));
}

// The preview fills the bodies and the raw text, and the embedded message is saved as a message.
TEST_F(PreviewExportTest, PreviewFillsBodiesAndRawText)
{
    PreviewFixture("html-only.eml");
    EXPECT_EQ(m_state.m_preview.m_strPreviewHtml, "<html><body><p>Price: 5 €</p></body></html>\n");
    EXPECT_EQ(m_state.m_preview.m_strPreviewText, "");
    EXPECT_EQ(m_state.m_preview.m_strPreviewRaw, Read(MimeFixture("html-only.eml")));

    PreviewFixture("embedded-unnamed.eml");
    EXPECT_EQ(m_state.m_preview.m_strPreviewHtml, "");
    EXPECT_EQ(m_state.m_preview.m_strPreviewText, "See below.");
    EXPECT_NE(Read(m_state.m_preview.m_arrPreviewAttachmentPaths[0]).find("Subject: Inner message"),
              std::string::npos);
}

// A message as the mailbox holds it: the raw text starts at its header, not at the separator line, and a
// part whose type has no subtype is read as plain text, so it is the body.
TEST_F(PreviewExportTest, RawTextWithoutTheSeparatorAndATypeWithoutSubtypeAsText)
{
    const std::string message =
        "From: someone <someone@somewhere.com>\nSubject: Test of an invalid mime-type\n"
        "Date: Tue, 29 Dec 2015 09:06:17 -0400\nMIME-Version: 1.0\n"
        "Content-Type: application-x-gzip; name=\"document.xml.gz\"\n\nblah blah blah\n";
    for (const char* separator : {"From - Tue Dec 29 13:06:17 2015\n", "From - \n", ""})
    {
        SCOPED_TRACE(separator);
        PreviewMessage(separator + message);
        EXPECT_EQ(m_state.m_preview.m_strPreviewRaw, message);
        EXPECT_EQ(m_state.m_preview.m_strPreviewText, "blah blah blah\n");
        EXPECT_EQ(m_state.m_preview.m_strPreviewHtml, "");
        // The one part names a file: offered as that file too, as for any one-part message, never as
        // a nameless "ATT00001.dat".
        EXPECT_EQ(SavedNames(), std::vector<std::string>{"document.xml.gz"});
    }
}

// A mailbox that cannot be read still ends the preview with an empty pane.
TEST_F(PreviewExportTest, MissingMailboxStillReportsTheEmptyPreview)
{
    stParentChildRelationShip folder;
    folder.strPath = (m_dir / "gone.mbox").string();
    m_state.m_scan.m_pSelectedFolder = folder;
    m_state.m_preview.m_nPreviewSize = 100;
    m_state.m_preview.m_strPreviewHtml = "old";
    m_engine.PreviewMessage();
    EXPECT_EQ(m_frame.previews.size(), 1u);
    EXPECT_EQ(m_state.m_preview.m_strPreviewHtml, "");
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
        const std::string result = m_engine.GetHtmlBodyForExport(eml, kind);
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
    m_engine.GetHtmlBodyForExport(MimeFixture("duplicate-names.eml"), kind);
    m_engine.GetHtmlBodyForExport(MimeFixture("unsafe-names.eml"), kind);
    m_engine.GetHtmlBodyForExport(MimeFixture("duplicate-names.eml"), kind);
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
    EXPECT_EQ(Read(m_state.m_preview.m_arrPreviewAttachments[1].strPath), "second report");
    EXPECT_EQ(Read(m_state.m_preview.m_arrPreviewAttachments[6].strPath), "second report");
}

// A report (RFC 6522: a delivery status notice, a read receipt) shows its human-readable part as the body
// on the reading pane's page, with LF or CR LF line ends and in a Takeout mailbox; the machine-readable
// part and the returned message (or its header alone, text/rfc822-headers) are attachments.
TEST_F(PreviewExportTest, ReportsShowTheirReadablePartAndAttachTheRest)
{
    const std::filesystem::path folder = velquin::test::CorpusFolder() / "mimekit" / "messages";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    const std::string takeout = "X-GM-THRID: 1722950426347862245\nX-Gmail-Labels: Inbox,Opened\n";
    std::string headersOnly = Read(folder / "disposition-notification.txt");
    headersOnly.replace(headersOnly.rfind("content-type: message/rfc822"), 28,
                        "content-type: text/rfc822-headers");
    const struct
    {
        const char* id;
        std::string message;
        const char* bodyStart;
        std::vector<std::string> attachments;
    } cases[] = {
        {"bounce",
         Read(folder / "bounce.txt"),
         "This is the mail system at host https://urldefense",
         {"123.txt", "123.eml"}},
        {"bounce in a Takeout mailbox",
         takeout + Read(folder / "bounce.txt"),
         "This is the mail system at host https://urldefense",
         {"123.txt", "123.eml"}},
        {"read receipt",
         Read(folder / "disposition-notification.txt"),
         "The message sent on 1995 Sep 19",
         {"123.txt", "123.eml"}},
        {"returned header only", headersOnly, "The message sent on 1995 Sep 19", {"123.txt", "123 (2).txt"}},
    };
    for (const auto& c : cases)
        for (bool crlf : {false, true})
        {
            SCOPED_TRACE(std::string(c.id) + (crlf ? " crlf" : " lf"));
            std::string message = "From MAILER-DAEMON Wed Jan 26 09:06:48 2022\n" + c.message;
            if (crlf)
                message = velquin::test::ToCrlf(message);
            PreviewMessage(message);
            const PreviewPage page =
                BuildPreviewPage(m_state.m_preview.m_strPreviewHtml, m_state.m_preview.m_strPreviewText,
                                 m_state.m_preview.m_strPreviewRaw);
            EXPECT_EQ(page.kind, PreviewKind::Text);
            const std::string text = m_state.m_preview.m_strPreviewText;
            EXPECT_EQ(text.find_first_not_of("\r\n"), text.find(c.bodyStart)) << text.substr(0, 200);
            // No header of the report or of the returned message in the body.
            EXPECT_EQ(page.html.find("Content-Type:"), std::string::npos);
            EXPECT_EQ(page.html.find("Received:"), std::string::npos);
            EXPECT_EQ(SavedNames(), c.attachments);
        }
}
