// Files planted around a start: the settings file and its folder, the single-instance lock and the
// run folders in the temporary folder. Each row plants something, then starts the way the program does
// (lock folder, settings read, a setting written, the run folder made) and checks that nothing hangs,
// that nothing planted is read or written through, and that what belongs to the user still works.
#include "platform/CRegistry.h"
#include "platform/TempFolders.h"

#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

const char* kPlantedSettings = "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin]\nAppTheme=dword:5\n";

using velquin::test::ScopedEnv;

struct Start
{
    fs::path lockFolder;
    bool valueRead = false;
    bool written = false;
    fs::path run;
};

// What the program's start does with the files around it, in its order.
Start StartLikeTheProgram()
{
    Start start;
    start.lockFolder = InstanceLockFolder();
    CRegistry key;
    uint32_t theme = 0;
    start.valueRead =
        key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read) && key.ReadDword("AppTheme", theme);
    start.written = SettingsStore::Instance().SetValue("HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin",
                                                       "Path", RegValue{RegType::String, "/opt/velquin"});
    start.run = TempFolders::Instance().RunFolder();
    return start;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A run folder left by a run that was killed: made by a child process that dies without cleaning up.
fs::path RunFolderOfAKilledRun(const fs::path& base)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipeFds[0]);
        TempFolders::Instance().SetBase(base);
        const std::string run = TempFolders::Instance().RunFolder().string();
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], run.data(), run.size());
        ::raise(SIGKILL);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return n > 0 ? fs::path(std::string(buffer, static_cast<size_t>(n))) : fs::path();
}

class HostileStartTest : public ::testing::Test
{
public: // the rows of the table plant through the fixture
    void SetUp() override
    {
        fs::create_directories(config);
        fs::create_directories(tmp);
        SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(), m_dir / "system.ini");
        TempFolders::Instance().SetBase(tmp);
    }
    void TearDown() override
    {
        TempFolders::Instance().SetBase({});
        SettingsStore::Instance().SetFiles({}, {});
    }

    test::TempDir m_dir;
    const fs::path config = m_dir / "config";
    const fs::path settingsFolder = config / "velquin";
    const fs::path settingsFile = settingsFolder / "settings.ini";
    const fs::path tmp = m_dir / "tmp";
    const fs::path outside = m_dir / "outside";
    ScopedEnv m_xdg{"XDG_CONFIG_HOME", config.c_str()};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", nullptr};
};

} // namespace

TEST_F(HostileStartTest, PlantedSettingsAreNeitherFollowedNorWaitedOn)
{
    struct Case
    {
        const char* name;
        std::function<void(HostileStartTest&)> plant;
        bool valueRead;  // the planted AppTheme is taken
        bool written;    // a setting can be written
        bool lockInside; // the lock lives in the settings folder
        bool rootOnly = false;
    };
    const auto folder = [](HostileStartTest& t, mode_t mode)
    {
        fs::create_directories(t.settingsFolder);
        std::ofstream(t.settingsFile) << kPlantedSettings;
        ::chmod(t.settingsFolder.c_str(), mode);
    };
    const Case cases[] = {
        {"settings of our own are read and written", [&](HostileStartTest& t) { folder(t, 0700); }, true,
         true, true},
        {"the settings file is a pipe",
         [](HostileStartTest& t)
         {
             fs::create_directories(t.settingsFolder);
             ::mkfifo(t.settingsFile.c_str(), 0600);
         },
         false, false, true},
        {"the settings file links to /dev/zero",
         [](HostileStartTest& t)
         {
             fs::create_directories(t.settingsFolder);
             fs::create_symlink("/dev/zero", t.settingsFile);
         },
         false, false, true},
        {"the settings file is larger than any settings file",
         [](HostileStartTest& t)
         {
             fs::create_directories(t.settingsFolder);
             std::ofstream(t.settingsFile)
                 << kPlantedSettings << std::string(SettingsStore::kMaxFileBytes, ';');
         },
         false, false, true},
        {"the settings folder can be written by others", [&](HostileStartTest& t) { folder(t, 0777); }, false,
         false, false},
        {"the settings folder belongs to another user",
         [&](HostileStartTest& t)
         {
             folder(t, 0755);
             [[maybe_unused]] int r = ::chown(t.settingsFolder.c_str(), 65534, 65534);
         },
         false, false, false, true},
        {"a link at the old temporary name of the settings file",
         [&](HostileStartTest& t)
         {
             folder(t, 0700);
             fs::create_directories(t.outside);
             std::ofstream(t.outside / "victim") << "kept";
             fs::create_symlink(t.outside / "victim",
                                t.settingsFile.string() + ".tmp" + std::to_string(::getpid()));
         },
         true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::geteuid() != 0)
            continue;                                      // only root can give a folder away
        test::Watchdog watchdog(std::chrono::seconds(60)); // a pipe read without O_NONBLOCK hangs here
        fs::remove_all(config);
        fs::remove_all(outside);
        fs::create_directories(config);
        c.plant(*this);
        const mode_t typeBefore = ModeOf(settingsFile) & S_IFMT;
        const std::string textBefore =
            fs::is_regular_file(settingsFile) ? test::ReadFileText(settingsFile) : "";
        SettingsStore::Instance().SetFiles(settingsFile, m_dir / "system.ini"); // read afresh

        const Start start = StartLikeTheProgram();

        EXPECT_EQ(start.valueRead, c.valueRead);
        EXPECT_EQ(start.written, c.written);
        EXPECT_EQ(start.lockFolder == settingsFolder, c.lockInside) << start.lockFolder;
        EXPECT_FALSE(start.run.empty());
        if (c.written)
        {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settingsFile)));
            EXPECT_EQ(ModeOf(settingsFile) & 0777, 0600u);
            EXPECT_NE(test::ReadFileText(settingsFile).find("Path=sz:/opt/velquin"), std::string::npos);
        }
        else
        {
            // What could not be read is not replaced.
            EXPECT_EQ(ModeOf(settingsFile) & S_IFMT, typeBefore);
            if (typeBefore == S_IFREG)
                EXPECT_EQ(test::ReadFileText(settingsFile), textBefore);
        }
        if (fs::exists(outside / "victim"))
            EXPECT_EQ(test::ReadFileText(outside / "victim"), "kept");
        ::chmod(settingsFolder.c_str(), 0700);
    }
}

// Without HOME and XDG_CONFIG_HOME the settings go to the home the user database names, never to a
// folder of the shared temporary folder that another user could have made first.
TEST_F(HostileStartTest, NoHomeInTheEnvironmentFallsBackToTheUsersOwnHome)
{
    ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    const fs::path file = SettingsStore::DefaultUserFile();
    const std::string temporary = fs::temp_directory_path().string();
    EXPECT_NE(file.string().rfind(temporary, 0), 0u) << file;
    EXPECT_NE(file.string().rfind("/tmp/", 0), 0u) << file;
    if (!file.empty())
    {
        EXPECT_EQ(file.filename(), "settings.ini");
        EXPECT_EQ(file.parent_path().parent_path().filename(), ".config");
    }
}

// A run folder of a run that was killed is removed at the next start; a live run's, a look-alike without
// the lock, and a link named like a run folder stay, and nothing a link leads to is touched.
TEST_F(HostileStartTest, StaleRunFoldersOfKilledRunsAreRemovedAtStart)
{
    const fs::path killed = RunFolderOfAKilledRun(tmp);
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(fs::is_directory(killed));
    std::ofstream(killed / "Temp.eml") << "left behind";

    // A live run: its lock is held (by this process, through a descriptor of its own).
    const fs::path live = tmp / "velquin-LiveRn";
    fs::create_directory(live);
    const int liveLock = ::open((live / kRunLockName).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(liveLock, LOCK_EX | LOCK_NB), 0);
    const fs::path lookAlike = tmp / "velquin-NoLock";
    fs::create_directory(lookAlike);
    fs::create_directories(outside / "velquin-Target");
    std::ofstream(outside / "velquin-Target" / kRunLockName) << "";
    std::ofstream(outside / "velquin-Target" / "keep") << "kept";
    fs::create_symlink(outside / "velquin-Target", tmp / "velquin-Linked");

    const Start start = StartLikeTheProgram();

    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::is_directory(live));
    EXPECT_TRUE(fs::is_directory(lookAlike));
    EXPECT_TRUE(fs::is_symlink(tmp / "velquin-Linked"));
    EXPECT_EQ(test::ReadFileText(outside / "velquin-Target" / "keep"), "kept");
    EXPECT_TRUE(fs::is_directory(start.run));
    // The new run's own folder is locked while it lives: another start leaves it alone.
    EXPECT_EQ(RemoveStaleRunFolders(tmp), 0);
    EXPECT_TRUE(fs::is_directory(start.run));
    ::close(liveLock);
}
