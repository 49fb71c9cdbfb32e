// A delivery report (multipart/report, the corpus's bounce) previewed on every client's road, as the
// window reaches it: scanned, its folder loaded, its row previewed. The reading pane's page shows its
// human-readable part, never the message's source; the status and the returned message are attachments.
#include "frame/PreviewPage.h"
#include "platform/TempFolders.h"
#include "scan/CPreviewThread.h"
#include "scan/CProgressThread.h"
#include "state/MailClientTable.h"
#include "support/Corpus.h"
#include "support/MailFixtures.h"
#include "support/RecordingFrameServices.h"
#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace velquin
{
namespace
{
namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ReportPreview, EveryRoadShowsTheReadablePart)
{
    const fs::path corpus = test::CorpusFolder() / "mimekit" / "messages" / "bounce.txt";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus";
    const std::string report = Read(corpus);
    const std::string separated = "From MAILER-DAEMON Wed Jan 26 09:06:48 2022\n" + report;
    const std::string emlx =
        std::to_string(report.size()) + "\n" + report + "<?xml version=\"1.0\"?><plist/>";
    const struct
    {
        const char* road;
        int client;       // position in the start dialog's list
        std::string file; // below the test's folder
        std::string bytes;
        std::string node; // the tree node that lists it
    } cases[] = {
        {"thunderbird", 1, "Mail/Local Folders/Inbox", separated, "Inbox"},
        {"google takeout", 2, "Mail/All mail Including Spam and Trash.mbox",
         "From 1722950426347862245@xxx Wed Jan 26 09:06:48 +0000 2022\nX-GM-THRID: 1\nX-Gmail-Labels: "
         "Inbox\n" +
             report,
         "Inbox"},
        {"mbx", 4, "In.mbx", separated, "In"},
        {"mac mbox", 6, "Entourage/Inbox", "From ???@??? Wed Jan 26 09:06:48 2022\n" + report, "Entourage"},
        {"apple mail emlx", 7, "Inbox.mbox/Messages/1.emlx", emlx, "Inbox"},
        {"apple mail mbox", 7, "Inbox.mbox/mbox", separated, "Inbox"},
        {"claws mail", 11, "inbox/1", report, "inbox"},
        {"opera mail", 12, "mail/store/1.mbs", report, "OperaMail"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        test::TempDir dir;
        TempFolders::Instance().SetBase(dir / "tmp");
        test::WriteFixtureFile(dir / c.file, c.bytes);
        ConversionState state;
        ApplyClientPosition(state, c.client);
        state.m_selection.m_strSelectedPath = dir.Path().string();
        test::RecordingFrameServices frame(state);
        CProgressThread scan(state, frame);
        scan.m_nMode = kModeScan;
        scan.Run();

        for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
            if (const auto node = frame.Tree().GetNode(item); node && node->text == c.node)
            {
                state.m_scan.m_pSelectedFolder = node->data;
                state.m_scan.m_hSelectedFolderItem = item;
            }
        std::string nodes;
        for (TreeItem item : frame.Tree().Walk(state.m_scan.m_hScanRootItem))
            nodes += frame.Tree().GetNode(item)->text + "|";
        ASSERT_TRUE(state.m_scan.m_pSelectedFolder) << "no node " << c.node << " in " << nodes;
        CProgressThread load(state, frame);
        load.m_nMode = kModeLoadFolder;
        load.Run();
        ASSERT_EQ(frame.MailRows().size(), 1u);
        MailItemDetail& row = *frame.MailRows()[0];
        EXPECT_EQ(row.strSubject, "Undelivered Mail Returned to Sender");

        state.m_preview.m_pPreviewItem = &row;
        state.m_preview.m_nPreviewOffset = row.nStartOffset;
        state.m_preview.m_nPreviewSize = row.nLength;
        CPreviewThread(state, frame).Run();
        const PreviewPage page =
            BuildPreviewPage(state.m_preview.m_strPreviewHtml, state.m_preview.m_strPreviewText,
                             state.m_preview.m_strPreviewRaw);
        EXPECT_EQ(page.kind, PreviewKind::Text);
        EXPECT_NE(page.html.find("This is the mail system at host"), std::string::npos);
        EXPECT_EQ(page.html.find("Content-Type:"), std::string::npos);
        EXPECT_EQ(state.m_preview.m_arrPreviewAttachmentPaths.size(), 2u);
        TempFolders::Instance().SetBase({});
    }
}

} // namespace
} // namespace velquin
