// A mail too big for the memory a save may have fails alone: the mails before and after it are saved and
// the outcome names it. The save runs in a child process of this test program under an address-space
// limit (RLIMIT_AS). AddressSanitizer reserves terabytes of address space and ends the process when an
// allocation fails instead of throwing, so this test lives in tests/unsanitized, which scripts/test builds
// and runs without sanitizers.
#include "save/SaveTestFrame.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/RunTool.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* kChildFolder = "VELQUIN_MEMORY_LIMIT_CHILD";
constexpr size_t kBigMailBytes = size_t(160) << 20;
// Room above the child's address space at the start: enough for the big mail's bytes and the small mails,
// not for the big mail's attachment decoded beside its bytes.
constexpr size_t kHeadroomBytes = size_t(224) << 20;

// ThreadSanitizer likewise reserves its shadow memory up front and ends the process when an allocation
// fails under the limit.
constexpr bool kSanitized = kAddressSanitizer || kThreadSanitizer;

std::string Mail(const std::string& subject, size_t attachmentBytes)
{
    std::string m =
        "From ann@example.org Tue Jan  7 10:11:12 2020\nFrom: ann@example.org\nSubject: " + subject +
        "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
        "Content-Type: text/plain\n\nText of " +
        subject +
        "\n--b\nContent-Type: application/octet-stream; name=\"a.bin\"\n"
        "Content-Transfer-Encoding: base64\n\n";
    std::string line(76, 'Q');
    line += '\n';
    for (size_t n = 0; n < attachmentBytes; n += line.size())
        m += line;
    return m + "--b--\n\n";
}

// The address space this process has mapped now.
size_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return size_t(std::stoull(line.substr(7))) << 10;
    return 0;
}

} // namespace

TEST(SaveMemoryLimit, BigMailFailsAloneAndItsNeighboursAreSaved)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer ends the process on a failed allocation";
    TempDir dir;
    WriteFile(dir.Path() / "Inbox",
              Mail("First small", 1000) + Mail("Big one", kBigMailBytes) + Mail("Last small", 1000));
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const ToolOutput child = RunTool(std::string(kChildFolder) + "=" + ShellQuote(dir.Path()) + " " +
                                     ShellQuote(self) + " --gtest_filter=SaveMemoryLimit.Child 2>&1");
    ASSERT_EQ(child.m_nExit, 0) << child.m_strOut;
    std::ifstream in(dir.Path() / "outcome.txt");
    std::string saved, failed, line;
    std::getline(in, saved);
    std::getline(in, failed);
    std::getline(in, line);
    EXPECT_EQ(saved, "2");
    EXPECT_EQ(failed, "1");
    // The first mail is 300-odd bytes long: the failure names the big one by its offset.
    EXPECT_NE(line.find("not enough memory"), std::string::npos) << line;
    EXPECT_EQ(line.find(" at offset 0 "), std::string::npos) << line;

    fs::create_directories(dir.Path() / "read");
    const ToolOutput read = RunTool("readpst -q -e -o " + ShellQuote(dir.Path() / "read") + " " +
                                    ShellQuote(dir.Path() / "out/Outlook.pst") + " && grep -rh '^Subject:' " +
                                    ShellQuote(dir.Path() / "read") + " | sort");
    EXPECT_EQ(read.m_strOut, "Subject: First small\nSubject: Last small\n");
}

// The save under the limit, run by the test above in a process of its own.
TEST(SaveMemoryLimit, Child)
{
    const char* folder = std::getenv(kChildFolder);
    if (!folder)
        GTEST_SKIP() << "run by BigMailFailsAloneAndItsNeighboursAreSaved";
    const fs::path dir = folder;
    const rlim_t limit = MappedBytes() + kHeadroomBytes;
    const rlimit cap{limit, limit};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);

    ConversionState state;
    RecordingFrame frame;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    state.m_output.m_nOutputType = kOutputPst;
    state.m_output.m_bNewPst = 1;
    state.m_output.m_strOutputFolder = (dir / "out").string();
    fs::create_directories(dir / "out");
    const TreeItem root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    RunClientSaveJob(state, frame);
    std::ofstream out(dir / "outcome.txt");
    out << state.m_outcome.m_saveOutcome.nSaved << "\n" << state.m_outcome.m_saveOutcome.nFailed << "\n";
    for (const std::string& failure : state.m_outcome.m_saveOutcome.Lines(ItemFate::Failed))
        out << failure << "\n";
}

} // namespace velquin::test::save
