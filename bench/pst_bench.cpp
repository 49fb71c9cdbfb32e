// Benchmark driver for PST output: generates an mbox from a fixed seed, then writes it into a new PST
// the way the savers do (cut the mbox, import each message, save it into a PST folder).
//   pst_bench generate text|attach FILE MEGABYTES SEED   writes a text-heavy or attachment-heavy mbox
//   pst_bench convert MBOX OUT.pst                      prints messages, bytes, seconds, processor
//                                                       seconds, tenths, peak RSS
// The mbox is read message by message through the splitter's extents, never mapped or loaded whole, so
// the peak RSS is the writer's and the importer's own.
#include "engine/MboxSplitter.h"
#include "store/EmlImporter.h"
#include "store/IMessageStore.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velquin;

namespace
{

const char* kWords[] = {"report", "meeting", "budget",   "quarter", "numbers",  "review",
                        "plan",   "team",    "project",  "update",  "schedule", "invoice",
                        "draft",  "final",   "notes",    "agenda",  "Grüße",    "café",
                        "Привет", "会議",    "deadline", "client",  "server",   "release"};

std::string Words(std::mt19937& rng, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        out += (i ? " " : "") + std::string(kWords[rng() % std::size(kWords)]);
        if (i % 14 == 13)
            out += ".\n";
    }
    return out;
}

std::string Base64Lines(std::mt19937& rng, size_t bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t chars = (bytes + 2) / 3 * 4;
    out.reserve(chars + chars / 76 + 2);
    for (size_t i = 0; i < chars; ++i)
    {
        out += kAlphabet[rng() % 64];
        if (i % 76 == 75)
            out += "\n";
    }
    return out + "\n";
}

std::string Message(std::mt19937& rng, int n, bool attach)
{
    std::string text = Words(rng, attach ? 40 : 300 + int(rng() % 900));
    std::string m = "From sender" + std::to_string(n % 97) + "@example.org Tue Jan  7 10:11:12 2020\n" +
                    "From: Sender " + std::to_string(n % 97) + " <sender" + std::to_string(n % 97) +
                    "@example.org>\nTo: Bob <bob@example.com>, team" + std::to_string(n % 13) +
                    "@example.com\nSubject: " + Words(rng, 3 + int(rng() % 6)) +
                    "\nDate: Tue, 07 Jan 2020 10:11:12 +0100\nMessage-ID: <bench-" + std::to_string(n) +
                    "@example.org>\nMIME-Version: 1.0\n";
    if (!attach)
        return m + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + text +
               "\n\n";
    return m +
           "Content-Type: multipart/mixed; boundary=\"mx\"\n\n--mx\nContent-Type: text/plain; "
           "charset=utf-8\n\n" +
           text +
           "\n--mx\nContent-Type: application/pdf; name=\"file.pdf\"\nContent-Transfer-Encoding: base64\n" +
           "Content-Disposition: attachment; filename=\"file.pdf\"\n\n" +
           Base64Lines(rng, 1000000 + rng() % 3000000) + "--mx--\n\n";
}

int Generate(bool attach, const char* file, size_t megabytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::ofstream out(file, std::ios::binary);
    size_t written = 0;
    for (int n = 0; written < megabytes * 1000000; ++n)
    {
        std::string m = Message(rng, n, attach);
        out << m;
        written += m.size();
    }
    return out ? 0 : 1;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Reads [start, start + length) of the mailbox into buffer (reused from message to message, so memory
// stays at the largest message instead of the whole file); false on a short or failed read.
bool ReadExtent(int fd, const FileScanDetail& extent, std::string& buffer)
{
    buffer.resize(size_t(extent.nLength));
    size_t got = 0;
    while (got < buffer.size())
    {
        const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got, off_t(extent.nStart + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

int Convert(const char* mboxPath, const char* pstPath)
{
    const int fd = ::open(mboxPath, O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    MboxSplitter splitter;
    if (!splitter.Open(mboxPath))
        return 1;
    auto store = OpenPstStore(pstPath, "");
    IMessageFolder* folder = store->RootFolder()->AddSubfolder("Bench", "IPF.Note");
    EmlImporter importer;
    FileScanDetail extent;
    std::string message;
    size_t messages = 0;
    // Throughput per tenth of the input bytes: the first and the last tenth are compared.
    const int64_t tenth = st.st_size / 10;
    auto firstEnd = start, lastStart = start;
    bool firstDone = false, lastStarted = false;
    while (splitter.Next(extent))
    {
        if (!lastStarted && extent.nStart >= st.st_size - tenth)
        {
            lastStarted = true;
            lastStart = std::chrono::steady_clock::now();
        }
        if (!ReadExtent(fd, extent, message))
        {
            std::fprintf(stderr, "cannot read the message at offset %lld\n", (long long)extent.nStart);
            return 1;
        }
        MapiMessage m = importer.Import(message);
        folder->SaveMessage(m, 0);
        ++messages;
        if (!firstDone && extent.nStart + extent.nLength >= tenth)
        {
            firstDone = true;
            firstEnd = std::chrono::steady_clock::now();
        }
    }
    if (splitter.LastError().code != MboxSplitter::ErrorCode::None)
    {
        std::fprintf(stderr, "cannot cut %s at offset %lld\n", mboxPath,
                     (long long)splitter.LastError().nOffset);
        return 1;
    }
    const auto written = std::chrono::steady_clock::now();
    store->LogOff();
    const auto end = std::chrono::steady_clock::now();
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    // Processor time beside the wall clock: on a machine shared with other work the wall clock also
    // counts the time this process waited for a core.
    const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::printf("messages %zu bytes %lld seconds %.3f cpu %.3f first_tenth %.3f last_tenth %.3f close %.3f "
                "rss_kb %ld\n",
                messages, static_cast<long long>(st.st_size), Seconds(start, end), cpu,
                Seconds(start, firstEnd), Seconds(lastStart, written), Seconds(written, end), ru.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "generate")
        return Generate(std::string(argv[2]) == "attach", argv[3], std::stoul(argv[4]),
                        unsigned(std::stoul(argv[5])));
    if (argc == 4 && std::string(argv[1]) == "convert")
        return Convert(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: pst_bench generate text|attach FILE MEGABYTES SEED | convert MBOX OUT.pst\n");
    return 2;
}
