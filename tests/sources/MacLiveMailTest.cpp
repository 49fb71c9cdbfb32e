// Apple Mail's .emlx files from the corpus: the unwrapper (one row per corpus file), the partial files'
// attachments put back from the Attachments tree, and the scan, rows and preview of a mailbox made of
// them.
#include "engine/EmlxMessage.h"
#include "format/CdoMessage.h"
#include "output/MailPreview.h"
#include "profile/ProfileTestFrame.h"
#include "scan/MailSources.h"
#include "sources/CMacLiveMail.h"
#include "support/Corpus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace velquin::test
{
namespace
{
namespace fs = std::filesystem;

const fs::path kCorpus = velquin::test::CorpusFolder() / "emlx/partial-emlx-converter";

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(EmlxMessageTest, CorpusFilesUnwrapAndPartialFilesGetTheirAttachmentsBack)
{
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no corpus";
    const struct
    {
        const char* file;
        bool valid;
        size_t length; // of the message as read (a partial file's grows with its attachments)
        size_t missing;
        std::vector<std::string> contains;
    } cases[] = {
        {"Messages/114862.emlx", true, 2945, 0, {"Subject: Lorem ipsum"}},
        {"Messages/11507.emlx", true, 3685, 0, {"X-Antivirus: avg"}},
        {"Messages/114892.partial.emlx",
         true,
         0,
         0,
         {"gl=C3=BCcklichen", "iVBORw0KGgoAAAANSUhE", "Short text."}},
        {"Messages/114893.partial.emlx", true, 0, 4, {"Subject: Fwd: Lorem ipsum"}},
        {"Messages/114894.partial.emlx", true, 0, 0, {"iVBORw0KGgoAAAANSUhE"}},
        {"Messages/114895.partial.emlx", true, 0, 4, {"Subject: Fwd: Lorem ipsum"}},
        {"skip-emlx/invalid.emlx", false, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        EmlxMessage emlx;
        std::string error;
        ASSERT_EQ(ReadEmlxFile(kCorpus / c.file, emlx, error), c.valid) << error;
        if (!c.valid)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        if (c.length)
            EXPECT_EQ(emlx.strMessage.size(), c.length);
        EXPECT_EQ(emlx.arrRepairs.size(), c.missing);
        EXPECT_EQ(emlx.strPlist.rfind("<?xml", 0), 0u);
        for (const std::string& text : c.contains)
            EXPECT_NE(emlx.strMessage.find(text), std::string::npos) << text;
        EXPECT_EQ(Count(emlx.strMessage, "X-Apple-Content-Length"), c.missing);
    }
    // A whole file's message is the message as it was sent, byte for byte.
    EmlxMessage whole;
    std::string error;
    ASSERT_TRUE(ReadEmlxFile(kCorpus / "Messages/114862.emlx", whole, error));
    EXPECT_EQ(whole.strMessage, FileBytes(kCorpus / "expected_results/114862.eml"));
}

TEST(EmlxMessageTest, RestoredAttachmentsHoldTheFilesBytes)
{
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no corpus";
    for (const char* id : {"114892", "114894"})
    {
        SCOPED_TRACE(id);
        EmlxMessage emlx;
        std::string error;
        ASSERT_TRUE(ReadEmlxFile(kCorpus / "Messages" / (std::string(id) + ".partial.emlx"), emlx, error));
        CdoMessage message;
        ASSERT_TRUE(message.LoadFromMemory(emlx.strMessage));
        // Every file of the Attachments tree is the content of one attachment.
        std::vector<std::string> expected, actual;
        for (const auto& entry : fs::recursive_directory_iterator(kCorpus / "Attachments" / id))
            if (entry.is_regular_file())
                expected.push_back(FileBytes(entry.path()));
        for (const CdoAttachment& attachment : message.Attachments())
            actual.push_back(attachment.Content());
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual.size(), 4u);
        EXPECT_TRUE(actual == expected);
    }
}

TEST(EmlxMessageTest, ByteCountLine)
{
    const struct
    {
        std::string bytes;
        bool valid;
        std::string message;
        size_t repairs;
    } cases[] = {
        {"5\nHello<?xml", true, "Hello", 0},
        {"  5 \r\nHello", true, "Hello", 0},
        {"9\nHello", true, "Hello", 1}, // declares more than the file holds
        // declares less than the message: read up to the property list, or to the end without one
        {"5\nHello world\n<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n", true,
         "Hello world\n", 1},
        {"5\nHello, see <?xml in the text\n<plist version=\"1.0\"><dict/></plist>\n", true,
         "Hello, see <?xml in the text\n", 1},
        {"5\nHello world", true, "Hello world", 1},
        {"Hello\nworld", false, "", 0},
        {"\nHello", false, "", 0},
        {"12", false, "", 0},
    };
    for (const auto& c : cases)
    {
        EmlxMessage emlx;
        std::string error;
        EXPECT_EQ(UnwrapEmlx(c.bytes, emlx, error), c.valid) << c.bytes;
        EXPECT_EQ(emlx.strMessage, c.message) << c.bytes;
        EXPECT_EQ(emlx.arrRepairs.size(), c.repairs) << c.bytes;
    }
}

class MacLiveMailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(kCorpus))
            GTEST_SKIP() << "no corpus";
        // An Apple Mail mailbox: INBOX.mbox/{Messages,Attachments}, and a nested mailbox.
        const fs::path inbox = root / "INBOX.mbox";
        fs::create_directories(inbox / "Messages");
        fs::copy(kCorpus / "Attachments", inbox / "Attachments", fs::copy_options::recursive);
        for (const char* name : {"114862.emlx", "114892.partial.emlx", "114894.partial.emlx"})
            fs::copy_file(kCorpus / "Messages" / name, inbox / "Messages" / name);
        fs::create_directories(root / "Work.mbox" / "Old.mbox" / "Messages");
        fs::copy_file(kCorpus / "Messages/11507.emlx", root / "Work.mbox/Old.mbox/Messages/11507.emlx");
        fs::create_directories(root / "Empty.mbox");

        state.m_selection.m_nChosenClient = kClientAppleMail;
        state.m_selection.m_strSelectedPath = root.string();
        frame.AddScanRootItem();
        SourceOnState<CMacLiveMail>(state, frame).StartScan(root.string());
    }

    TreeItem Find(const std::string& path) const
    {
        for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
            if (auto node = frame.m_tree.GetNode(item); node && node->data.strPath == (root / path).string())
                return item;
        return 0;
    }

    TempDir dir;
    fs::path root = dir / "Mail";
    ConversionState state;
    ProfileTestFrame frame{state};
};

TEST_F(MacLiveMailTest, ScanBuildsTheMailboxTree)
{
    EXPECT_EQ(state.m_selection.m_bAppleMailAsMbox, 0);
    const TreeItem inbox = Find("INBOX.mbox");
    ASSERT_NE(inbox, 0u);
    EXPECT_EQ(frame.m_tree.GetNode(inbox)->text, "INBOX");
    EXPECT_EQ(frame.m_tree.GetNode(inbox)->data.nEmpty, 0);
    EXPECT_EQ(Find("INBOX.mbox/Messages"), 0u);
    EXPECT_EQ(frame.m_tree.GetNode(Find("Work.mbox"))->data.nEmpty, 1);
    EXPECT_EQ(frame.m_tree.GetParent(Find("Work.mbox/Old.mbox")), Find("Work.mbox"));
    EXPECT_EQ(Find("INBOX.mbox/Attachments"), 0u);
    EXPECT_EQ(Find("Empty.mbox"), 0u); // no .emlx in or below it
    EXPECT_EQ(state.m_scan.m_hInitialFolderItem, inbox);
}

TEST_F(MacLiveMailTest, RowsAndPreviewReadTheUnwrappedMessage)
{
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(Find("INBOX.mbox"))->data;
    SourceOnState<CMacLiveMail>(state, frame).LoadFolderItems(state.m_scan.m_hSelectedFolderItem);
    ASSERT_EQ(frame.m_rows.size(), 3u);
    EXPECT_EQ(frame.m_rows[0].strSubject, "Lorem ipsum");
    EXPECT_EQ(frame.m_rows[1].strSubject, "Fwd: Lorem ipsum");
    EXPECT_EQ(frame.m_rows[1].nAttachmentCount, 4);

    MailItemDetail row = frame.m_rows[1];
    state.m_preview.m_pPreviewItem = &row;
    SourceOnState<CMacLiveMail>(state, frame).PreviewMessage();
    ComposeMailPreview(state.m_preview.m_strPreviewMessage, state.m_preview, state.m_job.m_bStopProcess);
    EXPECT_EQ(state.m_preview.m_strPreviewRaw.find("17829"), std::string::npos); // no byte-count line
    EXPECT_EQ(state.m_preview.m_strPreviewRaw.find("<plist"), std::string::npos);
    // The pane lists what the save keeps: the four files, each after the HTML fragment Apple Mail writes
    // between them (the save keeps every HTML part after the body as an attachment, so nothing is lost).
    ASSERT_EQ(state.m_preview.m_arrPreviewAttachmentPaths.size(), 8u);
    for (const std::string& path : state.m_preview.m_arrPreviewAttachmentPaths)
    {
        const std::string name = fs::path(path).filename().string();
        if (name.starts_with("ATT"))
        {
            EXPECT_TRUE(name.ends_with(".htm")) << name;
            continue;
        }
        bool found = false;
        for (const auto& entry : fs::recursive_directory_iterator(root / "INBOX.mbox/Attachments/114892"))
            if (entry.path().filename() == name)
                found = FileBytes(entry.path()) == FileBytes(path);
        EXPECT_TRUE(found) << name;
    }
}

// Without .emlx files the folder is Apple Mail's mbox layout: each "X.mbox" folder is a node standing
// for the mailbox file inside it (also one named "Attachments.mbox"), listed by the reader's listing.
TEST(MacLiveMailLayoutTest, FolderWithoutEmlxIsTheMboxLayout)
{
    TempDir dir;
    const std::string mail = "From a@b Mon Jan  1 00:00:00 2024\nSubject: one\n\nfirst body line, long "
                             "enough to keep the next From_ line apart\n\n"
                             "From a@b Mon Jan  1 00:00:01 2024\nSubject: two\n\nsecond body line\n";
    fs::create_directories(dir / "INBOX.mbox");
    std::ofstream(dir / "INBOX.mbox" / "mbox") << mail;
    std::ofstream(dir / "INBOX.mbox" / "Info.plist") << "<plist>" << std::string(100, ' ') << "</plist>\n";
    fs::create_directories(dir / "Attachments");
    std::ofstream(dir / "Attachments" / "mbox") << mail;
    ConversionState state;
    ProfileTestFrame frame{state};
    state.m_selection.m_nChosenClient = kClientAppleMail;
    state.m_selection.m_strSelectedPath = dir.Path().string();
    frame.AddScanRootItem();
    SourceOnState<CMacLiveMail>(state, frame).StartScan(dir.Path().string());
    EXPECT_EQ(state.m_selection.m_bAppleMailAsMbox, 1);

    std::vector<std::string> nodes;
    for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
        if (item != state.m_scan.m_hScanRootItem)
        {
            const auto node = frame.m_tree.GetNode(item);
            nodes.push_back(node->text + " " + fs::relative(node->data.strPath, dir.Path()).string());
        }
    EXPECT_EQ(nodes, (std::vector<std::string>{"Attachments Attachments/mbox", "INBOX INBOX.mbox/mbox"}));

    const TreeItem inbox = frame.m_tree.Walk(state.m_scan.m_hScanRootItem).back();
    state.m_scan.m_pSelectedFolder = frame.m_tree.GetNode(inbox)->data;
    SourceOnState<CMacLiveMail>(state, frame).LoadFolderItems(inbox);
    ASSERT_EQ(frame.m_rows.size(), 2u);
    EXPECT_EQ(frame.m_rows[1].strSubject, "two");
    // The preview reads the row's part of the mailbox file.
    MailItemDetail row = frame.m_rows[1];
    state.m_preview.m_pPreviewItem = &row;
    state.m_preview.m_nPreviewOffset = row.nStartOffset;
    state.m_preview.m_nPreviewSize = row.nLength;
    SourceOnState<CMacLiveMail>(state, frame).PreviewMessage();
    EXPECT_NE(state.m_preview.m_strPreviewRaw.find("Subject: two"), std::string::npos);
    EXPECT_EQ(state.m_preview.m_strPreviewRaw.find("Subject: one"), std::string::npos);
}

// The folder layouts of Apple Mail's versions: a mailbox "<name>.mbox" is one node "<name>" that holds
// every message below it, whatever the levels between ("Messages" in V2; "<store id>/Data/<digits>/
// Messages" from V3 on), with its sub-mailboxes below it; a folder above mailboxes (an account id,
// "Mailboxes") keeps its name; a chosen mailbox is a node of its own. Every message is listed by exactly
// one node, and an exported mailbox in the mbox layout is named the same way.
TEST(MacLiveMailLayoutTest, MailboxesAreNodesWithoutTheirInnerFolders)
{
    const struct
    {
        const char* id;
        std::vector<std::string> files;
        std::string chosen;               // below the test's folder; empty: the folder itself
        std::vector<std::string> outline; // node text and the messages it lists, children indented
    } cases[] = {
        {"V2",
         {"Mailboxes/Inbox.mbox/Messages/2.emlx", "Mailboxes/Inbox.mbox/Messages/10.emlx",
          "Mailboxes/Sent Messages.mbox/Messages/3.partial.emlx"},
         "",
         {"Mailboxes 0", "  Inbox 2", "  Sent Messages 1"}},
        {"V10 shards and sub-mailboxes",
         {"A1B2/INBOX.mbox/C3D4/Data/Messages/5.emlx", "A1B2/INBOX.mbox/C3D4/Data/1/Messages/12.emlx",
          "A1B2/INBOX.mbox/C3D4/Data/2/1/Messages/1205.emlx", "A1B2/Work.mbox/E5F6/Data/Messages/7.emlx",
          "A1B2/Work.mbox/Projects.mbox/E5F6/Data/Messages/8.emlx", "MailData/Envelope Index"},
         "",
         {"A1B2 0", "  INBOX 3", "  Work 1", "    Projects 1"}},
        {"chosen mailbox",
         {"Inbox.mbox/C3D4/Data/Messages/1.emlx", "Inbox.mbox/Old.mbox/Messages/2.emlx"},
         "Inbox.mbox",
         {"Old 1", "Inbox 1"}},
        {"chosen messages folder", {"Inbox.mbox/Messages/1.emlx"}, "Inbox.mbox/Messages", {"Messages 1"}},
        {"mbox layout",
         {"Inbox.mbox/mbox", "Archive.mbox/2019.mbox/mbox"},
         "",
         {"Archive 0", "  2019 1", "Inbox 1"}},
        {"chosen mbox-layout mailbox", {"Inbox.mbox/mbox"}, "Inbox.mbox", {"Inbox 1"}},
    };
    const std::string message = "From: a@example.org\nSubject: s\n\nbody\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        std::set<std::string> emlx;
        for (const std::string& file : c.files)
        {
            fs::create_directories((dir / file).parent_path());
            std::ofstream out(dir / file, std::ios::binary);
            if (file.ends_with(".emlx"))
            {
                out << message.size() << "\n" << message << "<?xml version=\"1.0\"?><plist/>";
                emlx.insert((dir / file).string());
            }
            else if (file.ends_with("mbox"))
                out << "From a@b Mon Jan  1 00:00:00 2024\n" << message << std::string(100, 'x') << "\n";
        }
        const std::string chosen = c.chosen.empty() ? dir.Path().string() : (dir / c.chosen).string();
        ConversionState state;
        ProfileTestFrame frame{state};
        state.m_selection.m_nChosenClient = kClientAppleMail;
        state.m_selection.m_strSelectedPath = chosen;
        frame.AddScanRootItem();
        SourceOnState<CMacLiveMail>(state, frame).StartScan(chosen);

        std::vector<std::string> outline;
        std::multiset<std::string> listed;
        for (TreeItem item : frame.m_tree.Walk(state.m_scan.m_hScanRootItem))
        {
            if (item == state.m_scan.m_hScanRootItem)
                continue;
            int depth = 0;
            for (TreeItem up = frame.m_tree.GetParent(item); up != state.m_scan.m_hScanRootItem;
                 up = frame.m_tree.GetParent(up))
                ++depth;
            const stParentChildRelationShip node = frame.m_tree.GetNode(item)->data;
            size_t count = 0;
            if (state.m_selection.m_bAppleMailAsMbox)
                count = node.nEmpty ? 0 : 1;
            else
                for (const std::string& file : CMacLiveMail::ListEmlxFiles(node.strText))
                {
                    listed.insert(file);
                    ++count;
                }
            outline.push_back(std::string(size_t(depth) * 2, ' ') + frame.m_tree.GetNode(item)->text + " " +
                              std::to_string(count));
        }
        EXPECT_EQ(outline, c.outline);
        if (!state.m_selection.m_bAppleMailAsMbox)
            EXPECT_EQ(listed, std::multiset<std::string>(emlx.begin(), emlx.end()));
    }
}

} // namespace
} // namespace velquin::test
