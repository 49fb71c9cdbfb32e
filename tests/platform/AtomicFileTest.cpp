// Committing an output file: whatever stood under the name before, the name ends up holding exactly the new
// bytes and nothing temporary is left beside it.
#include "platform/AtomicFile.h"
#include "platform/CRdoError.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace velquin;
using velquin::test::ReadFileText;
namespace fs = std::filesystem;

namespace
{

} // namespace

TEST(AtomicFile, ReplacesWhateverStoodUnderTheName)
{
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
        if (c.before == Before::OlderFile)
            std::ofstream(target) << "older contents, longer than the new";
        if (c.before == Before::LinkToEmptyFile)
        {
            std::ofstream(elsewhere).close();
            fs::create_symlink(elsewhere, target);
        }

        CommitFileAtomically(target, c.bytes, "SaveAs");

        EXPECT_FALSE(fs::is_symlink(target)) << c.name;
        EXPECT_EQ(ReadFileText(target), c.bytes) << c.name;
        if (c.before == Before::LinkToEmptyFile)
            EXPECT_EQ(fs::file_size(elsewhere), 0u) << c.name;
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            entries += entry.path() != elsewhere;
        EXPECT_EQ(entries, 1u) << c.name << ": something temporary was left";
    }
}

// An unnamed output file takes a name only where nothing stands: a file, a folder or a link (even a
// broken one) under the name is left as it was. Never named, it leaves nothing behind.
TEST(UnnamedOutputFile, TakesOnlyAFreeNameAndVanishesUnnamed)
{
    test::TempDir dir;
    std::ofstream(dir.Path() / "file") << "older";
    std::filesystem::create_directory(dir.Path() / "folder");
    std::filesystem::create_symlink(dir.Path() / "nowhere", dir.Path() / "broken");
    {
        UnnamedOutputFile file;
        ASSERT_TRUE(file.Create(dir.Path(), "new bytes", "SaveAs"));
        for (const char* taken : {"file", "folder", "broken"})
            EXPECT_FALSE(file.TakeName(dir.Path() / taken)) << taken;
        EXPECT_TRUE(file.TakeName(dir.Path() / "free"));
    }
    EXPECT_EQ(ReadFileText(dir.Path() / "free"), "new bytes");
    EXPECT_EQ(ReadFileText(dir.Path() / "file"), "older");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "nowhere"));
    {
        UnnamedOutputFile file;
        ASSERT_TRUE(file.Create(dir.Path(), "never named", "SaveAs"));
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 4u);
    // A missing folder is an error of the name, not of the write.
    UnnamedOutputFile file;
    ASSERT_TRUE(file.Create(dir.Path(), "x", "SaveAs"));
    EXPECT_THROW(file.TakeName(dir.Path() / "missing" / "x"), CRdoError);
}
