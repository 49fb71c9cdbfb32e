// Benchmark driver of the mailbox engine, run by bench/run-engine: generates large mbox files from a
// fixed seed (realistic headers, MIME attachments, mixed separator styles) and times the cutter and the
// listing on them.
//
//   engine_bench generate FILE BYTES SEED       write mail until the file holds at least BYTES
//   engine_bench generate-count FILE COUNT SEED  write COUNT messages
//   engine_bench cut FILE                         prints "messages N seconds S peak_rss_kib R"
//   engine_bench list FILE                        prints "rows N seconds S"
//   engine_bench labels FILE                      the Takeout label scan; prints "messages N labels L
//                                                 seconds S"
#include "engine/CMailboxEngine.h"
#include "engine/MboxSplitter.h"
#include "platform/MemoryTuning.h"
#include "state/ConversionState.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>

using namespace velquin;

namespace
{

// Each message opens with one of these five separator lines, chosen uniformly, so one file mixes
// bare, dated, address-led and zoned separator shapes for the cutter.
const char* kSeparators[] = {
    "From - Mon Jun  3 12:50:27 1996",
    "From - ",
    "From ann.example@example.com Tue Jul 30 08:00:00 2024",
    "From 1844347792267117879@xxx Fri Sep 26 10:18:40 +0000 2025",
    "From MAILER-DAEMON Sun Aug  7 11:40:37 2022",
};
// Display names for From and To; one holds non-ASCII letters, so header lines carry multi-byte
// UTF-8.
const char* kNames[] = {"Ann Example", "Bob Builder", "Carla Díaz", "Dmitri Ivanov", "Eve Adams", "Frank Li"};
// Source of every subject, body sentence and address local part.
const char* kWords[] = {"meeting",  "report",  "quarterly", "budget",   "the",      "and",
                        "schedule", "project", "review",    "please",   "attached", "find",
                        "update",   "team",    "Monday",    "deadline", "release",  "notes"};
// Two labels are drawn per message and may repeat; some hold a slash or a space, as Takeout label
// names do.
const char* kLabels[] = {"Inbox", "Sent", "Work/2023", "Home/2023", "Important", "Category Updates", "Draft"};

// Every choice draws from the single seeded generator, so output is fixed by the seed and the
// order of draws: adding, removing or reordering any Pick call changes every later message for the
// same seed.
class Generator
{
public:
    explicit Generator(uint64_t seed) : m_rng(seed) {}

    // A message is its separator line, headers, then either a plain body or a two-part multipart
    // body. It carries no trailing separator: the next message's "From " line follows straight
    // after it in the file.
    std::string NextMessage()
    {
        std::string m;
        m += kSeparators[Pick(std::size(kSeparators))];
        m += "\nReturn-Path: <" + Address() + ">\n";
        // Two to four Received headers, each folded onto continuation lines that begin with a tab.
        for (int i = 0, n = 2 + static_cast<int>(Pick(3)); i < n; ++i)
            m += "Received: from mx" + std::to_string(Pick(90)) + ".example.net (mx.example.net [192.0.2." +
                 std::to_string(Pick(250)) + "])\n\tby mail.example.org with ESMTPS id " + Hex(12) +
                 "\n\tfor <" + Address() + ">; Tue, 30 Jul 2024 08:00:00 +0000\n";
        m += "X-Gmail-Labels: " + std::string(kLabels[Pick(std::size(kLabels))]) + "," +
             kLabels[Pick(std::size(kLabels))] + "\n";
        m += "Message-ID: <" + Hex(24) + "@mail.example.org>\n";
        // Day 1 to 28 and minute 10 to 58, so every date is a valid July date.
        m += "Date: Tue, " + std::to_string(1 + Pick(28)) + " Jul 2024 08:" + std::to_string(10 + Pick(49)) +
             ":00 +0000\n";
        m += "From: " + std::string(kNames[Pick(std::size(kNames))]) + " <" + Address() + ">\n";
        m += "To: " + std::string(kNames[Pick(std::size(kNames))]) + " <" + Address() + ">\n";
        // About one message in three gets a Cc line.
        if (Pick(3) == 0)
            m += "Cc: " + Address() + ", " + Address() + "\n";
        m += "Subject: " + Sentence(4 + Pick(8)) + "\nMIME-Version: 1.0\n";
        std::string text = Paragraphs(1 + Pick(6));
        // Three in four messages are single-part text/plain; the rest are multipart with a base64
        // PDF part.
        if (Pick(4) != 0)
        {
            m += "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n" + text + "\n";
            return m;
        }
        std::string boundary = "b" + Hex(20);
        m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary +
             "\nContent-Type: text/plain; charset=UTF-8\n\n" + text + "\n--" + boundary +
             "\nContent-Type: application/pdf; name=\"report-" + std::to_string(Pick(1000)) +
             ".pdf\"\nContent-Disposition: attachment; filename=\"report.pdf\"\nContent-Transfer-Encoding: "
             "base64\n\n" +
             Base64Lines(2 + Pick(m_bigAttachments ? 1500 : 60)) + "--" + boundary + "--\n\n";
        return m;
    }

    // Must be called before NextMessage to take effect; Generate calls it only in count mode.
    void SetSmall() { m_bigAttachments = false; }

private:
    // Returns 0 to n-1; n must be nonzero, since modulo by zero is undefined.
    size_t Pick(size_t n) { return static_cast<size_t>(m_rng() % n); }
    std::string Hex(int n)
    {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        for (int i = 0; i < n; ++i)
            s += digits[Pick(16)];
        return s;
    }
    std::string Address()
    {
        return std::string(kWords[Pick(std::size(kWords))]) + "." + Hex(4) + "@example.com";
    }
    std::string Sentence(size_t words)
    {
        std::string s;
        for (size_t i = 0; i < words; ++i)
            s += (i ? " " : "") + std::string(kWords[Pick(std::size(kWords))]);
        return s;
    }
    std::string Paragraphs(size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
        {
            // Each paragraph has 2 to 7 lines of 8 to 13 words.
            for (size_t l = 0, lines = 2 + Pick(6); l < lines; ++l)
                s += Sentence(8 + Pick(6)) + "\n";
            // Unescaped body lines that only look like separators to a plain "^From " search.
            if (Pick(8) == 0)
                s += "From here on the " + Sentence(3) + " is settled.\n";
            // A blank line closes each paragraph, so the text always ends with an empty line.
            s += "\n";
        }
        return s;
    }
    std::string Base64Lines(size_t lines)
    {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string s;
        s.reserve(lines * 77);
        for (size_t l = 0; l < lines; ++l)
        {
            // The mask takes the low six bits of each draw, an index 0 to 63 into the 64-letter
            // alphabet.
            for (int i = 0; i < 76; ++i)
                s += alphabet[m_rng() & 63];
            s += '\n';
        }
        return s;
    }

    std::mt19937_64 m_rng;
    bool m_bigAttachments = true;
};

// A nonzero count selects count mode, small attachments and no byte limit. Otherwise writing stops
// after the first message that brings the total to at least bytes, so the file overshoots by up to
// one message. With both zero the loop never runs and an empty file is written.
int Generate(const char* file, uint64_t bytes, uint64_t count, uint64_t seed)
{
    FILE* out = std::fopen(file, "wb");
    if (!out)
        return 1;
    Generator gen(seed);
    if (count)
        gen.SetSmall();
    uint64_t written = 0, messages = 0;
    while ((count && messages < count) || (!count && written < bytes))
    {
        std::string m = gen.NextMessage();
        // Only the bytes fwrite reports are counted, so a short write leaves the loop running.
        written += std::fwrite(m.data(), 1, m.size(), out);
        ++messages;
    }
    std::fclose(out);
    std::printf("messages %llu bytes %llu\n", (unsigned long long)messages, (unsigned long long)written);
    return 0;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Only the extents are walked and counted; no message bytes are read here. The time covers Open as
// well.
int Cut(const char* file)
{
    auto start = std::chrono::steady_clock::now();
    MboxSplitter splitter;
    if (!splitter.Open(file))
        return 1;
    FileScanDetail extent;
    int64_t messages = 0;
    while (splitter.Next(extent))
        ++messages;
    double seconds = Seconds(start);
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("messages %lld seconds %.6f peak_rss_kib %ld\n", (long long)messages, seconds,
                usage.ru_maxrss);
    // The counts are printed even when the cut stops on an error; the exit status alone reports
    // the error.
    return splitter.LastError().code == MboxSplitter::ErrorCode::None ? 0 : 1;
}

// Counts rows; the window's work per row is not the engine's.
class CountingFrame : public IFrameServices
{
public:
    TreeItem AddFolderToTree(const stParentChildRelationShip&) override { return 0; }
    TreeItem AddScanRootItem() override { return 0; }
    void AddLogLine(const std::string&) override {}
    void AddLogWarning(const std::string&) override {}
    void UpdateProgress() override {}
    // Only rows are counted; every other callback does nothing, so the timing leaves out any
    // window work.
    void AddMailRow(std::unique_ptr<MailItemDetail>, int) override { ++rows; }
    void PreviewReady(const PreviewResult&) override {}
    // Every message box is answered with 1 at once, so no run waits on input.
    int ShowMessageBox(const std::string&, const std::string&, MessageIcon, bool) override { return 1; }
    void ShowMessageDialog(const std::string&, const std::string&, MessageIcon) override {}
    void JobFinished(JobEnd) override {}
    int64_t rows = 0;
};

int List(const char* file)
{
    ConversionState state;
    CountingFrame frame;
    CMailboxEngine engine(state, frame);
    // The timer starts after the engine is built, so only the listing itself is timed.
    auto start = std::chrono::steady_clock::now();
    engine.ListMboxMessages(file, 1, "");
    std::printf("rows %lld seconds %.6f\n", (long long)frame.rows, Seconds(start));
    return 0;
}

int Labels(const char* file)
{
    ConversionState state;
    CountingFrame frame;
    CMailboxEngine engine(state, frame);
    std::set<std::string> labels;
    auto start = std::chrono::steady_clock::now();
    const int scanned = engine.ScanGmailLabelsInChunks(file, labels);
    const double seconds = Seconds(start);
    // The message count is read from the label index under the file path as given; a path with no
    // entry counts as 0.
    const auto found = state.m_scan.m_labelIndex.m_mapMailboxMessages.find(file);
    const size_t messages =
        found == state.m_scan.m_labelIndex.m_mapMailboxMessages.end() ? 0 : found->second.size();
    std::printf("messages %zu labels %zu seconds %.6f\n", messages, labels.size(), seconds);
    // Exits 1 when the scan returns zero.
    return scanned ? 0 : 1;
}

} // namespace

// Each command needs its exact argument count. strtoull yields 0 for text that is not a number, so
// "generate F x 1" writes an empty file, and "generate-count F 0 1" falls into byte mode with a
// limit of 0, also giving an empty file.
int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 5)
        return Generate(argv[2], std::strtoull(argv[3], nullptr, 10), 0, std::strtoull(argv[4], nullptr, 10));
    if (command == "generate-count" && argc == 5)
        return Generate(argv[2], 0, std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
    if (command == "cut" && argc == 3)
        return Cut(argv[2]);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "labels" && argc == 3)
        return Labels(argv[2]);
    std::fprintf(stderr, "usage: engine_bench generate|generate-count|cut|list|labels ...\n");
    return 2;
}
