// Benchmark driver for .msg output: generates RFC 822 messages from a fixed seed, and writes them as
// .msg files through the file saver's road (the writer threads: import, the .msg bytes, the name in turn).
//   msg_bench generate DIR COUNT SEED          writes COUNT .eml files into DIR
//   msg_bench convert IN OUT [THREADS]         converts every .eml of IN into OUT, prints
//                                              "messages N seconds S threads T cpu_seconds C"
#include "mime/EmlImporter.h"
#include "msg/MsgWriter.h"
#include "output/ParallelItemWriter.h"
#include "platform/MemoryTuning.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

// Twenty-four words, four of them non-ASCII, so bodies and subjects carry multi-byte UTF-8.
const char* kWords[] = {"report", "meeting", "budget",   "quarter", "numbers",  "review",
                        "plan",   "team",    "project",  "update",  "schedule", "invoice",
                        "draft",  "final",   "notes",    "agenda",  "Grüße",    "café",
                        "Привет", "会議",    "deadline", "client",  "server",   "release"};

// After every 14th word a ".\r\n" is inserted. The next word still gets its leading space, so each
// later line begins with a space. For example, 30 words break after words 14 and 28.
std::string Words(std::mt19937& rng, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        out += (i ? " " : "") + std::string(kWords[rng() % std::size(kWords)]);
        if (i % 14 == 13)
            out += ".\r\n";
    }
    return out;
}

// Characters come to ceil(bytes / 3) × 4; for example, 20000 bytes give 26,668 characters. A CRLF
// follows every 76th character and one more ends the text. No "=" padding is written.
std::string Base64Lines(std::mt19937& rng, size_t bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t chars = (bytes + 2) / 3 * 4;
    for (size_t i = 0; i < chars; ++i)
    {
        out += kAlphabet[rng() % 64];
        if (i % 76 == 75)
            out += "\r\n";
    }
    return out + "\r\n";
}

// Sender (n % 97), team address (n % 13), minute (10 + n % 50) and Message-ID follow from n; the
// rest is drawn from rng in a fixed order: subject, body, attachment choice, attachment size.
std::string Message(std::mt19937& rng, int n)
{
    const std::string subject = Words(rng, 3 + int(rng() % 6));
    // The body runs from 60 to 959 words.
    const std::string text = Words(rng, 60 + int(rng() % 900));
    std::string m = "From: Sender " + std::to_string(n % 97) + " <sender" + std::to_string(n % 97) +
                    "@example.org>\r\nTo: Bob <bob@example.com>, team" + std::to_string(n % 13) +
                    "@example.com\r\nSubject: " + subject +
                    "\r\nDate: Tue, 07 Jan 2020 10:" + std::to_string(10 + n % 50) +
                    ":00 +0100\r\nMessage-ID: <bench-" + std::to_string(n) +
                    "@example.org>\r\nMIME-Version: 1.0\r\n";
    // One message in ten wraps the alternative part in multipart/mixed beside a PDF.
    const bool withFile = rng() % 10 == 0;
    if (withFile)
        m += "Content-Type: multipart/mixed; boundary=\"mx\"\r\n\r\n--mx\r\n";
    // The same text serves as both the plain and the HTML alternative.
    m += "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
         "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
         text + "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>" + text +
         "</p></body></html>\r\n--alt--\r\n";
    if (withFile)
        m += "--mx\r\nContent-Type: application/pdf; name=\"file.pdf\"\r\nContent-Transfer-Encoding: "
             "base64\r\n"
             "Content-Disposition: attachment; filename=\"file.pdf\"\r\n\r\n" +
             Base64Lines(rng, 20000 + rng() % 180000) + "--mx--\r\n";
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    TuneAllocatorForMailWork(); // as the program does
    if (argc == 5 && std::string(argv[1]) == "generate")
    {
        // The same seed and count reproduce the same files.
        std::mt19937 rng(unsigned(std::stoul(argv[4])));
        const int count = std::stoi(argv[3]);
        fs::create_directories(argv[2]);
        for (int i = 0; i < count; ++i)
        {
            // Files are named 0.eml, 1.eml and so on; each stream closes at the end of its
            // iteration.
            std::ofstream out(fs::path(argv[2]) / (std::to_string(i) + ".eml"), std::ios::binary);
            out << Message(rng, i);
        }
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "convert")
    {
        std::vector<fs::path> inputs;
        // Every directory entry is taken, in the iterator's unspecified order, and numbered in
        // that order.
        for (const auto& e : fs::directory_iterator(argv[2]))
            inputs.push_back(e.path());
        const fs::path outDir = argv[3];
        fs::create_directories(outDir);
        // The operations the file saver binds for .msg output.
        SaveOperations ops;
        // A new importer is built for each message.
        ops.import = [](const std::string& message) { return EmlImporter().Import(message); };
        // The name and number arguments are ignored; only the item's .msg bytes are written.
        ops.render = [](const MapiMessage& item, const std::string&, int, ByteSink& out)
        { WriteMsgTo(item, out); };
        // Set up here, before any writer thread starts importing.
        EnsureGMimeReady();
        const unsigned threads =
            argc == 5 ? unsigned(std::stoul(argv[4])) : ParallelItemWriter::DefaultThreadCount();
        size_t saved = 0, failed = 0;
        // Tallies results; any status other than Saved or Failed counts in neither total.
        const auto count = [&](std::vector<ItemWriteResult> results)
        {
            for (const ItemWriteResult& r : results)
            {
                saved += r.status == ItemWriteResult::Status::Saved;
                if (r.status == ItemWriteResult::Status::Failed)
                {
                    ++failed;
                    std::fprintf(stderr, "%s\n", r.strFailure.c_str());
                }
            }
        };
        const auto start = std::chrono::steady_clock::now();
        {
            ParallelItemWriter writer(
                threads,
                [&](ItemWriteJob& job, ItemNamingTurn& turn)
                { return WriteMailFile(ops, kOutputMsg, nullptr, job, turn); },
                nullptr);
            size_t number = 0;
            for (const fs::path& in : inputs)
            {
                // The walking thread reads the next mail while the writers work, as the saver extracts.
                writer.Submit(
                    {MessageToSave{.strSourceFile = in.string()}, ReadMessageFile(in), number++, outDir});
                // Finished results are drained after each submit, so they do not pile up until the
                // end.
                count(writer.TakeReady());
            }
            // Finish hands back every result still outstanding.
            count(writer.Finish());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // User plus system time of all threads, which can exceed the wall-clock seconds when
        // several writers run.
        const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("messages %zu seconds %.3f threads %u cpu_seconds %.3f\n", saved, seconds, threads, cpu);
        // Exits 0 only when nothing failed and every input was saved.
        return failed == 0 && saved == inputs.size() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: msg_bench generate DIR COUNT SEED | convert IN OUT [THREADS]\n");
    return 2;
}
