// Extracting one message of a mailbox into "Temp.eml" for the savers.
#include "MimeTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "platform/TempFolders.h"
#include "state/ConversionState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace velquin;
using velquin::test::mime::RecordingFrame;

namespace
{

class ExtractMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempFolders::Instance().SetBase(m_base.Path());
        m_mailbox = m_mailboxDir / "box.mbox";
        std::ofstream(m_mailbox, std::ios::binary) << m_text;
    }
    void TearDown() override { TempFolders::Instance().SetBase({}); }

    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    test::TempDir m_base, m_mailboxDir;
    std::filesystem::path m_mailbox;
    const std::string m_text = "From a@b Sat Jan  1 00:00:00 2000\nSubject: one\n\nfirst body, longer\n"
                               "From a@b Sat Jan  1 00:00:00 2000\nSubject: two\n\nsecond\n";
    ConversionState m_state;
    RecordingFrame m_frame;
    CMailboxEngine m_engine{m_state, m_frame};
};

} // namespace

// The extent must lie inside the file; the bytes are written exactly, and a shorter message written
// after a longer one leaves nothing of the longer one behind, in the file as in the savers' one buffer
// that every message is read into. A message that cannot be read whole is refused with the reason.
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
        const std::string failure = m_engine.ExtractMessage(m_mailbox, c.start, c.length, buffer);
        EXPECT_EQ(failure.empty(), ok) << failure;
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        EXPECT_EQ(buffer, ok ? m_text.substr(c.start, c.length) : std::string());
        const std::filesystem::path out = m_engine.ExtractMessageToEml(m_mailbox, c.start, c.length);
        EXPECT_EQ(!out.empty(), ok);
        EXPECT_EQ(m_state.m_message.m_strTempEmlPath, out.string());
        if (ok)
        {
            EXPECT_EQ(out.filename(), "Temp.eml");
            EXPECT_EQ(Read(out), m_text.substr(c.start, c.length));
        }
    }
    EXPECT_TRUE(m_engine.ExtractMessageToEml(m_mailboxDir / "missing.mbox", 0, 5).empty());
    EXPECT_EQ(m_engine.ExtractMessage(m_mailboxDir / "missing.mbox", 0, 5, buffer),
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
        EXPECT_NE(m_engine.ExtractMessage(other.path, 0, 5, buffer).find(other.failure), std::string::npos)
            << other.path;
        EXPECT_TRUE(buffer.empty());
    }
}

// When "Temp.eml" cannot be written, the result is empty, never the path of the previous message.
TEST_F(ExtractMessageTest, UnwritableTargetGivesEmptyResult)
{
    const std::filesystem::path first = m_engine.ExtractMessageToEml(m_mailbox, 0, 20);
    ASSERT_FALSE(first.empty());
    std::filesystem::remove(first);
    // A symbolic link planted at the fixed name is refused, not followed.
    std::filesystem::create_symlink(m_mailboxDir / "elsewhere.eml", first);
    EXPECT_TRUE(m_engine.ExtractMessageToEml(m_mailbox, 0, 30).empty());
    EXPECT_TRUE(m_state.m_message.m_strTempEmlPath.empty());
    EXPECT_FALSE(std::filesystem::exists(m_mailboxDir / "elsewhere.eml"));
    std::filesystem::remove(first);
    std::filesystem::create_directory(first);
    EXPECT_TRUE(m_engine.ExtractMessageToEml(m_mailbox, 0, 30).empty());
    EXPECT_TRUE(m_state.m_message.m_strTempEmlPath.empty());
}
