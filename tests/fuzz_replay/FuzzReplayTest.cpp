// Every fuzz harness run over its saved inputs under the sanitizers: the seeds and past finds kept in
// fuzz/corpus/<harness>/ (each named with a line in the folder's NOTES), and the files of its format from
// the shared corpus and the test fixtures. A find that crashed a harness once stays here for good.
#include "support/Corpus.h"
#include "support/FileText.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#define VELQUIN_FUZZ_HARNESS(name) extern "C" int VelquinFuzzEntry_##name(const uint8_t*, size_t);
#include "FuzzHarnesses.inc"
#undef VELQUIN_FUZZ_HARNESS

using namespace velquin::test;

namespace
{
namespace fs = std::filesystem;

const fs::path kSaved = fs::path(VELQUIN_SOURCE_DIR) / "fuzz" / "corpus";
const fs::path kFixtures = VELQUIN_FIXTURES;

const fs::path kCorpus = velquin::test::CorpusFolder();

struct Harness
{
    std::string name;
    int (*entry)(const uint8_t*, size_t);
};

const std::vector<Harness> kHarnesses = {
#define VELQUIN_FUZZ_HARNESS(name) {#name, &VelquinFuzzEntry_##name},
#include "FuzzHarnesses.inc"
#undef VELQUIN_FUZZ_HARNESS
};

// The bytes a harness gets from a file; nullopt when the file holds nothing for it.
using Extract = std::function<std::optional<std::string>(const std::string& bytes)>;

// The compressed RTF body of a .msg file: the top-level PR_RTF_COMPRESSED stream.
std::optional<std::string> MsgRtfStream(const std::string& bytes)
{
    GsfInput* input =
        gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE);
    GsfInfile* root = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!root)
        return std::nullopt;
    std::optional<std::string> out;
    if (GsfInput* stream = gsf_infile_child_by_name(root, "__substg1.0_10090102"))
    {
        std::string data(size_t(gsf_input_size(stream)), '\0');
        if (data.empty() || gsf_input_read(stream, data.size(), reinterpret_cast<guint8*>(data.data())))
            out = std::move(data);
        g_object_unref(stream);
    }
    g_object_unref(root);
    return out;
}

// Files of a harness's format: those in folder (recursively) whose names end in suffix.
struct FormatFiles
{
    fs::path folder;
    std::string suffix;
    Extract extract = {}; // empty: the whole file
};

const std::vector<FormatFiles> kMessages = {
    {kCorpus / "mimekit/messages", ""},
    {kCorpus / "msg", ".eml"},
    {kCorpus / "emlx", ".eml"},
    {kFixtures, ".eml"},
};
const std::vector<FormatFiles> kMailboxes = {
    {kCorpus / "mimekit/mbox", ".mbox.txt"},
    {kCorpus / "cpython", ".mbox"},
};
const std::vector<FormatFiles> kPsts = {{kCorpus / "pst", ".pst"}};

std::vector<FormatFiles> FormatOf(const std::string& harness)
{
    if (harness == "fuzz_extract" || harness == "fuzz_msg_import")
        return kMessages;
    if (harness == "fuzz_splitter" || harness == "fuzz_labelscan")
        return kMailboxes;
    if (harness.rfind("fuzz_pst_", 0) == 0)
        return kPsts;
    if (harness == "fuzz_mork")
        return {{kCorpus / "comm-central/addrbook", ".mab"}, {kCorpus / "comm-central/msgdb", ".msf"}};
    if (harness == "fuzz_vcard")
        return {{kCorpus / "comm-central/addrbook", ".vcf"}, {kCorpus / "libical", ".vcf"}};
    if (harness == "fuzz_icalendar")
        return {{kCorpus / "libical", ".ics"}, {kCorpus / "comm-central/calendar", ".ics"}};
    if (harness == "fuzz_compressed_rtf")
        return {{kCorpus / "msg", ".msg", MsgRtfStream}};
    return {};
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& suffix)
{
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The names that the folder's NOTES file gives a line ("name: what it is or what it caught").
std::set<std::string> NotedNames(const fs::path& folder)
{
    std::set<std::string> names;
    const std::string notes = ReadFileText(folder / "NOTES");
    size_t at = 0;
    while (at < notes.size())
    {
        const size_t end = std::min(notes.find('\n', at), notes.size());
        const std::string line = notes.substr(at, end - at);
        if (const size_t colon = line.find(": "); colon != std::string::npos && colon > 0)
            names.insert(line.substr(0, colon));
        at = end + 1;
    }
    return names;
}

size_t OpenDescriptors()
{
    return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Runs the harness on one input; the name goes to the log first, so that a crash says which input it was.
// A run must also leave no descriptor open, a leak the sanitizers do not see.
void Replay(const Harness& harness, const fs::path& file, const std::string& bytes)
{
    std::fprintf(stderr, "%s < %s (%zu bytes)\n", harness.name.c_str(), file.c_str(), bytes.size());
    const size_t before = OpenDescriptors();
    harness.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(OpenDescriptors(), before) << harness.name << " left descriptors open after " << file;
}

class FuzzReplay : public testing::TestWithParam<Harness>
{
};

} // namespace

// Each harness has saved inputs of its own, and every one of them says in NOTES what it is there for.
TEST_P(FuzzReplay, SavedInputsAreNotedAndRunClean)
{
    const Harness& harness = GetParam();
    const fs::path folder = kSaved / harness.name;
    const std::vector<fs::path> files = FilesIn(folder, "");
    const std::set<std::string> noted = NotedNames(folder);
    size_t inputs = 0;
    for (const fs::path& file : files)
    {
        const std::string name = file.filename().string();
        if (name == "NOTES")
            continue;
        EXPECT_TRUE(noted.count(name)) << file << " has no line in " << folder / "NOTES";
        Replay(harness, file, ReadFileText(file));
        ++inputs;
    }
    EXPECT_GT(inputs, 0u) << "no saved inputs in " << folder;
}

// The shared corpus files of the harness's format (skipped where the corpus is not there).
TEST_P(FuzzReplay, CorpusFilesOfItsFormatRunClean)
{
    const Harness& harness = GetParam();
    for (const FormatFiles& format : FormatOf(harness.name))
    {
        for (const fs::path& file : FilesIn(format.folder, format.suffix))
        {
            const std::string bytes = ReadFileText(file);
            const std::optional<std::string> input = format.extract ? format.extract(bytes) : bytes;
            if (input)
                Replay(harness, file, *input);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, testing::ValuesIn(kHarnesses),
                         [](const testing::TestParamInfo<Harness>& info) { return info.param.name; });
