// The Gmail label scan: reading the label header (LF, CR LF, folded), the label folders it builds, and
// the label index that lets each folder find its own messages.
#include "engine/CMailboxEngine.h"
#include "engine/GmailLabelIndex.h"

#include "engine/MboxFixtures.h"
#include "engine/RecordingFrame.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velquin;
using velquin::test::ToCrlf;

namespace
{

std::string GmailMessage(const std::string& labelLines, const std::string& subject)
{
    return velquin::test::kGmailFrom + "\nX-GM-THRID: 1\n" + labelLines +
           "\nFrom: a@example.com\nSubject: " + subject + "\n\nBody of " + subject +
           "\nFrom here on nothing is a separator\n\n";
}

// The mailbox of the tree cases: labels nested, renamed, hidden, folded and missing.
std::string LabelMailbox()
{
    return GmailMessage("X-Gmail-Labels: Inbox,Important,Category Promotions", "m0") +
           GmailMessage("X-Gmail-Labels: Work/2023", "m1") +
           GmailMessage("X-Gmail-Labels: Home/2023,Draft", "m2") +
           GmailMessage("X-Gmail-Labels: Work,\n Junk", "m3") + GmailMessage("X-Gmail-Labels: SENT", "m4") +
           GmailMessage("X-Other: none", "m5");
}

std::vector<int> PositionsOf(const ConversionState& state, const std::string& key)
{
    const auto& labels = state.m_scan.m_labelIndex.m_mapLabelMessages;
    auto it = labels.find(key);
    return it == labels.end() ? std::vector<int>{} : it->second;
}

} // namespace

// The label value: trimmed, folded lines joined by ",", LF-only headers end at their line, the header
// ends at the first empty line with either line end, and the field name is matched at a line start.
TEST(GmailLabelScanTest, ReadsTheLabelHeader)
{
    struct Case
    {
        const char* id;
        std::string message;
        std::string labels;
    } cases[] = {
        {"crlf_folded",
         "From 1@x\r\nX-Gmail-Labels: Inbox,Important\r\n Starred\r\nSubject: s\r\n\r\nbody\r\n",
         "Inbox,Important,Starred"},
        {"lf_only", "From 1@x\nX-Gmail-Labels: Inbox,Sent\nSubject: s\n\nX-Gmail-Labels: Body\n",
         "Inbox,Sent"},
        {"lf_folded_tab", "From 1@x\nX-Gmail-Labels:  Inbox ,\n\tWork/2023 \nSubject: s\n\nbody\n",
         "Inbox ,,Work/2023"},
        {"only_in_body", "From 1@x\nSubject: s\n\nX-Gmail-Labels: Body\n", ""},
        {"only_in_body_crlf", "From 1@x\r\nSubject: s\r\n\r\nX-Gmail-Labels: Body\r\n", ""},
        {"not_at_line_start", "From 1@x\nSubject: see X-Gmail-Labels: fake\n\n", ""},
        {"no_from_line", "X-Gmail-Labels: Inbox\n\n", "Inbox"},
        {"header_to_end_of_text", "From 1@x\nX-Gmail-Labels: Inbox", "Inbox"},
        {"empty", "", ""},
        {"utf8_raw", "From 1@x\nX-Gmail-Labels: Inbox,\xC3\x89v\xC3\xA9nements\n\n",
         "Inbox,\xC3\x89v\xC3\xA9nements"},
        {"encoded_word", "From 1@x\nX-Gmail-Labels: Inbox,=?UTF-8?B?w4l2w6luZW1lbnRz?=\n\n",
         "Inbox,\xC3\x89v\xC3\xA9nements"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseGmailLabels(c.message), c.labels) << c.id;
}

// Folders: hidden labels left out, Draft/Junk/any-case Sent renamed, nested labels nested, "All mail" for
// the mail whose labels make no folder, and every folder (renamed ones too) lists exactly its own
// messages, "Work/2023" apart from "Home/2023".
TEST(GmailLabelScanTest, BuildsFoldersAndIndexPerLabel)
{
    for (bool crlf : {false, true})
    {
        velquin::test::TempDir dir;
        std::string path = (dir / "All mail Including Spam and Trash.mbox").string();
        std::ofstream(path, std::ios::binary) << (crlf ? ToCrlf(LabelMailbox()) : LabelMailbox());

        ConversionState state;
        velquin::test::RecordingFrame frame(state);
        CMailboxEngine engine(state, frame);
        engine.ScanGmailLabels(path, "", 0);

        EXPECT_EQ(frame.Outline(), (std::vector<std::string>{"All mail", "Drafts", "Home", "  2023", "Inbox",
                                                             "Sent", "Spam", "Work", "  2023"}))
            << (crlf ? "crlf" : "lf");
        ASSERT_EQ(state.m_scan.m_labelIndex.m_mapMailboxMessages[path].size(), 6u);
        EXPECT_EQ(state.m_scan.m_labelIndex.m_mapMailboxMessages[path][3].strLabel, "Work,,Junk");

        // Each node's path names the folder it lists.
        std::map<std::string, std::vector<int>> listed;
        for (TreeItem id : frame.tree.Walk())
        {
            const stParentChildRelationShip node = frame.tree.GetNode(id)->data;
            const std::vector<int>* positions =
                LabelFolderPositions(state.m_scan.m_labelIndex, path, node.strPath, node.strName);
            listed[node.strPath.substr(path.size() + 1)] = positions ? *positions : std::vector<int>{};
        }
        std::map<std::string, std::vector<int>> expected{
            {"All mail", {5}}, {"Drafts", {2}}, {"Home", {}},  {"Home/2023", {2}}, {"Inbox", {0}},
            {"Sent", {4}},     {"Spam", {3}},   {"Work", {3}}, {"Work/2023", {1}},
        };
        EXPECT_EQ(listed, expected) << (crlf ? "crlf" : "lf");
        EXPECT_EQ(frame.tree.GetNode(state.m_scan.m_hInitialFolderItem)->text, "Inbox");
        EXPECT_EQ(state.m_scan.m_arrHierarchy.size(), 1u);
    }
}

// Every message lands once in each folder its labels make, and in "All mail" exactly when they make
// none (no labels, only Gmail's states, a label that is only separators): a save of every folder then
// holds each message as often as the folders that list it. Inbox and Sent are folders like any label.
// Labels that look like paths give one folder each; a parent folder that is no label itself lists
// nothing, so no message is listed twice under the names of other labels.
TEST(GmailLabelScanTest, EveryMessageOnceInEachFolderOfItsLabels)
{
    const struct
    {
        const char* labels; // the header line, empty for none
        std::vector<std::string> folders;
    } messages[] = {
        {"X-Gmail-Labels: Inbox,Important", {"Inbox"}},
        {"X-Gmail-Labels: Important,Opened,Category Updates", {}},
        {"X-Other: no labels", {}},
        {"X-Gmail-Labels: ", {}},
        {"X-Gmail-Labels: Inbox,Opened,Category Social", {"Inbox"}},
        {"X-Gmail-Labels: opened,UNREAD", {}},
        {"X-Gmail-Labels: Starred,Work/2024,Sent", {"Sent", "Starred", "Work/2024"}},
        {"X-Gmail-Labels: Categoryless", {"Categoryless"}},
        {"X-Gmail-Labels: Unread,//", {}},
        {"X-Gmail-Labels: ..", {".."}},
        {"X-Gmail-Labels: ../../x", {"../../x"}},
        {"X-Gmail-Labels: /abs", {"abs"}},
        {"X-Gmail-Labels: Work/Inbox,Inbox", {"Inbox", "Work/Inbox"}},
        {"X-Gmail-Labels: SENT,Sent", {"Sent"}},
        {"X-Gmail-Labels: x", {"x"}},
    };
    std::string mailbox;
    for (size_t i = 0; i < std::size(messages); ++i)
        mailbox += GmailMessage(messages[i].labels, "m" + std::to_string(i));
    velquin::test::TempDir dir;
    const std::string path = (dir / "All mail.mbox").string();
    std::ofstream(path, std::ios::binary) << mailbox;

    ConversionState state;
    velquin::test::RecordingFrame frame(state);
    CMailboxEngine engine(state, frame);
    engine.ScanGmailLabels(path, "", 0);

    std::map<std::string, std::vector<int>> expected; // folder path -> positions
    for (size_t i = 0; i < std::size(messages); ++i)
    {
        if (messages[i].folders.empty())
            expected["All mail"].push_back(static_cast<int>(i));
        for (const std::string& folder : messages[i].folders)
            expected[folder].push_back(static_cast<int>(i));
    }
    std::map<std::string, std::vector<int>> listed;
    size_t filed = 0;
    for (TreeItem id : frame.tree.Walk())
    {
        const stParentChildRelationShip node = frame.tree.GetNode(id)->data;
        if (const std::vector<int>* positions =
                LabelFolderPositions(state.m_scan.m_labelIndex, path, node.strPath, node.strName))
        {
            listed[node.strPath.substr(path.size() + 1)] = *positions;
            filed += positions->size();
        }
    }
    EXPECT_EQ(listed, expected);
    // Each message once per folder of its labels, or once in "All mail": no message listed under another
    // label's name.
    size_t labels = 0;
    for (const auto& m : messages)
        labels += std::max<size_t>(m.folders.size(), 1);
    EXPECT_EQ(filed, labels);
    EXPECT_EQ(frame.Outline(),
              (std::vector<std::string>{"..", "  ..", "    x", "abs", "All mail", "Categoryless", "Inbox",
                                        "Sent", "Starred", "Work", "  2024", "  Inbox", "x"}));
}

// Several chosen files: the index of one scan keeps every file's messages; a new scan (first file again)
// drops the old index. A missing file adds nothing; an empty one a hierarchy entry and no folders.
TEST(GmailLabelScanTest, IndexClearedOncePerScan)
{
    velquin::test::TempDir dir;
    std::string a = (dir / "a.mbox").string(), b = (dir / "b.mbox").string(),
                empty = (dir / "e.mbox").string();
    std::ofstream(a, std::ios::binary) << GmailMessage("X-Gmail-Labels: Inbox", "a0");
    std::ofstream(b, std::ios::binary)
        << GmailMessage("X-Gmail-Labels: Inbox", "b0") << GmailMessage("X-Gmail-Labels: Sent", "b1");
    std::ofstream(empty, std::ios::binary);

    ConversionState state;
    velquin::test::RecordingFrame frame(state);
    CMailboxEngine engine(state, frame);
    engine.ScanGmailLabels(a, "", 0);
    engine.ScanGmailLabels((dir / "missing.mbox").string(), "", 1);
    engine.ScanGmailLabels(b, "", 2);
    engine.ScanGmailLabels(empty, "", 3);
    EXPECT_EQ(PositionsOf(state, LabelKey(a, "Inbox")), (std::vector<int>{0}));
    EXPECT_EQ(PositionsOf(state, LabelKey(b, "Inbox")), (std::vector<int>{0}));
    EXPECT_EQ(PositionsOf(state, LabelKey(b, "Sent")), (std::vector<int>{1}));
    EXPECT_EQ(frame.Outline(), (std::vector<std::string>{"Inbox", "Inbox", "Sent"}));
    EXPECT_EQ(state.m_scan.m_arrHierarchy.size(), 3u);
    EXPECT_TRUE(state.m_scan.m_labelIndex.m_mapScannedMailboxes.count(a) &&
                state.m_scan.m_labelIndex.m_mapScannedMailboxes.count(b));

    engine.ScanGmailLabels(b, "", 0);
    EXPECT_TRUE(PositionsOf(state, LabelKey(a, "Inbox")).empty());
    EXPECT_EQ(PositionsOf(state, LabelKey(b, "Sent")), (std::vector<int>{1}));
}

// A file past the scan's 4 MiB window: the labels of a message whose header straddles the window's edge,
// and of one after a message larger than the window, are read as well as those the window holds. A
// message without a body or blank line ends where the next begins and never takes that one's labels.
TEST(GmailLabelScanTest, LabelsOfEveryMessageAcrossWindowsAndNeverTheNextOnes)
{
    const std::string bodiless = velquin::test::kGmailFrom +
                                 "\nX-GM-THRID: 1\nSubject: a message that has neither a body nor an end\n";
    std::string mailbox =
        GmailMessage("X-Gmail-Labels: Inbox", "m0") + bodiless + GmailMessage("X-Gmail-Labels: Work", "m2");
    const size_t window = 4 * 1024 * 1024;
    // m3 fills the file up to 20 bytes before the first window's end, where m4's header begins.
    const std::string head = velquin::test::kGmailFrom + "\nX-Gmail-Labels: Filler\nSubject: m3\n\n";
    const size_t fill = window - 20 - mailbox.size() - head.size();
    mailbox += head + std::string(fill - 1, 'f') + "\n";
    ASSERT_EQ(mailbox.size(), window - 20);
    mailbox += GmailMessage("X-Gmail-Labels: Edge", "m4");
    mailbox +=
        velquin::test::kGmailFrom + "\nX-Gmail-Labels: Big\n\n" + std::string(window + 100, 'b') + "\n";
    mailbox += GmailMessage("X-Gmail-Labels: Last", "m6");
    velquin::test::TempDir dir;
    const std::string path = (dir / "All mail.mbox").string();
    std::ofstream(path, std::ios::binary) << mailbox;

    ConversionState state;
    velquin::test::RecordingFrame frame(state);
    CMailboxEngine engine(state, frame);
    std::set<std::string> labels;
    ASSERT_EQ(engine.ScanGmailLabelsInChunks(path, labels), 1);
    std::vector<std::string> found;
    for (const FileScanDetail& e : state.m_scan.m_labelIndex.m_mapMailboxMessages[path])
        found.push_back(e.strLabel);
    EXPECT_EQ(found, (std::vector<std::string>{"Inbox", "", "Work", "Filler", "Edge", "Big", "Last"}));
    EXPECT_EQ(PositionsOf(state, LabelKey(path, "Work")), (std::vector<int>{2}));
    EXPECT_EQ(state.m_scan.m_labelIndex.m_mapLabelFolderMessages[LabelKey(path, kAllMailFolder)],
              (std::vector<int>{1}));
}
