// Extracting one message of a mailbox for the savers.
#include "engine/CMailboxEngine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace velquin;

namespace
{

class ExtractMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_mailbox = m_mailboxDir / "box.mbox";
        std::ofstream(m_mailbox, std::ios::binary) << m_text;
    }

    std::string Extract(const std::filesystem::path& mailbox, int64_t start, uint64_t length,
                        std::string& out)
    {
        return CMailboxEngine::ExtractMessage(m_selection, mailbox, start, length, out);
    }

    test::TempDir m_mailboxDir;
    std::filesystem::path m_mailbox;
    const std::string m_text = "From a@b Sat Jan  1 00:00:00 2000\nSubject: one\n\nfirst body, longer\n"
                               "From a@b Sat Jan  1 00:00:00 2000\nSubject: two\n\nsecond\n";
    SourceSelection m_selection;
};

} // namespace

// The extent must lie inside the file; the bytes are read exactly, and a shorter message read after a
// longer one leaves nothing of the longer one behind in the savers' one buffer that every message is read
// into. A message that cannot be read whole is refused with the reason.
TEST_F(ExtractMessageTest, ExtentRulesAndExactBytes)
{
    const int64_t size = static_cast<int64_t>(m_text.size());
    const size_t second = m_text.find("From a@b", 1);
    const struct
    {
        const char* id;
        int64_t start;
        uint64_t length;
        const char* failure; // empty: read
    } cases[] = {
        {"whole first message", 0, second, ""},
        {"second, ending at the end of the file", static_cast<int64_t>(second), size - second, ""},
        {"one byte past the end", static_cast<int64_t>(second), size - second + 1,
         "ends beyond the mailbox, which is"},
        {"length 0", 0, 0, "is no place in a mailbox"},
        {"negative start", -1, 10, "is no place in a mailbox"},
        {"4 GiB", 0, 0x100000000ull, "is no place in a mailbox"},
    };
    std::string buffer = "stale bytes of an earlier message";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const bool ok = !*c.failure;
        const std::string failure = Extract(m_mailbox, c.start, c.length, buffer);
        EXPECT_EQ(failure.empty(), ok) << failure;
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        EXPECT_EQ(buffer, ok ? m_text.substr(c.start, c.length) : std::string());
    }
    EXPECT_EQ(Extract(m_mailboxDir / "missing.mbox", 0, 5, buffer),
              "the mailbox could not be opened: No such file or directory");
    // Something else put at the mailbox's name since the scan is not read: a folder, a pipe (never waited
    // on), a link (never followed below the chosen folder).
    ASSERT_EQ(::mkfifo((m_mailboxDir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(m_mailbox, m_mailboxDir / "link");
    const struct
    {
        std::filesystem::path path;
        const char* failure;
    } others[] = {
        {m_mailboxDir.Path(), "the mailbox could not be opened: it is not a regular file"},
        {m_mailboxDir / "pipe", "the mailbox could not be opened: it is not a regular file"},
        {m_mailboxDir / "link", "the mailbox could not be opened: it is a link"},
    };
    for (const auto& other : others)
    {
        EXPECT_NE(Extract(other.path, 0, 5, buffer).find(other.failure), std::string::npos) << other.path;
        EXPECT_TRUE(buffer.empty());
    }
}
