// Committing an output file: whatever stood under the name before, the name ends up holding exactly the new
// bytes and nothing temporary is left beside it.
#include "store/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

// Reads in binary so the check compares the exact bytes committed.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(AtomicFile, ReplacesWhateverStoodUnderTheName)
{
    // What stands under the target name before the commit runs.
    enum class Before
    {
        Nothing,
        EmptyFile, // the name a saver reserved
        OlderFile,
        LinkToEmptyFile,
    };
    struct Case
    {
        const char* name;
        Before before;
        std::string bytes;
    };
    const Case cases[] = {
        {"new name", Before::Nothing, "new"},
        {"reserved empty file", Before::EmptyFile, "filled"},
        {"reserved file, empty output", Before::EmptyFile, ""},
        {"older file", Before::OlderFile, "newer"},
        {"link to an empty file", Before::LinkToEmptyFile, "not through the link"},
    };
    for (const Case& c : cases)
    {
        test::TempDir dir;
        const fs::path target = dir.Path() / "out.msg";
        const fs::path elsewhere = dir.Path() / "elsewhere";
        if (c.before == Before::EmptyFile)
            std::ofstream(target).close();
        // The older contents are longer than every new output, so bytes written over them without
        // truncating would leave a tail that fails the comparison below.
        if (c.before == Before::OlderFile)
            std::ofstream(target) << "older contents, longer than the new";
        if (c.before == Before::LinkToEmptyFile)
        {
            std::ofstream(elsewhere).close();
            // The target becomes a link to "elsewhere"; the commit must replace the link itself,
            // so "elsewhere" has to stay empty afterwards.
            fs::create_symlink(elsewhere, target);
        }

        CommitFileAtomically(target, c.bytes, "SaveAs");

        EXPECT_FALSE(fs::is_symlink(target)) << c.name;
        EXPECT_EQ(ReadAll(target), c.bytes) << c.name;
        if (c.before == Before::LinkToEmptyFile)
            EXPECT_EQ(fs::file_size(elsewhere), 0u) << c.name;
        // Counts every directory entry except "elsewhere": only the target itself should remain,
        // so any leftover temporary file raises the count above one.
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            entries += entry.path() != elsewhere;
        EXPECT_EQ(entries, 1u) << c.name << ": something temporary was left";
    }
}
