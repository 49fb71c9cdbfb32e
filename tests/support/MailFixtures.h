// Small mailboxes made by the tests that save mail: messages with a text body, optionally an attachment
// and Gmail labels, and a Thunderbird profile and a Claws Mail tree with nested folders, for the saves
// through the window and without it to start from the same input.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace velquin::test
{

inline void WriteFixtureFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A text of at least size bytes whose pieces hold characters of every UTF-8 length, a surrogate pair
// among them, so that writers that encode long texts a piece at a time cut across characters.
inline std::string LongMixedText(size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "Gr\xC3\xBC\xC3\x9F"
                "e \xE2\x82\xAC \xF0\x9D\x84\x9E text " +
                std::to_string(text.size()) + " ";
    return text;
}

// One mbox message; the attachment (when named) is a small text file in base64.
inline std::string FixtureMessage(const std::string& from, const std::string& subject,
                                  const std::string& date, const std::string& body,
                                  const std::string& attachment = "", const std::string& labels = "")
{
    std::string m = "From " + from + " Mon Mar  4 10:00:00 2024\n";
    if (!labels.empty())
        m += "X-Gmail-Labels: " + labels + "\n";
    m += "From: Sender <" + from + ">\nTo: Someone <someone@example.org>\nSubject: " + subject +
         "\nDate: " + date + "\nMessage-ID: <" + std::to_string(std::hash<std::string>()(subject + from)) +
         "@example.org>\nMIME-Version: 1.0\n";
    if (attachment.empty())
        return m + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + body +
               "\n\n";
    return m +
           "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: 8bit\n\n" +
           body + "\n--b1\nContent-Type: text/plain; name=\"" + attachment +
           "\"\nContent-Disposition: attachment; filename=\"" + attachment +
           "\"\nContent-Transfer-Encoding: base64\n\nSGVsbG8gYXR0YWNobWVudA==\n--b1--\n\n";
}

// A Thunderbird profile: Inbox (3 mails, one with an attachment, one in UTF-8) with a subfolder Work (2,
// same subject), Sent (1) and Trash (1).
inline void MakeThunderbirdProfile(const std::filesystem::path& profile)
{
    const std::filesystem::path local = profile / "Mail" / "Local Folders";
    WriteFixtureFile(local / "Inbox",
                     FixtureMessage("anna@example.org", "Quarterly report", "Mon, 04 Mar 2024 10:00:00 +0000",
                                    "Numbers are attached below", "report.txt") +
                         FixtureMessage("bob@example.org", "Grüße aus Köln",
                                        "Tue, 05 Mar 2024 11:30:00 +0100", "Viele Grüße und bis bald") +
                         FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000",
                                        "Pizza at noon today"));
    WriteFixtureFile(local / "Inbox.sbd" / "Work",
                     FixtureMessage("dave@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:00:00 +0000",
                                    "Rollout starts Friday") +
                         FixtureMessage("erin@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:05:00 +0000",
                                        "Second copy differs"));
    WriteFixtureFile(local / "Sent", FixtureMessage("me@example.org", "Re: Lunch?",
                                                    "Wed, 06 Mar 2024 12:10:00 +0000", "Count me in"));
    WriteFixtureFile(local / "Trash", FixtureMessage("spam@example.org", "Old offer",
                                                     "Fri, 01 Mar 2024 08:00:00 +0000", "Gone"));
}

// A Claws Mail folder tree: one message per numbered file (numbered "10" after "2"), inbox (3, one with
// an attachment, one starting with a "Received:" line) with a subfolder work (1), sent (1), and an
// "Attachments" folder the client keeps for itself (not mail).
inline void MakeClawsMailTree(const std::filesystem::path& root)
{
    const auto own = [](const std::string& mbox) { return mbox.substr(mbox.find('\n') + 1); };
    WriteFixtureFile(root / "inbox" / "1", own(FixtureMessage("anna@example.org", "Quarterly report",
                                                              "Mon, 04 Mar 2024 10:00:00 +0000",
                                                              "Numbers are attached below", "report.txt")));
    WriteFixtureFile(root / "inbox" / "2",
                     "Received: from mx.example.org\n" +
                         own(FixtureMessage("bob@example.org", "Grüße aus Köln",
                                            "Tue, 05 Mar 2024 11:30:00 +0100", "Viele Grüße und bis bald")));
    WriteFixtureFile(root / "inbox" / "10",
                     own(FixtureMessage("carol@example.org", "Lunch?", "Wed, 06 Mar 2024 12:00:00 +0000",
                                        "Pizza at noon")));
    WriteFixtureFile(root / "inbox" / "work" / "1",
                     own(FixtureMessage("dave@example.org", "Deploy plan", "Thu, 07 Mar 2024 09:00:00 +0000",
                                        "Rollout starts Friday", "plan.txt")));
    WriteFixtureFile(root / "sent" / "1",
                     own(FixtureMessage("me@example.org", "Re: Lunch?", "Wed, 06 Mar 2024 12:10:00 +0000",
                                        "Count me in")));
    WriteFixtureFile(
        root / "Attachments" / "1",
        own(FixtureMessage("x@example.org", "Not mail", "Wed, 06 Mar 2024 12:10:00 +0000", "skip")));
}

} // namespace velquin::test
