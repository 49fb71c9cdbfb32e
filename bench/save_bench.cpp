// Benchmark driver for the saving engine: generates an mbox from a fixed seed and saves it into a new PST
// through the save job (extraction, filter, import, PST writer), as the Save command does.
//   save_bench generate FILE BYTES SEED KIND   KIND t1: mails of a few KB, one in ten with a 20-200 KB
//                                              attachment; t2: mails with 1-4 MB attachments
//   save_bench save FILE OUTDIR                prints "messages N bytes B seconds S cpu C failed F
//                                              peak_rss_kib R"
#include "bench/support/BenchSave.h"
#include "bench/support/MboxGenerator.h"
#include "platform/MemoryTuning.h"
#include "state/ConversionState.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace velquin;
using namespace velquin::bench;
namespace fs = std::filesystem;

namespace
{

int Save(const fs::path& file, const fs::path& outDir)
{
    const BenchSaveResult r = SaveMailboxAsInbox(file, outDir, kOutputPst);
    std::printf("messages %lld bytes %llu seconds %.3f cpu %.3f failed %lld peak_rss_kib %ld\n",
                (long long)r.nWritten, (unsigned long long)fs::file_size(file), r.seconds, ProcessSeconds(),
                (long long)r.nFailed, r.nPeakRssKib);
    return r.bComplete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 6)
        return MboxGenerator::WriteFile(argv[2], std::stoull(argv[3]), unsigned(std::stoul(argv[4])),
                                        std::string(argv[5]) == "t2" ? MboxKind::Large : MboxKind::Everyday)
                   ? 0
                   : 1;
    if (mode == "save" && argc == 4)
        return Save(argv[2], argv[3]);
    std::fprintf(stderr, "usage: save_bench generate FILE BYTES SEED t1|t2 | save_bench save FILE OUTDIR\n");
    return 2;
}
