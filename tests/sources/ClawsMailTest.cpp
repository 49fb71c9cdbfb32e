// The Claws Mail and Sylpheed source on a tree that Python's MH writer makes: which files count as
// messages, the folder tree with its counts, the rows of a folder and the preview of one message.
#include "output/MailPreview.h"
#include "profile/ProfileTestFrame.h"
#include "scan/MailSources.h"
#include "sources/CClawsMail.h"
#include "state/MailClientTable.h"
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

std::string Padded(const std::string& head)
{
    return head + std::string(100, 'x');
}

// What tools that copy mail put in front of a message file's header is passed over: a byte order mark,
// blank lines, an mbox From_ line; a head that ends inside them has no message start.
TEST(ClawsMailHeaderTest, MessageStartsAfterWhatToolsPutInFront)
{
    const struct
    {
        std::string head;
        size_t start;
    } cases[] = {
        {"Date: Mon", 0},
        {"\xEF\xBB\xBF"
         "Date: Mon",
         3},
        {"\n\r\nDate: Mon", 3},
        {"From a@example.org Mon Jan  1 00:00:00 2024\nDate: Mon", 44},
        {"\xEF\xBB\xBF\nFrom a@b Mon\r\nReceived: x", 18},
        {"From: a@example.org\n", 0}, // a header, not a From_ line
        {"From a@example.org Mon Jan  1", std::string_view::npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CClawsMail::MessageStart(c.head), c.start) << c.head;
}

class ClawsMailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Python's MH writer: nested folders, numbered message files and its .mh_sequences.
        const std::string script = R"(
import mailbox, sys
from email.message import EmailMessage
root = mailbox.MH(sys.argv[1], create=True)
def msg(first, subject, body, attach=None):
    m = EmailMessage()
    m[first[0]] = subject if first[0] == 'Subject' else first[1]
    m['From'] = 'anna@example.org'
    m['To'] = 'bob@example.org'
    if first[0] != 'Subject':
        m['Subject'] = subject
    m['Date'] = 'Mon, 04 Mar 2024 10:00:00 +0000'
    m.set_content(body)
    if attach:
        for name in attach:
            m.add_attachment(b'same name ' + name.encode(), maintype='application', subtype='octet-stream', filename='a.txt')
    return m
inbox = root.add_folder('inbox')
for n, field in enumerate(['Received', 'Subject', 'Message-ID', 'DKIM-Signature', 'X-Original-To', 'Return-Path']):
    inbox.add(msg((field, 'x%d@example.org' % n), 'Mail %d' % n, 'Body %d' % n))
work = inbox.add_folder('work')
work.add(msg(('Delivered-To', 'bob@example.org'), 'Twins', 'Two attachments', ['one', 'two']))
root.add_folder('empty')
att = root.add_folder('Attachments')
att.add(msg(('Received', 'x'), 'Hidden', 'not mail'))
low = root.add_folder('attachments')
low.add(msg(('Received', 'x'), 'Lower', 'is mail'))
)";
        WriteFixtureFile(dir / "make_mh.py", script);
        ASSERT_EQ(RunTool("python3 " + ShellQuote(dir / "make_mh.py") + " " + ShellQuote(root)).m_nExit, 0);
        // The client's queue and draft files, a file that is no message, and a short one that is.
        WriteFixtureFile(root / "queue" / "1",
                         Padded("AF:\nNF:0\nPS:10\nSRH:1\nSFN:\n\nFrom: me@example.org\n") +
                             "\nSubject: queued\n\nq\n");
        WriteFixtureFile(root / "drafts" / "1",
                         "X-Claws-Privacy-System:\nFrom: me@example.org\nSubject: draft\n" +
                             std::string(100, ' ') + "\n\nd\n");
        WriteFixtureFile(root / "inbox" / "notes", Padded("XeliN"));
        WriteFixtureFile(root / "inbox" / "short", "Date: x\n");
        fs::create_directory_symlink(root / "inbox", root / "inbox" / "loop");

        state.m_selection.m_nChosenClient = kClientClawsMail;
        state.m_selection.m_strSelectedPath = root.string();
        frame.AddScanRootItem();
        SourceOnState<CClawsMail>(state, frame).StartScan(root.string());
    }

    // Name and count of every folder, from the log details, in tree order.
    std::map<std::string, int64_t> Counts() const
    {
        std::map<std::string, int64_t> counts;
        for (const LogDetails& entry : state.m_scan.m_arrLogDetails)
            counts[entry.strFolder] = entry.nCount;
        return counts;
    }

    TreeItem Find(const std::string& name) const
    {
        for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
            if (auto node = frame.m_tree.GetNode(item); node && node->text == name)
                return item;
        return 0;
    }

    TempDir dir;
    fs::path root = dir / "Mail";
    ConversionState state;
    ProfileTestFrame frame{state};
};

TEST_F(ClawsMailTest, ScanBuildsTheTreeWithMessageCounts)
{
    // The inbox's six messages and its short one; its notes are no message.
    const std::map<std::string, int64_t> expected = {{"inbox", 7},       {"work", 1},  {"empty", 0},
                                                     {"attachments", 1}, {"queue", 1}, {"drafts", 1}};
    EXPECT_EQ(Counts(), expected);
    // Nested under its parent; "Attachments" is left out, a link to a folder is not walked.
    const TreeItem work = Find("work");
    ASSERT_NE(work, 0u);
    EXPECT_EQ(frame.m_tree.GetParent(work), Find("inbox"));
    EXPECT_EQ(Find("Attachments"), 0u);
    EXPECT_EQ(Find("loop"), 0u);
    EXPECT_EQ(frame.m_tree.GetNode(Find("empty"))->data.nEmpty, 1);
    EXPECT_NE(state.m_scan.m_hInitialFolderItem, Find("empty"));
}

TEST_F(ClawsMailTest, LoadListsEveryMessageInNumberOrder)
{
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(Find("inbox"))->data;
    SourceOnState<CClawsMail>(state, frame).LoadFolderItems(state.m_scan.m_hSelectedFolderItem);
    ASSERT_EQ(frame.m_rows.size(), 7u);
    for (size_t n = 0; n < 6; ++n)
    {
        EXPECT_EQ(frame.m_rows[n].strSubject, "Mail " + std::to_string(n));
        EXPECT_EQ(frame.m_rows[n].strSourceFile, (root / "inbox" / std::to_string(n + 1)).string());
        EXPECT_TRUE(frame.m_rows[n].dtDate.IsValid());
    }
    // Names that are no numbers come after the numbered ones.
    EXPECT_EQ(frame.m_rows[6].strSourceFile, (root / "inbox" / "short").string());
}

TEST_F(ClawsMailTest, PreviewFillsTheBodyAndKeepsBothSameNamedAttachments)
{
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(Find("work"))->data;
    SourceOnState<CClawsMail>(state, frame).LoadFolderItems(state.m_scan.m_hSelectedFolderItem);
    ASSERT_EQ(frame.m_rows.size(), 1u);
    MailItemDetail row = frame.m_rows[0];
    state.m_preview.m_pPreviewItem = &row;
    state.m_preview.m_strPreviewHtml = "<p>the mail before</p>";
    SourceOnState<CClawsMail>(state, frame).PreviewMessage();
    ComposeMailPreview(state.m_preview.m_strPreviewMessage, state.m_preview, state.m_job.m_bStopProcess);
    EXPECT_TRUE(state.m_preview.m_strPreviewHtml.empty());
    EXPECT_NE(state.m_preview.m_strPreviewText.find("Two attachments"), std::string::npos);
    ASSERT_EQ(state.m_preview.m_arrPreviewAttachmentPaths.size(), 2u);
    EXPECT_NE(state.m_preview.m_arrPreviewAttachmentPaths[0], state.m_preview.m_arrPreviewAttachmentPaths[1]);
    for (const std::string& path : state.m_preview.m_arrPreviewAttachmentPaths)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.rfind("same name ", 0), 0u) << path;
    }

    // A message file gone since the listing leaves an empty pane, not the message before.
    row.strSourceFile = (root / "gone").string();
    SourceOnState<CClawsMail>(state, frame).PreviewMessage();
    ComposeMailPreview(state.m_preview.m_strPreviewMessage, state.m_preview, state.m_job.m_bStopProcess);
    EXPECT_TRUE(state.m_preview.m_strPreviewText.empty());
    EXPECT_TRUE(state.m_preview.m_arrPreviewAttachmentPaths.empty());
}

} // namespace
} // namespace velquin::test
