// Hostile inputs cost time and memory in proportion to their size. Each row generates its input, scans it
// through the program's own worker and saves it through the real writers, then checks the time or the
// peak memory it took against a bound that the quadratic (or all-at-once) way breaks many times over, and
// what the outcome says. A sanitizer multiplies both, so these rows live here (tests/unsanitized); the
// sanitized suite runs the same inputs small (tests/save/HostileInputSaveTest.cpp).
#include "save/HostileInputs.h"
#include "support/AddressBookFixtures.h"
#include "support/PeakResident.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <thread>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TimedRow
{
    const char* name;
    int client;
    int kind;
    std::function<void(const fs::path& in)> make;
    int64_t written; // items the save writes
    double seconds;  // at most, scan and save together
};

std::function<void(const fs::path& in)> MailsOfOneSubject(const std::string& subject)
{
    return [subject](const fs::path& in)
    {
        std::string mbox;
        for (int n = 0; n < 10000; ++n)
            mbox += PlainMail(subject);
        WriteFile(in / "Mail" / "Local Folders" / "Inbox", mbox);
    };
}

// A group of an LDIF export whose every member names no card of the book: one list, however many members.
void LdifGroupOfMissingMembers(const fs::path& in)
{
    std::string ldif = "version: 1\n\ndn: cn=Everyone\nobjectclass: groupOfNames\ncn: Everyone\n";
    for (int m = 0; m < 100000; ++m)
        ldif += "member: cn=Gone " + std::to_string(m) + ",mail=g" + std::to_string(m) + "@example.org\n";
    WriteFile(in / "abook.ldif", ldif);
}

// A profile whose preference file registers a book of 20,000 cards under a name of its own.
void RegisteredBigBook(const fs::path& in)
{
    std::vector<std::pair<std::string, std::string>> cards;
    for (int c = 0; c < 20000; ++c)
        cards.emplace_back("c" + std::to_string(c), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Card " +
                                                        std::to_string(c) + "\r\nEMAIL:c" +
                                                        std::to_string(c) + "@example.org\r\nEND:VCARD\r\n");
    fs::create_directories(in);
    MakeSqliteBook(in / "big.sqlite", cards, "");
    WriteFile(in / "prefs.js", "user_pref(\"ldap_2.servers.big.filename\", \"big.sqlite\");\n");
}

// Many colliding output names, a big distribution list, a group of members that name no card, a big
// registered book and deep folder chains each save in a few seconds in a build without optimization, on
// a busy machine: every step is linear in the input (the old ways took from half a minute to many
// minutes there). One test per row, so that each can be run (and timed) alone.
const TimedRow kTimedRows[] = {
    {"TenThousandMailsOfOneSubjectAsEml", kClientThunderbird, kOutputEml, MailsOfOneSubject("Same"), 10000,
     10},
    {"TenThousandMailsWithoutASubjectAsMsg", kClientThunderbird, kOutputMsg, MailsOfOneSubject(""), 10000,
     10},
    {"AMorkListOfEightThousandMembers", kClientThunderbird, kOutputPst,
     [](const fs::path& in) { WriteFile(in / "abook.mab", MorkBookWithList(8000)); }, 8001, 10},
    {"AnLdifGroupOfAHundredThousandMembersThatAreNoCards", kClientMozillaMail, kOutputPst,
     LdifGroupOfMissingMembers, 1, 10},
    {"ARegisteredBookOfTwentyThousandCards", kClientThunderbird, kOutputPst, RegisteredBigBook, 20000, 20},
    {"AppleMailFoldersAThousandDeep", kClientAppleMail, kOutputEml,
     [](const fs::path& in) { MakeDeepFolders(in, 1000, true); }, 2, 10},
    {"ClawsMailFoldersAThousandDeep", kClientClawsMail, kOutputEml,
     [](const fs::path& in) { MakeDeepFolders(in, 1000, false); }, 2, 10},
    {"ATasksJsonOfTwentyThousandTasksOfOneIdWithOddValues", kClientGoogleTakeout, kOutputPst,
     [](const fs::path& in) { WriteFile(in / "Tasks" / "Tasks.json", TasksJsonWithOddValues(20000, 0)); },
     20011, 10},
};

void PrintTo(const TimedRow& row, std::ostream* out)
{
    *out << row.name;
}

class BigInputsSaveInLinearTime : public testing::TestWithParam<TimedRow>
{
};

TEST_P(BigInputsSaveInLinearTime, Row)
{
    const TimedRow& row = GetParam();
    TempDir dir;
    row.make(dir / "in");
    fs::create_directories(dir / "out");
    ConversionState state;
    RecordingFrame frame;
    const auto start = std::chrono::steady_clock::now();
    ScanAndSave(state, frame, row.client, dir / "in", dir / "out", row.kind);
    const double seconds = SecondsSince(start);
    RecordProperty("seconds", std::to_string(seconds));
    const std::string outcome = OutcomeText(state);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.Written(), row.written) << outcome.substr(0, 1000);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 0) << outcome.substr(0, 1000);
    EXPECT_LT(seconds, row.seconds);
}

INSTANTIATE_TEST_SUITE_P(HostileInputBounds, BigInputsSaveInLinearTime, testing::ValuesIn(kTimedRows),
                         [](const testing::TestParamInfo<TimedRow>& info)
                         { return std::string(info.param.name); });

// A stop asked for while an Apple Mail tree of 10,000 small folders is being walked ends the scan at
// once: the walk looks at the stop before each folder it lists (where it listed the whole tree first,
// twice), and the message beyond them is not reached.
TEST(HostileInputBounds, AStopEndsTheWalkOfABigAppleMailTree)
{
    TempDir dir;
    for (int n = 0; n < 10000; ++n)
        fs::create_directories(dir / "in" / "big" / std::to_string(n / 100) / std::to_string(n % 100));
    WriteFile(dir / "in" / "z" / "1.emlx", EmlxFile("Beyond"));
    ConversionState state;
    RecordingFrame frame;
    frame.state = &state;
    state.m_selection.m_nChosenClient = kClientAppleMail;
    state.m_selection.m_strSelectedPath = (dir / "in").string();
    CProgressThread scan(state, frame);
    scan.m_nMode = kModeScan;
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stopped = std::chrono::steady_clock::now();
            state.m_job.m_bStopProcess = true;
        });
    scan.Run();
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    const double afterStop = std::chrono::duration<double>(ended - stopped).count();
    RecordProperty("seconds after the stop", std::to_string(afterStop));
    EXPECT_LT(afterStop, 0.2) << "the scan went on after the stop";
    for (TreeItem item : frame.tree.Walk(state.m_scan.m_hScanRootItem))
        if (const auto node = frame.tree.GetNode(item))
            EXPECT_NE(node->text, "z") << "the walk was not stopped before its end";
}

// Processor seconds of the whole process, every thread of the save included: steadier than the clock on
// a busy machine, and the same measure for both saves a row compares.
double ProcessCpuSeconds()
{
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One mail of body into kind; returns the processor seconds of the scan and the save.
double SaveOneMail(const std::string& body, int kind)
{
    TempDir dir;
    WriteFile(dir / "in" / "Mail" / "Local Folders" / "Inbox", PlainMail("One mail", body));
    fs::create_directories(dir / "out");
    ConversionState state;
    RecordingFrame frame;
    const double before = ProcessCpuSeconds();
    ScanAndSave(state, frame, kClientThunderbird, dir / "in", dir / "out", kind);
    const double seconds = ProcessCpuSeconds() - before;
    EXPECT_EQ(state.m_outcome.m_saveOutcome.Written(), 1) << OutcomeText(state).substr(0, 1000);
    return seconds;
}

// Lines of words until bytes.
std::string Words(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "the quarterly figures for the northern office arrived late\n";
    return text;
}

// A body of NUL bytes (each becomes U+FFFD) saves as EML in about the time an ordinary body of the same
// size takes: it took five to six times as long, with an append for every NUL and copies of the body
// after it.
TEST(HostileInputBounds, ANulBodyCostsAboutWhatAnOrdinaryOneDoes)
{
    const size_t big = size_t(40) << 20;
    std::string nul(big, '\0');
    for (size_t at = 76; at < nul.size(); at += 77)
        nul[at] = '\n';
    const double ordinary = SaveOneMail(Words(big), kOutputEml);
    const double hard = SaveOneMail(nul, kOutputEml);
    RecordProperty("NUL body seconds", std::to_string(hard));
    RecordProperty("ordinary body seconds", std::to_string(ordinary));
    EXPECT_LT(hard, 3.5 * ordinary + 0.3) << hard << " s against " << ordinary << " s";
}

// A field folded over 200,000 lines (a subject here) is saved as MSG that msgconvert reads in seconds: its
// header parser copies a field for each of its lines, which took 15 seconds for the field as the mail
// folds it, so the transport headers carry it joined into lines of up to 998 bytes.
TEST(HostileInputBounds, MsgconvertReadsAMailWithAFieldOfManyFoldedLines)
{
    TempDir dir;
    std::string subject = "start";
    for (int n = 0; n < 200000; ++n)
        subject += "\n line " + std::to_string(n);
    WriteFile(dir / "in" / "Mail" / "Local Folders" / "Inbox", PlainMail(subject));
    fs::create_directories(dir / "out");
    ConversionState state;
    RecordingFrame frame;
    ScanAndSave(state, frame, kClientThunderbird, dir / "in", dir / "out", kOutputMsg);
    ASSERT_EQ(state.m_outcome.m_saveOutcome.Written(), 1) << OutcomeText(state).substr(0, 1000);
    fs::path msg;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
        if (entry.path().extension() == ".msg")
            msg = entry.path();
    ASSERT_FALSE(msg.empty());
    const auto start = std::chrono::steady_clock::now();
    const ToolOutput converted = RunTool("timeout 60 msgconvert --outfile " + ShellQuote(dir / "m.eml") +
                                         " " + ShellQuote(msg) + " 2>&1");
    const double seconds = SecondsSince(start);
    RecordProperty("msgconvert seconds", std::to_string(seconds));
    EXPECT_EQ(converted.m_nExit, 0) << converted.m_strOut.substr(0, 1000);
    EXPECT_LT(seconds, 8);
    EXPECT_NE(ReadFileText(dir / "m.eml").find("line 199999"), std::string::npos);
}

// The save of one measured row, in a process of its own: VELQUIN_BOUNDS_CHILD names the folder that
// holds in/, out/ and the row's client and kind in row.txt; the peak memory before and after the save go
// into measured.txt and the outcome into out/outcome.txt.
constexpr const char* kChildFolder = "VELQUIN_BOUNDS_CHILD";

TEST(HostileInputBounds, MemoryChild)
{
    const char* folder = std::getenv(kChildFolder);
    if (!folder)
        GTEST_SKIP() << "run by PeakMemoryStaysNearOneMailOrAFewTimesTheFile";
    const fs::path dir = folder;
    int client = 0, kind = 0;
    unsigned threads = 0;
    std::ifstream(dir / "row.txt") >> client >> kind >> threads;
    ConversionState state;
    RecordingFrame frame;
    state.m_output.m_nSaveThreads = threads;
    fs::create_directories(dir / "out");
    const size_t before = PeakResidentBytes();
    ScanAndSave(state, frame, client, dir / "in", dir / "out", kind);
    std::ofstream(dir / "measured.txt") << before << " " << PeakResidentBytes() << "\n";
    std::string log;
    for (const std::string& line : frame.log)
        log += line + "\n";
    WriteFile(dir / "out" / "outcome.txt", OutcomeText(state));
    WriteFile(dir / "out" / "log.txt", log);
}

struct MemoryRow
{
    const char* name;
    int client;
    int kind;
    unsigned threads;
    std::function<size_t(const fs::path& in)> make; // returns the bytes of the input
    std::string said;                               // a text the outcome holds
    size_t perInputByte;                            // the peak may grow by at most this many times the input
};

// Several big mails into EML or MSG files on four threads take about the memory of one at a time, as the
// PST save does; repairs of one kind in one file are one record, however often they occur.
TEST(HostileInputBounds, PeakMemoryStaysNearOneMailOrAFewTimesTheFile)
{
    // Eight mails of 40 MB (a text body): each in flight holds its bytes, its import and its file.
    const auto bigMails = [](const fs::path& in)
    {
        std::string mbox;
        const std::string line = std::string(76, 'x') + "\n";
        std::string body;
        while (body.size() < (size_t(40) << 20))
            body += line;
        for (int n = 0; n < 8; ++n)
            mbox += PlainMail("Big " + std::to_string(n), body);
        WriteFile(in / "Mail" / "Local Folders" / "Inbox", mbox);
        return mbox.size() / 8;
    };
    const MemoryRow rows[] = {
        {"eight mails of 40 MB as EML", kClientThunderbird, kOutputEml, 4, bigMails, "saved: 8\n", 4},
        {"eight mails of 40 MB as MSG", kClientThunderbird, kOutputMsg, 4, bigMails, "saved: 8\n", 4},
        {"a mail with 500,000 lines like a message start", kClientThunderbird, kOutputEml, 4,
         [](const fs::path& in)
         {
             const std::string mbox = MailWithFromLikeLines(500000);
             WriteFile(in / "Mail" / "Local Folders" / "Inbox", mbox);
             return mbox.size();
         },
         "from-line-joined 500000 times, first at bytes ", 3},
        {"a calendar with a million junk lines", kClientGoogleTakeout, kOutputPst, 4,
         [](const fs::path& in)
         {
             const std::string ics = CalendarWithJunkLines(1000000);
             WriteFile(in / "Calendar" / "junk.ics", ics);
             return ics.size();
         },
         "saved: 1\n", 3},
        {"a Tasks.json of three million elements that are no tasks", kClientGoogleTakeout, kOutputPst, 4,
         [](const fs::path& in)
         {
             const std::string json = TasksJsonWithNonTasks(3000000);
             WriteFile(in / "Tasks" / "Tasks.json", json);
             return json.size();
         },
         "NotAnObject 3000000 times, first at bytes ", 3},
    };
    for (const MemoryRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const size_t bytes = row.make(dir / "in");
        std::ofstream(dir / "row.txt") << row.client << " " << row.kind << " " << row.threads << "\n";
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const ToolOutput child =
            RunTool(std::string(kChildFolder) + "=" + ShellQuote(dir.Path()) + " " + ShellQuote(self) +
                    " --gtest_filter=HostileInputBounds.MemoryChild 2>&1");
        ASSERT_EQ(child.m_nExit, 0) << child.m_strOut;
        size_t before = 0, after = 0;
        std::ifstream(dir / "measured.txt") >> before >> after;
        RecordProperty(std::string(row.name) + " peak growth bytes", std::to_string(after - before));
        EXPECT_LT(after - before, row.perInputByte * bytes) << "input " << bytes << " bytes";
        const std::string outcome = ReadFileText(dir / "out" / "outcome.txt");
        EXPECT_NE(outcome.find(row.said), std::string::npos) << outcome.substr(0, 1000);
        EXPECT_LT(outcome.size(), 4000u) << outcome.substr(0, 1000);
        EXPECT_LT(fs::file_size(dir / "out" / "log.txt"), 4000u);
    }
}

} // namespace
} // namespace velquin::test::save
