// The per-run private folder: its mode, its work folders and a planted link at a work folder's place.
#include "platform/TempFolders.h"

#include "engine/WorkFolder.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velquin;
namespace fs = std::filesystem;

class TempFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { TempFolders::Instance().SetBase(m_base.Path()); }
    void TearDown() override { TempFolders::Instance().SetBase({}); }
    test::TempDir m_base;
};

TEST_F(TempFoldersTest, RunFolderIsPrivateAndHoldsTheWorkFolders)
{
    const fs::path run = TempFolders::Instance().RunFolder();
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.parent_path(), m_base.Path());
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const fs::path work = MakeTempWorkFolder();
    EXPECT_EQ(work, run / "Orvanta1");
    // The attachments folder is the work folder's name followed by "Attachments", beside it.
    EXPECT_EQ(MakeAttachmentFolder(), run / "Orvanta1Attachments");
    for (const char* name : {kPreviewFolderName, kSaverFolderName, kDownloadFolderName})
        EXPECT_EQ(TempFolders::Instance().WorkFolder(name), run / name);
    ASSERT_EQ(::lstat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFoldersTest, PlantedLinkOrFileIsRefused)
{
    const fs::path run = TempFolders::Instance().RunFolder();
    test::TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.Path(), run / "Orvanta1");
    EXPECT_TRUE(MakeTempWorkFolder().empty());
    std::ofstream(run / "Tuvak") << "x";
    EXPECT_TRUE(TempFolders::Instance().WorkFolder("Tuvak").empty());
}

TEST_F(TempFoldersTest, RemovedFolderIsMadeAgainAndRemoveAllLeavesNothing)
{
    const fs::path first = TempFolders::Instance().RunFolder();
    fs::remove_all(first);
    const fs::path second = MakeTempWorkFolder();
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(fs::is_directory(second));
    TempFolders::Instance().RemoveAll();
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_empty(m_base.Path()));
}

TEST_F(TempFoldersTest, WritingNeverFollowsALink)
{
    const fs::path work = MakeTempWorkFolder();
    test::TempDir elsewhere;
    const fs::path target = elsewhere / "victim";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, work / "Temp.eml");
    EXPECT_FALSE(WriteWholeFile(work / "Temp.eml", "mail", 4));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

// What the clean-up and the save may remove as a file of the run's: only a path that still lies inside the
// run folder once links and ".." are resolved, never the folder itself or a neighbour whose name starts
// with the run folder's.
TEST_F(TempFoldersTest, InsidePrivateFolderOnlyWhenResolvedBelowIt)
{
    const fs::path run = TempFolders::Instance().RunFolder();
    ASSERT_FALSE(run.empty());
    test::TempDir elsewhere;
    fs::create_directory(run / "sub");
    fs::create_directory_symlink(elsewhere.Path(), run / "out");
    fs::create_directory(run.string() + "2");
    const struct
    {
        fs::path path;
        bool inside;
    } cases[] = {
        {"", false},
        {run, false},
        {run / "", false},
        {run / "a.ics", true},
        {run / "sub" / "b.ics", true},
        {run / "sub" / "..", false},
        {run / ".." / "x", false},
        {run / "out" / "c.ics", false},
        {run.string() + "2" + "/d.ics", false},
        {elsewhere / "e.ics", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsidePrivateFolder(c.path), c.inside) << c.path;
    fs::remove_all(run.string() + "2");
}
