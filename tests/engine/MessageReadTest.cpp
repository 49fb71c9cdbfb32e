// Reading one message into a grid row: header fields, dates, Gmail label, attachment names and counts.
#include "MimeTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "format/CdoMessage.h"
#include "state/ConversionState.h"
#include "state/MailClientTable.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace velquin;
using velquin::test::ReadFileText;
using velquin::test::mime::MimeFixture;
using velquin::test::mime::RecordingFrame;

namespace
{

struct ReadCase
{
    const char* fixture;
    const char* from;
    const char* to;
    const char* subject;
    const char* names; // the row's attachment-names text
    int count;         // attachments in the message, named or not
    int hasAttachment;
};

} // namespace

// Each fixture read through a file gives the row's header texts and attachment summary.
TEST(ReadMessage, FillsTheRowFromTheMessage)
{
    const ReadCase cases[] = {
        {"rfc2231-names.eml", "Renée Dupont <renee@example.org>", "Bob <bob@example.org>, carol@example.org",
         "Résumé and notes", "Résumé final.pdf/Notizen für März.txt/", 2, 1},
        {"duplicate-names.eml", "a@example.org", "b@example.org", "Two reports", "report.txt/report.txt/", 2,
         1},
        {"unsafe-names.eml", "a@example.org", "b@example.org", "Unsafe names", "escape.txt/win.txt/", 3, 1},
        // An unnamed attached message counts but adds no name; its own attachment is not the outer one's.
        {"embedded-unnamed.eml", "Eve <eve@example.org>", "b@example.org", "Forwarded with a picture",
         "pic.png/", 2, 1},
        {"html-only.eml", "a@example.org", "b@example.org", "HTML only", "", 0, 0},
        {"no-date.eml", "a@example.org", "b@example.org", "No date at all", "", 0, 0},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        ConversionState state;
        RecordingFrame frame;
        CMailboxEngine engine(state, frame);
        engine.m_nCurrentStart = 100;
        engine.m_nCurrentLength = 2000;
        engine.ReadMessage(MimeFixture(c.fixture), 7);
        ASSERT_EQ(frame.rows.size(), 1u);
        const MailItemDetail& row = *frame.rows[0];
        EXPECT_EQ(frame.indexes[0], 7);
        EXPECT_EQ(row.strFrom, c.from);
        EXPECT_EQ(row.strTo, c.to);
        EXPECT_EQ(row.strSubject, c.subject);
        EXPECT_EQ(row.strAttachmentNames, c.names);
        EXPECT_EQ(row.nAttachmentCount, std::string(c.names).empty() ? 0 : c.count);
        EXPECT_EQ(row.nHasAttachment, c.hasAttachment);
        EXPECT_EQ(row.nStartOffset, 100);
        EXPECT_EQ(row.nLength, 2000);
        EXPECT_EQ(state.m_message.m_strCurrentFrom, c.from);
        EXPECT_EQ(state.m_job.m_strProgressItem, c.subject);
        EXPECT_EQ(state.m_message.m_bCurrentHasAttachment, c.hasAttachment);
        // A mail that carries no date has none to show (DateIsTheOneTheSavedItemCarries).
        EXPECT_EQ(row.strDate.empty(), std::string(c.fixture) == "no-date.eml");
    }
}

// The memory overload gives the same row as the file, with the extent it was handed.
TEST(ReadMessage, FromMemoryMatchesTheFile)
{
    ConversionState state;
    RecordingFrame frame;
    CMailboxEngine engine(state, frame);
    engine.m_nCurrentStart = 5;
    engine.m_nCurrentLength = 6;
    engine.ReadMessage(MimeFixture("rfc2231-names.eml"), 1);
    engine.ReadMessage(ReadFileText(MimeFixture("rfc2231-names.eml")), 1234567890123LL, 4321, 2);
    ASSERT_EQ(frame.rows.size(), 2u);
    const MailItemDetail& a = *frame.rows[0];
    const MailItemDetail& b = *frame.rows[1];
    EXPECT_EQ(a.strSubject, b.strSubject);
    EXPECT_EQ(a.strAttachmentNames, b.strAttachmentNames);
    EXPECT_EQ(a.strCc, b.strCc);
    EXPECT_EQ(a.dtDate, b.dtDate);
    EXPECT_EQ(b.nStartOffset, 1234567890123LL);
    EXPECT_EQ(b.nLength, 4321);
}

// Fields a message leaves empty are emptied, never carried over from the message read before.
TEST(ReadMessage, EmptyFieldsDoNotKeepThePreviousMessagesValues)
{
    ConversionState state;
    RecordingFrame frame;
    CMailboxEngine engine(state, frame);
    engine.ReadMessage(MimeFixture("rfc2231-names.eml"), 0);
    ASSERT_EQ(state.m_message.m_strCurrentCc, "Dan <dan@example.org>");
    ASSERT_EQ(state.m_message.m_bCurrentHasAttachment, 1);
    engine.ReadMessage(MimeFixture("no-date.eml"), 1);
    ASSERT_EQ(frame.rows.size(), 2u);
    EXPECT_EQ(state.m_message.m_strCurrentCc, "");
    EXPECT_EQ(state.m_message.m_strCurrentBcc, "");
    EXPECT_EQ(state.m_message.m_bCurrentHasAttachment, 0);
    EXPECT_TRUE(state.m_message.m_arrAttachmentNames.empty());
    EXPECT_EQ(frame.rows[1]->strCc, "");
}

// The row's date is the date the saved item carries, on the mailbox road and on the road of messages
// that are files of their own alike: the sent date, else the newest Received time stamp (which the save
// writes as the received time and shows in its place), else none: an empty cell, never the time of
// reading (mailboxes) or 30 December 1899 (own files), which no saved item carries.
TEST(ReadMessage, DateIsTheOneTheSavedItemCarries)
{
    const struct
    {
        const char* fixture;
        int64_t utc; // 0: no date
    } cases[] = {
        {"rfc2231-names.eml", 1678786200}, // Tue, 14 Mar 2023 09:30:00 +0000
        {"received-only.eml", 1680525296}, // Mon, 3 Apr 2023 12:34:56 +0000 (the first Received)
        {"no-date.eml", 0},
    };
    for (const auto& c : cases)
        for (const bool ownFile : {false, true})
        {
            SCOPED_TRACE(std::string(c.fixture) + (ownFile ? " as a file of its own" : " in a mailbox"));
            ConversionState state;
            RecordingFrame frame;
            CMailboxEngine engine(state, frame);
            if (ownFile)
                engine.ReadMessageFile(MimeFixture(c.fixture), 0);
            else
                engine.ReadMessage(MimeFixture(c.fixture), 0);
            ASSERT_EQ(frame.rows.size(), 1u);
            const OleDate& date = frame.rows[0]->dtDate;
            if (c.utc)
                EXPECT_EQ(date.ToTimeT(), c.utc);
            else
                EXPECT_FALSE(date.IsValid());
            EXPECT_EQ(state.m_message.m_dtCurrentDate, date);
            EXPECT_EQ(frame.rows[0]->strDate.empty(), !c.utc);
        }
}

// Messages as a mailbox holds them: the separator line's date stands in for a missing or unreadable Date
// (never for a readable one), zone names count in any case, and a byte order mark before the separator
// hides no header. The message object gives the same sent date as the row.
TEST(ReadMessage, SeparatorLineDateAndZoneNamesInAnyCase)
{
    const struct
    {
        const char* id;
        std::string bytes;
        int64_t utc;
        const char* subject;
    } cases[] = {
        {"no_date", "From a@example.org Wed Jul  2 10:52:37 2003\nSubject: s\n\nx\n", 1057143157, "s"},
        {"unreadable_date", "From - Wed Jul  2 10:52:37 2003\nDate: someday\nSubject: s\n\nx\n", 1057143157,
         "s"},
        {"date_wins",
         "From - Wed Jul  2 10:52:37 2003\nDate: Tue, 1 Jul 2003 10:52:37 +0000\nSubject: s\n\nx\n",
         1057056757, "s"},
        {"lower_case_zone", "Date: Tue, 1 Jul 2003 10:52:37 cst\nSubject: s\n\nx\n", 1057078357, "s"},
        {"byte_order_mark",
         "\xEF\xBB\xBF"
         "From - Wed Jul  2 10:52:37 2003\r\nSubject: bom\r\n\r\nx\r\n",
         1057143157, "bom"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ConversionState state;
        RecordingFrame frame;
        CMailboxEngine engine(state, frame);
        engine.ReadMessage(c.bytes, 0, static_cast<int64_t>(c.bytes.size()), 0);
        ASSERT_EQ(frame.rows.size(), 1u);
        EXPECT_EQ(frame.rows[0]->dtDate.ToTimeT(), c.utc);
        EXPECT_EQ(frame.rows[0]->strSubject, c.subject);
        CdoMessage message;
        ASSERT_TRUE(message.LoadFromMemory(c.bytes));
        EXPECT_EQ(message.SentOn().ToTimeT(), c.utc);
        EXPECT_EQ(message.Subject(), c.subject);
    }
}

// The Gmail label is the first label of the header line, only for Takeout, never a body line.
TEST(ReadMessage, GmailLabelComesFromTheHeaderOnly)
{
    const struct
    {
        const char* fixture;
        int takeout;
        const char* label;
    } cases[] = {
        {"gmail-label.eml", 1, "Inbox"},
        {"gmail-label.eml", 0, ""},
        {"gmail-label-body-only.eml", 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        ConversionState state;
        state.m_selection.m_nChosenClient = c.takeout ? kClientGoogleTakeout : -1;
        RecordingFrame frame;
        CMailboxEngine engine(state, frame);
        engine.ReadMessage(MimeFixture(c.fixture), 0);
        ASSERT_EQ(frame.rows.size(), 1u);
        EXPECT_EQ(frame.rows[0]->strLabel, c.label);
    }
}

// A subject of 255 characters stays whole; from 256 on it is cut to 250 (characters, not bytes).
TEST(ReadMessage, LongSubjectsAreCutAt256Characters)
{
    const struct
    {
        int length;
        int kept;
    } cases[] = {{255, 255}, {256, 250}, {1000, 250}};
    for (const auto& c : cases)
    {
        std::string subject;
        for (int i = 0; i < c.length; ++i)
            subject += "é";
        // Raw UTF-8 in the header, as many clients write it.
        const std::string message = "From: a@example.org\nSubject: " + subject + "\n\nBody\n";
        ConversionState state;
        RecordingFrame frame;
        CMailboxEngine engine(state, frame);
        engine.ReadMessage(message, 0, static_cast<int64_t>(message.size()), 0);
        ASSERT_EQ(frame.rows.size(), 1u);
        EXPECT_EQ(frame.rows[0]->strSubject.size(), 2u * c.kept) << c.length;
    }
}

// A file that cannot be read gives no row.
TEST(ReadMessage, UnreadableFileGivesNoRow)
{
    ConversionState state;
    RecordingFrame frame;
    CMailboxEngine engine(state, frame);
    engine.ReadMessage(MimeFixture("does-not-exist.eml"), 0);
    EXPECT_TRUE(frame.rows.empty());
}

// A message that is a file of its own keeps its path and no extent; unnamed attachments add an empty
// entry, and a message without a date shows none.
TEST(ReadMessageFile, KeepsThePathAndEveryAttachmentEntry)
{
    ConversionState state;
    RecordingFrame frame;
    CMailboxEngine engine(state, frame);
    engine.m_nCurrentStart = 99;
    engine.ReadMessageFile(MimeFixture("embedded-unnamed.eml"), 3);
    engine.ReadMessageFile(MimeFixture("no-date.eml"), 4);
    ASSERT_EQ(frame.rows.size(), 2u);
    EXPECT_EQ(frame.rows[0]->strSourceFile, MimeFixture("embedded-unnamed.eml").string());
    EXPECT_EQ(frame.rows[0]->nStartOffset, 0);
    EXPECT_EQ(frame.rows[0]->strAttachmentNames, "/pic.png/");
    EXPECT_EQ(frame.rows[0]->nAttachmentCount, 2);
    EXPECT_FALSE(frame.rows[1]->dtDate.IsValid());
}
