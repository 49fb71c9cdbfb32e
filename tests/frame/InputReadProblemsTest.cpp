// Why a chosen input could not be read, in the words the boxes add to "Invalid file" and "No file found".
#include "frame/InputReadProblems.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace velquin
{
namespace
{
namespace fs = std::filesystem;

TEST(InputReadProblems, TheUnreadableFileOrFolderIsNamedWithTheReason)
{
    test::TempDir dir;
    fs::create_directories(dir / "mail" / "Local Folders");
    struct Case
    {
        fs::path path;
        std::string said;
    };
    std::vector<Case> cases = {
        {dir / "mail", ""},
        {dir / "gone",
         "The path " + (dir / "gone").string() + " could not be read: No such file or directory"},
    };
    if (::geteuid() != 0)
    {
        // The folder below the chosen one that could not be listed, not the chosen one.
        fs::create_directories(dir / "locked" / "Profiles" / "deep");
        fs::permissions(dir / "locked" / "Profiles", fs::perms::none);
        cases.push_back({dir / "locked", "The folder " + (dir / "locked" / "Profiles").string() +
                                             " could not be read: Permission denied"});
    }
    for (const Case& c : cases)
        EXPECT_EQ(InputReadProblem(c.path), c.said) << c.path;
    if (::geteuid() != 0)
        fs::permissions(dir / "locked" / "Profiles", fs::perms::owner_all);

    // The boxes name a few files, then how many more.
    SourceSelection selection;
    for (int i = 1; i <= 7; ++i)
        selection.m_arrUnreadableFiles.push_back("/m/box" + std::to_string(i) + ": Permission denied");
    EXPECT_EQ(
        UnreadableFilesText(selection),
        "\nThe file /m/box1 could not be read: Permission denied\nThe file /m/box2 could not be read: "
        "Permission denied\nThe file /m/box3 could not be read: Permission denied\nThe file /m/box4 could "
        "not be read: Permission denied\nThe file /m/box5 could not be read: Permission denied\n... and 2 "
        "more");
}

} // namespace
} // namespace velquin
