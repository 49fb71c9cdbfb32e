// Benchmark driver for the memory one big mail takes: generates an mbox of a single mail of a given size
// and shape and saves it into one output kind through the save job, as the Save command does.
//   memory_bench generate FILE BYTES SHAPE    SHAPE attach: a short text and one base64 attachment;
//                                             text: an 8-bit plain body; html: a quoted-printable HTML
//                                             body
//   memory_bench save FILE OUTDIR KIND        KIND pst, msg, eml, rtf, html or pdf; prints "bytes B saved
//                                             N failed F seconds S peak_rss_kib R"
#include "bench/support/BenchSave.h"
#include "platform/MemoryTuning.h"
#include "state/ConversionState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

using namespace velquin;
using namespace velquin::bench;
namespace fs = std::filesystem;

namespace
{

// Lines of words (about 70 bytes each) until `bytes` are written; the seed is fixed, so every run
// writes the same file.
void WriteWords(std::ofstream& out, uint64_t bytes, bool html)
{
    static const char* kWords[] = {"report", "meeting", "budget", "quarter", "Grüße", "café",
                                   "Привет", "会議",    "review", "numbers", "plan",  "team"};
    std::mt19937 rng(20261213);
    std::string line;
    for (uint64_t written = 0; written < bytes; written += line.size())
    {
        line = html ? "<p>" : "";
        while (line.size() < 64)
            line += std::string(kWords[rng() % std::size(kWords)]) + " ";
        // Quoted-printable lines stay under 76 characters; the HTML is written with "=3D" in its tags.
        line += html ? "</p>=\n<br style=3D\"x\">\n" : "\n";
        out << line;
    }
}

void WriteBase64(std::ofstream& out, uint64_t bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(20261213);
    std::string line(76, 'A');
    line += '\n';
    for (uint64_t written = 0; written < bytes; written += line.size())
    {
        for (size_t i = 0; i < 76; ++i)
            line[i] = kAlphabet[rng() % 64];
        out << line;
    }
}

int Generate(const fs::path& file, uint64_t bytes, const std::string& shape)
{
    std::ofstream out(file, std::ios::binary);
    out << "From sender@example.org Tue Jan  7 10:11:12 2020\n"
           "From: Sender <sender@example.org>\nTo: Bob <bob@example.com>\nSubject: One big mail\n"
           "Date: Tue, 07 Jan 2020 10:11:12 +0100\nMessage-ID: <big@example.org>\nMIME-Version: 1.0\n";
    if (shape == "attach")
    {
        out << "Content-Type: multipart/mixed; boundary=\"mx\"\n\n--mx\nContent-Type: text/plain; "
               "charset=utf-8\n\nThe file is attached.\n--mx\nContent-Type: application/octet-stream; "
               "name=\"big.bin\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; "
               "filename=\"big.bin\"\n\n";
        WriteBase64(out, bytes);
        out << "--mx--\n";
    }
    else if (shape == "text")
    {
        out << "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n";
        WriteWords(out, bytes, false);
    }
    else if (shape == "html")
    {
        out << "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
               "<html><body>\n";
        WriteWords(out, bytes, true);
        out << "</body></html>\n";
    }
    else
        return 2;
    out << "\n";
    out.close();
    return out ? 0 : 1;
}

int Save(const fs::path& file, const fs::path& outDir, const std::string& kind)
{
    static const std::map<std::string, int> kKinds = {{"pst", kOutputPst},   {"msg", kOutputMsg},
                                                      {"eml", kOutputEml},   {"rtf", kOutputRtf},
                                                      {"html", kOutputHtml}, {"pdf", kOutputPdf}};
    const auto found = kKinds.find(kind);
    if (found == kKinds.end())
        return 2;
    const BenchSaveResult r = SaveMailboxAsInbox(file, outDir, found->second);
    std::printf("bytes %llu saved %lld failed %lld seconds %.3f peak_rss_kib %ld\n",
                (unsigned long long)fs::file_size(file), (long long)r.nWritten, (long long)r.nFailed,
                r.seconds, r.nPeakRssKib);
    return r.bComplete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 5)
        return Generate(argv[2], std::stoull(argv[3]), argv[4]);
    if (mode == "save" && argc == 5)
        return Save(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: memory_bench generate FILE BYTES attach|text|html | memory_bench save FILE "
                         "OUTDIR pst|msg|eml|rtf|html|pdf\n");
    return 2;
}
