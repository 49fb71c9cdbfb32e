// Benchmark driver for PST output: generates an mbox from a fixed seed, then writes it into a new PST
// the way the savers do (cut the mbox, import each message, save it into a PST folder).
//   pst_bench generate text|attach FILE MEGABYTES SEED   writes a text-heavy or attachment-heavy mbox
//   pst_bench convert MBOX OUT.pst                      prints messages, bytes, seconds, processor
//                                                       seconds, tenths, peak RSS
// The mbox is read message by message through the splitter's extents, never mapped or loaded whole, so
// the peak RSS is the writer's and the importer's own.
#include "bench/support/MboxGenerator.h"
#include "engine/MboxSplitter.h"
#include "mapi/IMessageStore.h"
#include "mime/EmlImporter.h"
#include "platform/MemoryTuning.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velquin;
using namespace velquin::bench;

namespace
{

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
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
    const double cpu = ProcessSeconds();
    std::printf("messages %zu bytes %lld seconds %.3f cpu %.3f first_tenth %.3f last_tenth %.3f close %.3f "
                "rss_kb %ld\n",
                messages, static_cast<long long>(st.st_size), Seconds(start, end), cpu,
                Seconds(start, firstEnd), Seconds(lastStart, written), Seconds(written, end), ru.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    if (argc == 6 && std::string(argv[1]) == "generate")
        return MboxGenerator::WriteFile(
                   argv[3], uint64_t(std::stoul(argv[4])) * 1000000, unsigned(std::stoul(argv[5])),
                   std::string(argv[2]) == "attach" ? MboxKind::Attachment : MboxKind::Text)
                   ? 0
                   : 1;
    if (argc == 4 && std::string(argv[1]) == "convert")
        return Convert(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: pst_bench generate text|attach FILE MEGABYTES SEED | convert MBOX OUT.pst\n");
    return 2;
}
