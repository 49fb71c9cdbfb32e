// The product's settings as the window reads them: the start-up update check whatever type AutoUpdate is
// stored as, the edition About shows, and where Help Topics finds the help book when the settings name
// no install folder (the program run from its build folder has a copy beside it).
#include "frame/ProductLinks.h"

#include "VelquinBuildInfo.h"
#include "platform/CRegistry.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

class ProductLinksTest : public ::testing::Test
{
protected:
    void SetUp() override { SettingsStore::Instance().SetFiles(m_dir.Path() / "user.ini", m_system); }
    void TearDown() override
    {
        SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(),
                                           SettingsStore::DefaultSystemFile());
    }
    // The program's key as an installer left it in the machine's file.
    void Install(const std::string& values)
    {
        std::ofstream(m_system, std::ios::binary) << "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin]\n"
                                                  << values;
        SettingsStore::Instance().SetFiles(m_dir.Path() / "user.ini", m_system);
    }

    test::TempDir m_dir;
    fs::path m_system = m_dir.Path() / "system.ini";
};

} // namespace

// AutoUpdate turns the start-up check on when it is 1, stored as the wizard writes it or as text.
TEST_F(ProductLinksTest, AutoUpdateIsReadWhateverTypeItIsStoredAs)
{
    struct Case
    {
        const char* stored;
        int expected;
    };
    const Case cases[] = {
        {"AutoUpdate=dword:1\n", 1}, {"AutoUpdate=dword:0\n", 0},         {"AutoUpdate=dword:2\n", 0},
        {"AutoUpdate=sz:1\n", 1},    {"AutoUpdate=sz: 1 \n", 1},          {"AutoUpdate=sz:0\n", 0},
        {"AutoUpdate=sz:yes\n", 0},  {"AutoUpdate=sz:1x\n", 0},           {"AutoUpdate=sz:\n", 0},
        {"AutoUpdate=hex:01\n", 0},  {"AutoUpdate=hex:01,00,00,00\n", 1}, {"Other=dword:1\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Install(c.stored);
        EXPECT_EQ(ReadProductLinks().bAutoUpdate, c.expected);
    }
}

// A tick given on a machine where the program's key does not exist yet is kept: the key is made.
TEST_F(ProductLinksTest, CreateMakesTheMissingKeyWithItsFirstValue)
{
    CRegistry key;
    ASSERT_FALSE(key.Open(RegRoot::LocalMachine, kProductKey));
    ASSERT_TRUE(key.Create(RegRoot::LocalMachine, kProductKey));
    ASSERT_TRUE(key.WriteDword("AutoUpdate", 1));
    EXPECT_EQ(ReadProductLinks().bAutoUpdate, 1);
    key.Close();
    EXPECT_TRUE(key.Open(RegRoot::LocalMachine, kProductKey));
}

// About names the installer's edition, else the build's own: never an empty "Edition :".
TEST_F(ProductLinksTest, EditionFallsBackToTheBuildsOwn)
{
    EXPECT_EQ(ReadAboutSettings().strEdition, VELQUIN_EDITION_TEXT);
    EXPECT_NE(std::string(VELQUIN_EDITION_TEXT), "");
    Install("Edition=sz:Technician\n");
    EXPECT_EQ(ReadAboutSettings().strEdition, "Technician");
    Install("Edition=sz:\n");
    EXPECT_EQ(ReadAboutSettings().strEdition, VELQUIN_EDITION_TEXT);
}

// Without a Path setting the book is looked for where the program's files are installed, then beside the
// program; a Path that is set is the only place looked at.
TEST_F(ProductLinksTest, HelpBookOfTheInstallOrTheProgramsFolder)
{
    const fs::path installed = m_dir.Path() / "share" / "velquin";
    const fs::path beside = m_dir.Path() / "bin";
    for (const fs::path& folder : {installed, beside})
    {
        fs::create_directories(folder / "help");
        std::ofstream(folder / kHelpBookFile) << "[OPTIONS]\n";
    }
    const fs::path empty = m_dir.Path() / "empty";
    fs::create_directories(empty);

    struct Case
    {
        const char* id;
        std::string path; // the Path setting
        std::vector<fs::path> folders;
        fs::path expected; // empty: not installed
    };
    const Case cases[] = {
        {"installed book first", "", {installed, beside}, installed / kHelpBookFile},
        {"the program's folder when nothing is installed", "", {empty, beside}, beside / kHelpBookFile},
        {"no book anywhere", "", {empty}, {}},
        {"no folders known", "", {}, {}},
        {"Path set: only its book", empty.string(), {installed, beside}, {}},
        {"Path set to a folder with a book", beside.string(), {empty}, beside / kHelpBookFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Install("Path=sz:" + c.path + "\n");
        const HelpTarget target = ResolveHelpTopics(1, c.folders);
        EXPECT_EQ(target.kind, c.expected.empty() ? HelpTarget::Kind::NotInstalled : HelpTarget::Kind::Book);
        EXPECT_EQ(target.path, c.expected.empty() ? fs::path() : fs::canonical(c.expected));
    }

    // This test program runs from the build folder, as scripts/run starts the program: the build put the
    // book beside it.
    Install("");
    const HelpTarget fromBuild = ResolveHelpTopics(0, ProgramDataFolders());
    ASSERT_EQ(fromBuild.kind, HelpTarget::Kind::Book);
    EXPECT_EQ(fromBuild.path, fs::canonical(fs::path(VELQUIN_BINARY_DIR) / kHelpBookFile));
}
