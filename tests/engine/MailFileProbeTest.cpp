// The one test of what a file of the input is, shared by every scan, the file check and the save: its first
// line decides, whatever the file's size; a file that is no regular file, or a link below the chosen
// folder, is never read.
#include "engine/MailFileProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace velquin::test
{

TEST(MailFileProbe, FirstLineDecidesWhatAFileIs)
{
    using K = MailFileKind;
    const struct
    {
        const char* id;
        std::string head;
        MailFileKind kind;
        size_t start; // of a Message
    } cases[] = {
        {"a short note is a message", "From: foo\nSubject: tiny\n\nHello\n", K::Message, 0},
        {"date first", "Date: Mon, 1 Jan 2024", K::Message, 0},
        {"received", "Received: from mx", K::Message, 0},
        {"a header field of its own", "X-Original-To: bob@example.org", K::Message, 0},
        {"the queue's marker lines", "AF:\nNF:0\nPS:10", K::Message, 0},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "Date: Mon",
         K::Message, 3},
        {"blank lines first", "\n\r\nDate: Mon", K::Message, 3},
        {"a From_-like line a tool put first", "\xEF\xBB\xBF\nFrom a@b Mon\r\nReceived: x", K::Message, 18},
        {"classic From_ line", "From a@example.org Mon Jan  1 00:00:00 2024\nDate: Mon", K::Mailbox, 0},
        {"Mozilla marker", "From - Mon Jan  1 00:00:00 2024\nX-Mozilla-Status: 0001\n", K::Mailbox, 0},
        {"Mac marker", "From ???@??? Mon Jan 01 00:00:00 2024\nFrom: a@b\n", K::Mailbox, 0},
        {"Gmail export: an address, no date", "From 1844347792267117879@xxx\nX-GM-THRID: 1\n", K::Mailbox, 0},
        {"byte order mark before a From_ line",
         "\xEF\xBB\xBF"
         "From - Mon\n",
         K::Mailbox, 0},
        {"nothing", "", K::Empty, 0},
        {"each position matches some start: still no header", "XeliN some text", K::NoMail, 0},
        {"a colon late in a sentence", "Hello world: not a header", K::NoMail, 0},
        {"an empty name", ": empty name", K::NoMail, 0},
        {"a From_-like line and no header", "From someone Mon Jan  1", K::NoMail, 0},
        {"binary", "\x89PNG\r\n", K::NoMail, 0},
        {"only blank lines", "\n\n", K::NoMail, 0},
    };
    for (const auto& c : cases)
    {
        size_t start = 99;
        EXPECT_EQ(ClassifyMailStart(c.head, &start), c.kind) << c.id;
        if (c.kind == K::Message)
            EXPECT_EQ(start, c.start) << c.id;
    }
}

// A file is probed where it lies: a pipe is not waited on, a link below the chosen folder not followed
// (the user's own chosen file is taken as it is), a file that cannot be read says why.
TEST(MailFileProbe, OpensOnlyRegularFilesWhereTheyLie)
{
    TempDir dir;
    std::ofstream(dir / "note", std::ios::binary) << "From: foo\nSubject: s\n\nHi\n";
    std::filesystem::create_symlink(dir / "note", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::ofstream(dir / "empty", std::ios::binary);

    EXPECT_EQ(ProbeMailFile((dir / "note").string()).kind, MailFileKind::Message);
    EXPECT_EQ(ProbeMailFile((dir / "note").string()).state.nSize, 25);
    EXPECT_EQ(ProbeMailFile((dir / "empty").string()).kind, MailFileKind::Empty);
    const MailFileProbe link = ProbeMailFile((dir / "link").string());
    EXPECT_EQ(link.kind, MailFileKind::Unreadable);
    EXPECT_NE(link.Why().find("it is a link"), std::string::npos) << link.Why();
    EXPECT_EQ(ProbeMailFile((dir / "link").string(), true).kind, MailFileKind::Message);
    const MailFileProbe pipe = ProbeMailFile((dir / "pipe").string());
    EXPECT_EQ(pipe.kind, MailFileKind::Unreadable);
    EXPECT_NE(pipe.Why().find("not a regular file"), std::string::npos) << pipe.Why();
    const MailFileProbe missing = ProbeMailFile((dir / "missing").string());
    EXPECT_NE(missing.Why().find("No such file"), std::string::npos) << missing.Why();
}

} // namespace velquin::test
