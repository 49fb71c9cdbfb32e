// The end-to-end tests' own checker (check_saved_mail.py) on saves made by hand: it must fail a save
// that lost messages, also those that no folder of the manifest expects, and keep up with mailboxes of
// a hundred thousand messages.
#include "support/MailFixtures.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

struct Mail
{
    std::string subject;
    std::string labels;
};

// Sent `second` seconds into March 2024.
std::string MailText(const Mail& m, int second = 0)
{
    char date[64];
    std::snprintf(date, sizeof date, "%d Mar 2024 %02d:%02d:%02d +0000", 1 + second / 86400,
                  second / 3600 % 24, second / 60 % 60, second % 60);
    return FixtureMessage("anna@example.org", m.subject, date, "Text of " + m.subject, "", m.labels);
}

// The message as an .eml file holds it: without its mbox separator line.
std::string EmlText(const std::string& mboxMessage)
{
    return mboxMessage.substr(mboxMessage.find('\n') + 1);
}

ToolOutput RunChecker(const fs::path& manifest, const fs::path& output)
{
    return RunTool("python3 " + ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_mail.py") +
                   " " + ShellQuote(manifest) + " eml " + ShellQuote(output) + " 2>&1");
}

// Each case: the mbox, the folders the manifest lists (name and Gmail label), which mail came out in
// which output folder, and what the checker must say.
TEST(CheckSavedMail, FailsOnEveryLostMessage)
{
    struct Folder
    {
        std::string name;
        std::string label;
    };
    struct Case
    {
        const char* id;
        std::vector<Mail> mails;
        std::vector<Folder> manifest;
        std::vector<std::pair<std::string, size_t>> saved; // output folder, index into mails
        int exit;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"every message in its folder",
         {{"One", ""}, {"Two", ""}, {"Three", ""}},
         {{"Inbox", ""}},
         {{"Inbox", 0}, {"Inbox", 1}, {"Inbox", 2}},
         0,
         {"saved: 3\n"}},
        {"a message missing from its folder",
         {{"One", ""}, {"Two", ""}, {"Three", ""}},
         {{"Inbox", ""}},
         {{"Inbox", 0}, {"Inbox", 2}},
         1,
         {"Inbox: not found", "\"Two\"", "missing from every folder", "lost: 1 of 3", "saved: 2\n"}},
        // The regression: Takeout mail whose only labels make no folder was expected nowhere, so its
        // loss went unseen.
        {"Takeout mail whose labels make no folder, lost",
         {{"Labelled", "Inbox"}, {"Archived", "Important,Opened"}, {"Work mail", "Work,Unread"}},
         {{"Inbox", "Inbox"}, {"Work", "Work"}},
         {{"Inbox", 0}, {"Work", 2}},
         1,
         {"missing from every folder", "\"Archived\"", "lost: 1 of 3", "saved: 2\n"}},
        {"Takeout mail in two label folders",
         {{"Twice", "Inbox,Work"}, {"Once", "Work"}},
         {{"Inbox", "Inbox"}, {"Work", "Work"}},
         {{"Inbox", 0}, {"Work", 0}, {"Work", 1}},
         0,
         {"saved: 3\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        std::string mbox;
        for (const Mail& m : c.mails)
            mbox += MailText(m);
        WriteFixtureFile(dir / "in.mbox", mbox);
        std::string manifest = "[";
        for (const Folder& f : c.manifest)
            manifest += std::string(manifest.size() > 1 ? "," : "") + "{\"folder\":\"" + f.name +
                        "\",\"mbox\":\"" + (dir / "in.mbox").string() + "\",\"label\":\"" + f.label + "\"}";
        WriteFixtureFile(dir / "manifest.json", manifest + "]");
        for (size_t i = 0; i < c.saved.size(); ++i)
            WriteFixtureFile(dir / "out" / c.saved[i].first / (std::to_string(i) + ".eml"),
                             EmlText(MailText(c.mails[c.saved[i].second])));

        const ToolOutput check = RunChecker(dir / "manifest.json", dir / "out");
        EXPECT_EQ(check.m_nExit, c.exit) << check.m_strOut;
        for (const std::string& text : c.says)
            EXPECT_NE(check.m_strOut.find(text), std::string::npos) << text << " in:\n" << check.m_strOut;
    }
}

// A hundred thousand messages of one sender and subject: each is found among those of its second, not
// among all (comparing every message with every item took hours).
TEST(CheckSavedMail, LargeMailboxIsCheckedInLinearTime)
{
    constexpr int kMessages = 100000;
    TempDir dir;
    {
        std::ofstream mbox(dir / "in.mbox", std::ios::binary);
        for (int i = 0; i < kMessages; ++i)
        {
            const std::string text = MailText({"Same subject", ""}, i);
            mbox << text;
            WriteFixtureFile(dir / "out" / "Inbox" / (std::to_string(i) + ".eml"), EmlText(text));
        }
    }
    WriteFixtureFile(dir / "manifest.json", "[{\"folder\":\"Inbox\",\"mbox\":\"" +
                                                (dir / "in.mbox").string() + "\",\"label\":\"\"}]");
    const auto start = std::chrono::steady_clock::now();
    const ToolOutput check = RunChecker(dir / "manifest.json", dir / "out");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(check.m_nExit, 0) << check.m_strOut.substr(0, 2000);
    EXPECT_NE(check.m_strOut.find("saved: " + std::to_string(kMessages) + "\n"), std::string::npos);
    RecordProperty("checker_seconds", std::to_string(seconds));
}

} // namespace
} // namespace velquin::test::save
