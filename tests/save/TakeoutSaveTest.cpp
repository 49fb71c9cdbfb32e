// A Google Takeout mailbox saved as files: every message lands in "All mail" and once in the folder of
// each of its labels (mail whose labels make none in "All mail" alone); labels that look like paths stay
// single folders inside the output folder and write their message once.
#include "SaveTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "output/SaveJob.h"
#include "support/MailFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

TEST(TakeoutSave, EveryMessageOnceInEachFolderOfItsLabels)
{
    const struct
    {
        const char* subject;
        const char* labels;
        std::vector<std::string> files;
    } messages[] = {
        {"m0", "Inbox,Important", {"Inbox/m0.eml"}},
        {"m1", "Important,Opened,Category Updates", {}},
        {"m2", "", {}},
        {"m3", "..", {"_/m3.eml"}},
        {"m4", "../../x", {"_/_/x/m4.eml"}},
        {"m5", "/abs", {"abs/m5.eml"}},
        {"m6", "Work/Inbox,Inbox", {"Inbox/m6.eml", "Work/Inbox/m6.eml"}},
        {"m7", "SENT,Sent", {"Sent/m7.eml"}},
    };
    TempDir dir;
    const fs::path mbox = dir / "Takeout" / "Mail" / "All mail Including Spam and Trash.mbox";
    std::string bytes;
    std::set<std::string> expected;
    for (const auto& m : messages)
    {
        bytes += FixtureMessage("a@example.org", m.subject, "Mon, 04 Mar 2024 10:00:00 +0000", "text", "",
                                m.labels);
        expected.insert(m.files.begin(), m.files.end());
        expected.insert("All mail/" + std::string(m.subject) + ".eml"); // "All mail" holds every message
    }
    WriteFixtureFile(mbox, bytes);

    ConversionState state;
    RecordingFrame frame;
    frame.state = &state;
    state.m_strSelectedPath = mbox.string();
    frame.AddScanRootItem();
    state.m_bGoogleTakeout = 1;
    CMailboxEngine(state, frame).ScanGmailLabels(mbox.string(), "", 0);

    frame.tree.SetCheck(state.m_hScanRootItem, CheckState::Checked);
    state.m_nOutputType = kOutputEml;
    state.m_strOutputFolder = (dir / "out").string();
    fs::create_directories(dir / "out");
    ASSERT_TRUE(RunSaveJob(state, frame));

    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), dir / "out").string());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(state.m_saveOutcome.nSaved, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(state.m_saveOutcome.nFailed, 0);
    // The .eml files hold the message alone: no separator line in front of its header.
    EXPECT_TRUE(ReadFileText(dir / "out" / "Inbox" / "m0.eml").starts_with("X-Gmail-Labels: Inbox"));
}

} // namespace
} // namespace velquin::test::save
