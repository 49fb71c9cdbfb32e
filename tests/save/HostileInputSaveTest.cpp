// Inputs that a save used to bend or lose without a word: each row scans a generated input through the
// program's own worker and sources, saves it through the real writers, and checks what the outcome and
// the log say and what readers that are not ours (Python's email package, olefile) find in the output.
// The sizes here are small; tests/unsanitized runs the same inputs big, with time and memory bounds.
#include "save/HostileInputs.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

// One save of a generated input, with what it said and what independent readers find in its output.
struct HostileSave
{
    HostileSave() { fs::create_directories(out); }

    void Run(int client, int kind)
    {
        ScanAndSave(state, frame, client, in, out, kind);
        outcome = OutcomeText(state);
        for (const std::string& line : frame.log)
            log += line + "\n";
        WriteFile(out / "outcome.txt", outcome);
        WriteFile(out / "log.txt", log);
    }

    // One line per item file of the output: "file=... subject=... attachments=N names=... [members=N]".
    std::vector<std::string> ReadBack(const std::string& kind) const
    {
        const ToolOutput read =
            RunTool("/usr/bin/python3 " +
                    ShellQuote(fs::path(VELQUIN_SOURCE_DIR) / "tests/save/read_saved_items.py") + " " + kind +
                    " " + ShellQuote(out));
        EXPECT_EQ(read.m_nExit, 0) << read.m_strOut;
        std::vector<std::string> lines;
        std::istringstream text(read.m_strOut);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir dir;
    fs::path in = dir / "in", out = dir / "out";
    ConversionState state;
    RecordingFrame frame;
    std::string outcome, log;
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The line of text that holds part; empty when none does.
std::string LineWith(const std::string& text, const std::string& part)
{
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return {};
    const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

const fs::path kInbox = fs::path("Mail") / "Local Folders" / "Inbox";

// The two mails of MakeDeepFolders saved as EML files in the same chain of folders below the output.
void ExpectTopAndBottom(const HostileSave& run, int depth)
{
    EXPECT_NE(run.outcome.find("saved: 2\n"), std::string::npos) << run.outcome;
    std::string deep = "file=a";
    for (int level = 2; level <= depth; ++level)
        deep += "/a";
    const std::vector<std::string> items = run.ReadBack("eml");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].substr(0, items[0].find('\t')), "file=a/Top.eml");
    EXPECT_EQ(items[1].substr(0, items[1].find('\t')), deep + "/Bottom.eml");
}

struct Row
{
    const char* name;
    int client;
    int kind;
    std::function<void(const fs::path& in)> make;
    std::function<void(const HostileSave& run)> check;
};

// Each repair, cut and fallback is named with the item, once, with what it left out; the output holds
// what the outcome says it holds.
TEST(HostileInputSave, EveryRepairIsNamedAndTheOutputHoldsWhatItSays)
{
    const Row rows[] = {
        {"a message with more MIME parts than an import takes", kClientThunderbird, kOutputPst,
         [](const fs::path& in) { WriteFile(in / kInbox, MailWithAttachments(10050)); },
         [](const HostileSave& run)
         {
             EXPECT_NE(run.outcome.find("saved with repairs: 1\n"), std::string::npos) << run.outcome;
             const std::string line = LineWith(run.outcome, "part-limit: ");
             EXPECT_NE(line.find("part-limit: more than 10000 MIME parts; the 52 parts past the limit were "
                                 "left out"),
                       std::string::npos)
                 << line;
             EXPECT_EQ(Count(run.log, "part-limit: "), 1u) << run.log;
             const std::vector<std::string> items = run.ReadBack("pst");
             ASSERT_EQ(items.size(), 1u);
             // Kept and left out together are every attachment the message has.
             EXPECT_NE(items[0].find("attachments=9998\t"), std::string::npos) << items[0];
         }},
        {"an RFC 2231 attachment name that holds a NUL", kClientThunderbird, kOutputMsg,
         [](const fs::path& in) { WriteFile(in / kInbox, MailWithNulInAttachmentName()); },
         [](const HostileSave& run)
         {
             EXPECT_NE(run.outcome.find("saved with repairs: 1\n"), std::string::npos) << run.outcome;
             EXPECT_NE(LineWith(run.outcome, "nul-replaced: ").find("file name"), std::string::npos)
                 << run.outcome;
             const std::vector<std::string> items = run.ReadBack("msg");
             ASSERT_EQ(items.size(), 1u);
             EXPECT_NE(items[0].find("names=a\xEF\xBF\xBD"
                                     "b.txt"),
                       std::string::npos)
                 << items[0];
         }},
        {"a subject in an encoded word declared UTF-8 that is not", kClientThunderbird, kOutputMsg,
         [](const fs::path& in) { WriteFile(in / kInbox, MailWithBrokenUtf8Subject()); },
         [](const HostileSave& run)
         {
             EXPECT_NE(run.outcome.find("saved with repairs: 1\n"), std::string::npos) << run.outcome;
             EXPECT_NE(run.outcome.find("charset-fallback: subject: charset \"UTF-8\""), std::string::npos)
                 << run.outcome;
             const std::vector<std::string> items = run.ReadBack("msg");
             ASSERT_EQ(items.size(), 1u);
             EXPECT_NE(items[0].find("subject=caf\xC3\xA9 menu\t"), std::string::npos) << items[0];
         }},
        {"a message body with many lines like a message start", kClientThunderbird, kOutputEml,
         [](const fs::path& in) { WriteFile(in / kInbox, MailWithFromLikeLines(2000) + PlainMail("After")); },
         [](const HostileSave& run)
         {
             EXPECT_NE(run.outcome.find("saved: 1\nsaved with repairs: 1\n"), std::string::npos)
                 << run.outcome.substr(0, 300);
             const std::string line = LineWith(run.outcome, "from-line-joined");
             EXPECT_NE(line.find("from-line-joined 2000 times, first at bytes "), std::string::npos)
                 << line.substr(0, 300);
             EXPECT_LT(line.size(), 1000u) << line.substr(0, 300);
             EXPECT_EQ(Count(run.log, "from-line-joined"), 1u);
             EXPECT_LT(run.log.size(), 2000u) << run.log.substr(0, 300);
             const std::vector<std::string> items = run.ReadBack("eml");
             ASSERT_EQ(items.size(), 2u);
         }},
        {"a calendar with many lines that are no content lines", kClientGoogleTakeout, kOutputMsg,
         [](const fs::path& in) { WriteFile(in / "Calendar" / "junk.ics", CalendarWithJunkLines(3000)); },
         [](const HostileSave& run)
         {
             EXPECT_EQ(Count(run.log, "NoColon"), 1u) << run.log.substr(0, 500);
             EXPECT_NE(LineWith(run.log, "NoColon").find("NoColon 3000 times, first at bytes "),
                       std::string::npos)
                 << LineWith(run.log, "NoColon");
             EXPECT_LT(run.log.size(), 2000u) << run.log.substr(0, 300);
             const std::vector<std::string> items = run.ReadBack("msg");
             ASSERT_EQ(items.size(), 1u);
             EXPECT_NE(items[0].find("subject=Junk around\t"), std::string::npos) << items[0];
         }},
        {"a Tasks.json with odd values, tasks of one id and elements that are no tasks", kClientGoogleTakeout,
         kOutputMsg,
         [](const fs::path& in)
         { WriteFile(in / "Tasks" / "Tasks.json", TasksJsonWithOddValues(200, 3000)); },
         [](const HostileSave& run)
         {
             // Every task is saved, the four with odd values with their repairs named; the elements that
             // are no tasks are one line.
             EXPECT_NE(run.outcome.find("saved: 207\nsaved with repairs: 4\nnot saved: 3000\n"),
                       std::string::npos)
                 << run.outcome.substr(0, 300);
             const std::string line = LineWith(run.outcome, "NotAnObject");
             EXPECT_NE(line.find("NotAnObject 3000 times, first at bytes "), std::string::npos) << line;
             EXPECT_NE(LineWith(run.outcome, "task \"Huge due\"").find("\"due\" is the number 1e308"),
                       std::string::npos);
             EXPECT_LT(run.log.size(), 4000u) << run.log.substr(0, 300);
             const std::vector<std::string> items = run.ReadBack("msg");
             EXPECT_EQ(items.size(), 211u);
             EXPECT_EQ(std::count_if(items.begin(), items.end(),
                                     [](const std::string& item)
                                     { return item.find("subject=Good Task\t") != std::string::npos; }),
                       1);
         }},
        {"a distribution list of many members", kClientThunderbird, kOutputMsg,
         [](const fs::path& in)
         {
             WriteFile(in / kInbox, PlainMail("Hello"));
             WriteFile(in / "abook.mab", MorkBookWithList(300));
         },
         [](const HostileSave& run)
         {
             EXPECT_NE(run.outcome.find("saved: 302\n"), std::string::npos) << run.outcome.substr(0, 300);
             EXPECT_NE(run.outcome.find("not saved: 0\n"), std::string::npos) << run.outcome.substr(0, 300);
             size_t lists = 0;
             for (const std::string& item : run.ReadBack("msg"))
                 if (item.find("subject=Everyone\t") != std::string::npos)
                 {
                     ++lists;
                     EXPECT_NE(item.find("members=300"), std::string::npos) << item;
                 }
             EXPECT_EQ(lists, 1u);
         }},
        {"Apple Mail folders nested deep", kClientAppleMail, kOutputEml,
         [](const fs::path& in) { MakeDeepFolders(in, 40, true); },
         [](const HostileSave& run) { ExpectTopAndBottom(run, 40); }},
        {"Claws Mail folders nested deep", kClientClawsMail, kOutputEml,
         [](const fs::path& in) { MakeDeepFolders(in, 40, false); },
         [](const HostileSave& run) { ExpectTopAndBottom(run, 40); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        HostileSave run;
        row.make(run.in);
        run.Run(row.client, row.kind);
        EXPECT_FALSE(run.state.m_outcome.m_saveOutcome.bEndedOnError) << run.outcome;
        row.check(run);
    }
}

// Mails of one subject, and mails without one ("unknown"), take the names the first free number gives,
// in mail order; a second save into the same folder goes on after the names the first one took.
TEST(HostileInputSave, CollidingNamesTakeTheFirstFreeNumberInMailOrder)
{
    HostileSave run;
    std::string mbox;
    for (const char* subject : {"Same", "", "Same", "Other", "", "Same"})
        mbox += PlainMail(subject);
    WriteFile(run.in / kInbox, mbox);
    for (int save = 0; save < 2; ++save)
    {
        ConversionState state;
        RecordingFrame frame;
        ScanAndSave(state, frame, kClientThunderbird, run.in, run.out, kOutputEml);
        EXPECT_NE(OutcomeText(state).find("saved: 6\n"), std::string::npos) << OutcomeText(state);
    }
    std::multiset<std::string> names;
    for (const std::string& item : run.ReadBack("eml"))
        names.insert(fs::path(item.substr(5, item.find('\t') - 5)).filename().string());
    const std::multiset<std::string> expected = {
        "Same.eml",    "Same1.eml",    "Same2.eml",    "Same3.eml",    "Same4.eml", "Same5.eml",
        "unknown.eml", "unknown1.eml", "unknown2.eml", "unknown3.eml", "Other.eml", "Other1.eml"};
    EXPECT_EQ(names, expected);
}

constexpr const char* kSizeLimitChild = "VELQUIN_FILE_SIZE_LIMIT_CHILD";

// A PST that outgrows the file-size limit (ulimit -f) ends the save on the write error, named with the
// file, as a full disk does; the process lives on and says so, with nothing left under the PST's name.
TEST(HostileInputSave, APstPastTheFileSizeLimitEndsTheSaveOnItsError)
{
    HostileSave run;
    std::string mbox;
    for (int n = 0; n < 60; ++n)
        mbox += PlainMail("Mail " + std::to_string(n), std::string(20000, 'x') + "\n");
    WriteFile(run.in / kInbox, mbox);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const ToolOutput child =
        RunTool(std::string(kSizeLimitChild) + "=" + ShellQuote(run.dir.Path()) + " " + ShellQuote(self) +
                " --gtest_filter=HostileInputSave.SizeLimitChild 2>&1; echo \"exit=$?\"");
    EXPECT_NE(child.m_strOut.find("exit=0\n"), std::string::npos) << child.m_strOut;
    const std::string outcome = ReadFileText(run.out / "outcome.txt");
    const std::string log = ReadFileText(run.out / "log.txt");
    EXPECT_NE(outcome.find("ended early: "), std::string::npos) << outcome;
    EXPECT_NE(LineWith(outcome, "ended early: ").find((run.out / "Outlook.pst").string()), std::string::npos)
        << outcome;
    EXPECT_NE(LineWith(outcome, "ended early: ").find(std::strerror(EFBIG)), std::string::npos) << outcome;
    EXPECT_NE(log.find("Save ended: "), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(run.out / "Outlook.pst"));
}

// The save of the test above, under a limit of 256 KB on every file it writes, the signal the limit
// raises left as the system sets it: ending the process.
TEST(HostileInputSave, SizeLimitChild)
{
    const char* folder = std::getenv(kSizeLimitChild);
    if (!folder)
        GTEST_SKIP() << "run by APstPastTheFileSizeLimitEndsTheSaveOnItsError";
    const fs::path dir = folder;
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 256 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ConversionState state;
    RecordingFrame frame;
    ScanAndSave(state, frame, kClientThunderbird, dir / "in", dir / "out", kOutputPst);
    std::string log;
    for (const std::string& line : frame.log)
        log += line + "\n";
    WriteFile(dir / "out" / "outcome.txt", OutcomeText(state));
    WriteFile(dir / "out" / "log.txt", log);
}

} // namespace
} // namespace velquin::test::save
