// The small decisions of the profile reader: what counts as a mailbox file, the order of tree items for
// saving, dates of date-time texts.
#include "profile/CProfileReader.h"
#include "state/MailClientTable.h"
#include "tests/profile/ProfileTestFrame.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velquin;

namespace
{

// Writes in binary mode so no newline is translated, and truncates on each call so one path can be
// reused per case; the temporary stream closes, and so flushes, before the next statement reads
// the file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Pad(std::string head, size_t size)
{
    // Fills with 'x' up to size (and would cut a longer head): from plus message is 34 + 15 = 49
    // bytes, so Pad(..., 81) appends 32 x's.
    head.resize(size, 'x');
    return head;
}

} // namespace

// A mailbox is a regular file beginning with a From_ line (after a UTF-8 byte order mark, if any), of any
// size, for the five profile families only, and never while a stop is requested.
TEST(IsMboxFile, AnswersByFirstLineClientAndStop)
{
    const std::string from = "From a@b Mon Mar  4 10:00:00 2024\n";
    const std::string message = "Subject: s\n\nHi\n";
    struct Case
    {
        const char* id;
        std::string bytes;
        int client;
        bool stop;
        int expected;
    };
    // expected is the int IsMboxFile returns, 1 for yes and 0 for no, and it is also the value the
    // state must record.
    const Case cases[] = {
        {"81 bytes", Pad(from + message, 81), kClientThunderbird, false, 1},
        {"a short mailbox", from + message, kClientThunderbird, false, 1},
        {"Mozilla marker", "From - \n" + message, kClientThunderbird, false, 1},
        {"Gmail's address without a date", "From 1844347792267117879@xxx\n" + message, kClientThunderbird,
         false, 1},
        {"letter case", Pad("from a@b Mon Mar  4 10:00:00 2024\n", 200), kClientThunderbird, false, 0},
        {"tab after From", Pad("From\ta@b Mon Mar  4 10:00:00 2024\n", 200), kClientThunderbird, false, 0},
        {"prose", Pad("From here on the notes are mine.\n", 200), kClientThunderbird, false, 0},
        {"one message without a From_ line", message, kClientThunderbird, false, 0},
        {"byte order mark", "\xEF\xBB\xBF" + from + message, kClientThunderbird, false, 1},
        {"byte order mark, no mailbox",
         Pad("\xEF\xBB\xBF"
             "Hello",
             200),
         kClientThunderbird, false, 0},
        {"Spicebird", from + message, kClientSpicebird, false, 1},
        {"SeaMonkey", from + message, kClientSeaMonkey, false, 1},
        {"Netscape", from + message, kClientNetscape, false, 1},
        {"Evolution", from + message, kClientEvolution, false, 1},
        {"other client", from + message, kClientClawsMail, false, 0},
        {"stopped", from + message, kClientThunderbird, true, 0},
        {"stopped, no mailbox", Pad("Hello", 200), kClientThunderbird, true, 0},
    };
    // One folder serves every case: each case overwrites the same "box" file.
    velquin::test::TempDir dir;
    for (const auto& c : cases)
    {
        WriteFile(dir / "box", c.bytes);
        // A fresh state per case, so one case's stop flag or recorded answer cannot carry into the
        // next.
        ConversionState state;
        state.m_selection.m_nChosenClient = c.client;
        state.m_job.m_bStopProcess = c.stop;
        EXPECT_EQ(IsMboxFile(state, (dir / "box").string()), c.expected) << c.id;
        // The answer is stored in the state as well as returned.
        EXPECT_EQ(state.m_selection.m_nValidMailbox, c.expected) << c.id;
        // The file size is recorded in every case, even when the answer is no or a stop is
        // requested.
        EXPECT_EQ(state.m_outcome.m_nLogFileSize, static_cast<int64_t>(c.bytes.size())) << c.id;
    }
}

// Things that are not regular files answer no at once: a missing file, a folder, a FIFO (which must
// not block the walk).
TEST(IsMboxFile, NonFilesAnswerNoWithoutBlocking)
{
    velquin::test::TempDir dir;
    // A FIFO with no writer would block any open for reading, so this test would hang if the check
    // opened it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ConversionState state;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    // An empty name makes the path the folder itself, which covers the folder case.
    for (const char* name : {"missing", "", "fifo"})
        EXPECT_EQ(IsMboxFile(state, (dir / name).string()), 0) << name;
}

TEST(ProfileHelpers, NumberWithOneDot)
{
    // Digits may be missing on either side of the dot, as "1." and ".5" show, but any second dot
    // or any non-digit rejects the text.
    const std::pair<const char*, bool> cases[] = {{"12.5", true},    {"1.", true},   {".5", true},
                                                  {"12.5.1", false}, {"a.b", false}, {"125", false},
                                                  {"", false},       {"1.x", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsNumberWithOneDot(name), expected) << name;
}

TEST(ProfileHelpers, DateOfDateTimeText)
{
    // Each tuple holds the text, whether it should parse, then the expected year, month and day;
    // both "-"/":" and compact forms with a 'T' parse, while a space separator does not.
    const std::tuple<const char*, bool, int, int, int> cases[] = {
        {"2024-03-01T10:20:30", true, 2024, 3, 1},
        {"20240301T102030Z", true, 2024, 3, 1},
        {"2024-03-01 10:20:30", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"T10:00", false, 0, 0, 0},
        {"2024-13-01T00:00", false, 0, 0, 0},
        {"2024-0a-01T00:00", false, 0, 0, 0},
    };
    for (const auto& [text, valid, year, month, day] : cases)
    {
        const OleDate date = SplitDateTimeText(text);
        EXPECT_EQ(date.IsValid(), valid) << text;
        if (!valid)
        {
            // An invalid result carries zero days rather than any leftover value.
            EXPECT_EQ(date.Days(), 0.0) << text;
            continue;
        }
        std::tm tm{};
        ASSERT_TRUE(date.GetLocal(tm));
        EXPECT_EQ(tm.tm_year + 1900, year) << text;
        EXPECT_EQ(tm.tm_mon + 1, month) << text;
        EXPECT_EQ(tm.tm_mday, day) << text;
        // The three fields are never negative, so a zero sum means the time part was dropped and
        // only the date kept.
        EXPECT_EQ(tm.tm_hour + tm.tm_min + tm.tm_sec, 0) << text;
    }
}
