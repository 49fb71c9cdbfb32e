// The end-to-end tests' own checker (check_saved_mail.py) on saves made by hand: it must fail a save
// that lost messages, also those that no folder of the manifest expects, and keep up with mailboxes of
// a hundred thousand messages.
#include "mapi/PropTags.h"
#include "mime/EmlImporter.h"
#include "msg/MsgWriter.h"
#include "support/MailFixtures.h"
#include "support/Python3.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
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

// The text with its one "%s" replaced.
std::string FormatText(const std::string& text, const std::string& value)
{
    const size_t at = text.find("%s");
    return text.substr(0, at) + value + text.substr(at + 2);
}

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

// With seconds, the checker is stopped when it runs longer (exit status 124).
ToolOutput RunChecker(const fs::path& manifest, const fs::path& output, const std::string& kind = "eml",
                      int seconds = 0)
{
    return RunTool((seconds ? "timeout -k 5 " + std::to_string(seconds) + " " : std::string()) +
                   ShellQuote(Python3()) + " " +
                   ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/check_saved_mail.py") + " " +
                   ShellQuote(manifest) + " " + kind + " " + ShellQuote(output) + " 2>&1");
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

// Only a separator line parts two messages: a body line that starts with "From " and is no separator
// (as some mailboxes keep it, unescaped) stays in its message, and a byte order mark in front of the
// first separator hides nothing.
TEST(CheckSavedMail, ABodyLineStartingWithFromPartsNoMessages)
{
    const std::string bond =
        "From: Ann <ann@example.org>\nSubject: Bond\nDate: Mon, 4 Mar 2024 10:00:00 +0000\n\n"
        "My favourite film:\n\nFrom Russia with love\n";
    const std::string time =
        "From: Ann <ann@example.org>\nSubject: Time\nDate: Mon, 4 Mar 2024 11:00:00 +0000\n\n"
        "From time to time\n";
    TempDir dir;
    WriteFixtureFile(dir / "in.mbox", "\xEF\xBB\xBF"
                                      "From -\n" +
                                          bond + "\nFrom MAILER-DAEMON Mon Mar  4 11:00:00 2024\n" + time +
                                          "\n");
    WriteFixtureFile(dir / "manifest.json", "[{\"folder\":\"Inbox\",\"mbox\":\"" +
                                                (dir / "in.mbox").string() + "\",\"label\":\"\"}]");
    WriteFixtureFile(dir / "out" / "Inbox" / "1.eml", bond);
    WriteFixtureFile(dir / "out" / "Inbox" / "2.eml", time);

    const ToolOutput check = RunChecker(dir / "manifest.json", dir / "out");
    EXPECT_EQ(check.m_nExit, 0) << check.m_strOut;
    EXPECT_NE(check.m_strOut.find("saved: 2\n"), std::string::npos) << check.m_strOut;
}

// Two messages of one subject, sender and text, the first without a date (which the save takes from its
// separator line): each is found in its own file, by its Message-ID, whichever file is read first.
TEST(CheckSavedMail, AMessageWithoutADateTakesItsOwnFile)
{
    const auto mail = [](const std::string& id, const std::string& date) {
        return "From: Ann <ann@example.org>\nSubject: Same\n" + date + "Message-ID: <" + id +
               ">\n\nSame text\n";
    };
    const std::string undated = mail("first@example.org", "");
    const std::string dated = mail("second@example.org", "Date: Thu, 7 Nov 2024 08:06:57 +0000\n");
    TempDir dir;
    WriteFixtureFile(dir / "in.mbox", "From ann@example.org Sat Mar 12 19:27:46 2022\n" + undated +
                                          "\nFrom ann@example.org Thu Nov  7 08:06:57 2024\n" + dated + "\n");
    WriteFixtureFile(dir / "manifest.json", "[{\"folder\":\"Inbox\",\"mbox\":\"" +
                                                (dir / "in.mbox").string() + "\",\"label\":\"\"}]");
    // Read in name order: the dated message's file comes first.
    WriteFixtureFile(dir / "out" / "Inbox" / "1.eml", dated);
    WriteFixtureFile(dir / "out" / "Inbox" / "2.eml",
                     mail("first@example.org", "Date: Sat, 12 Mar 2022 19:27:46 +0000\n"));

    const ToolOutput check = RunChecker(dir / "manifest.json", dir / "out");
    EXPECT_EQ(check.m_nExit, 0) << check.m_strOut;
    EXPECT_NE(check.m_strOut.find("saved: 2\n"), std::string::npos) << check.m_strOut;
}

// MSG files are read by their properties: an attachment of no bytes (which msgconvert leaves out), a
// report's parts and the pictures of a multipart/related body count as saved when the properties hold
// them, and a message or an attachment the properties lack is still a loss.
TEST(CheckSavedMail, MsgFilesAreReadByTheirProperties)
{
    const std::string head =
        "From: Ann <ann@example.org>\nSubject: %s\nDate: Mon, 4 Mar 2024 10:00:00 +0000\n"
        "MIME-Version: 1.0\n";
    const auto message = [&](const std::string& subject, const std::string& rest)
    { return "From ann@example.org Mon Mar  4 10:00:00 2024\n" + FormatText(head, subject) + rest + "\n"; };
    const std::string mbox =
        message("Empty file", "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                              "See the empty file.\n--b\nContent-Type: text/plain; name=empty.txt\n"
                              "Content-Disposition: attachment; filename=empty.txt\n\n--b--\n") +
        message("Returned mail",
                "Content-Type: multipart/report; report-type=delivery-status; boundary=r\n\n"
                "--r\nContent-Type: text/plain\n\nThe mail could not be delivered.\n--r\n"
                "Content-Type: message/delivery-status\n\nReporting-MTA: dns; mx.example.org\n\n"
                "Final-Recipient: rfc822; bob@example.org\nAction: failed\n--r--\n") +
        message("Pictures", "Content-Type: multipart/related; boundary=p\n\n--p\nContent-Type: text/html\n\n"
                            "<html><head><title>Page title</title></head><body>Look <img src=cid:a@x></body>"
                            "</html>\n--p\nContent-Type: image/png; name=a.png\nContent-ID: <a@x>\n"
                            "Content-Transfer-Encoding: base64\n\niVBORw0KGgo=\n--p--\n");
    struct Case
    {
        const char* id;
        std::function<void(std::vector<MapiMessage>&)> lose;
        int exit;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"everything saved", [](std::vector<MapiMessage>&) {}, 0, {"saved: 3\n"}},
        {"the attachment of no bytes lost",
         [](std::vector<MapiMessage>& items) { items[0].Attachments().clear(); },
         1,
         {"not found", "\"Empty file\"", "saved: 2\n"}},
        {"a message lost",
         [](std::vector<MapiMessage>& items) { items.pop_back(); },
         1,
         {"missing from every folder", "\"Pictures\"", "lost: 1 of 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        WriteFixtureFile(dir / "in.mbox", mbox);
        WriteFixtureFile(dir / "manifest.json", "[{\"folder\":\"Inbox\",\"mbox\":\"" +
                                                    (dir / "in.mbox").string() + "\",\"label\":\"\"}]");
        std::vector<MapiMessage> items;
        for (size_t at = 0; at < mbox.size();)
        {
            const size_t next = std::min(mbox.find("\nFrom ann@", at + 1), mbox.size());
            items.push_back(EmlImporter().Import(mbox.substr(at, next - at)));
            at = next + (next < mbox.size() ? 1 : 0);
        }
        ASSERT_EQ(items.size(), 3u);
        c.lose(items);
        fs::create_directories(dir / "out" / "Inbox");
        for (size_t i = 0; i < items.size(); ++i)
            WriteMsgFile(items[i], dir / "out" / "Inbox" / (std::to_string(i) + ".msg"));

        const ToolOutput check = RunChecker(dir / "manifest.json", dir / "out", "msg");
        EXPECT_EQ(check.m_nExit, c.exit) << check.m_strOut;
        for (const std::string& text : c.says)
            EXPECT_NE(check.m_strOut.find(text), std::string::npos) << text << " in:\n" << check.m_strOut;
    }
}

// An input that is no regular file is named, not read: a FIFO no one writes to (opening it waited for
// a writer for ever) or a device (read as an empty mailbox, so that nothing was expected of it). The
// checker runs under a time limit, and still checks the message beside it.
TEST(CheckSavedMail, AnInputThatIsNoFileIsNamedNotRead)
{
    struct Case
    {
        const char* id;
        std::function<void(const fs::path&)> make; // the input at that path
        bool asMbox;                               // the manifest names it as a mailbox, else as a file
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO as a mailbox", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true,
         "a FIFO"},
        {"a FIFO among message files", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         false, "a FIFO"},
        {"a link to a device as a mailbox", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         true, "a device"},
    };
    const std::string mail = MailText({"Beside it", ""});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempDir dir;
        c.make(dir / "odd");
        WriteFixtureFile(dir / "good.eml", EmlText(mail));
        const std::string odd = (dir / "odd").string(), good = (dir / "good.eml").string();
        WriteFixtureFile(dir / "manifest.json",
                         c.asMbox
                             ? "[{\"folder\":\"Odd\",\"mbox\":\"" + odd +
                                   "\",\"label\":\"\"},{\"folder\":\"Inbox\",\"files\":[\"" + good + "\"]}]"
                             : "[{\"folder\":\"Inbox\",\"files\":[\"" + odd + "\",\"" + good + "\"]}]");
        WriteFixtureFile(dir / "out" / "Inbox" / "1.eml", EmlText(mail));

        const ToolOutput check = RunChecker(dir / "manifest.json", dir / "out", "eml", 30);
        EXPECT_EQ(check.m_nExit, 1) << check.m_strOut;
        for (const std::string text : {odd + ": not read: " + c.says, std::string("saved: 1\n")})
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
