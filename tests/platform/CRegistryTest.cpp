// The settings store behind the registry wrapper: value types, missing and read-only files, defaults,
// enumeration.
#include "platform/CRegistry.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velquin;
namespace fs = std::filesystem;

namespace
{

// Each test gets its own temporary folder and points the process-wide settings store at a user
// file and a system file inside it. Because the store is one shared instance, TearDown hands it
// the default files again, so later tests never read files from a folder that TempDir has already
// deleted.
class CRegistryTest : public ::testing::Test
{
protected:
    // Only the names are set here. Neither file exists until a test writes it, which the
    // missing-files test relies on.
    void SetUp() override { Use(m_dir / "user.ini", m_dir / "system.ini"); }
    void TearDown() override
    {
        SettingsStore::Instance().SetFiles(SettingsStore::DefaultUserFile(),
                                           SettingsStore::DefaultSystemFile());
    }
    // The paths are kept so that a test writes and inspects the same files the store was given.
    void Use(const fs::path& user, const fs::path& system)
    {
        m_user = user;
        m_system = system;
        SettingsStore::Instance().SetFiles(user, system);
    }
    static void Write(const fs::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    test::TempDir m_dir;
    fs::path m_user, m_system;
};

// The section header the value lines go under. The trailing newline lets value lines be appended
// straight after it.
const char* kProgramKey = "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin]\n";

// Root may write any file whatever its mode, so under root (as CI runs) a check of modes runs as nobody,
// to whom they hold, with the settings folder given to nobody (the store reads no folder of another
// user); the saved user id brings root back afterwards.
class AsNobody
{
public:
    // Only a root process acts. It gives the folder to uid and gid 65534, then drops its real and
    // effective ids but keeps saved uid 0, which is what lets the destructor return to root. If
    // chown fails, nothing is dropped and Held reports false.
    explicit AsNobody(const fs::path& dir)
    {
        if (::geteuid() != 0)
            return;
        if (::chown(dir.c_str(), 65534, 65534) != 0)
            return;
        m_dropped = ::setresuid(65534, 65534, 0) == 0;
    }
    ~AsNobody()
    {
        if (m_dropped)
            (void)::setresuid(0, 0, 0);
    }
    // True when the mode checks already bind, either because the process is not root or because it
    // now runs as nobody.
    bool Held() const { return m_dropped || ::geteuid() != 0; }

private:
    bool m_dropped = false;
};

} // namespace

TEST_F(CRegistryTest, ReadsEachValueTypeAsTheRegistryWould)
{
    ::setenv("VELQUIN_TEST_VAR", "/opt/x", 1);
    // Each escaped pair in the source becomes one backslash in the file, and the store reads that
    // pair as a single backslash. The %VELQUIN_TEST_VAR% reference expands to the value set just
    // above, while the lone "100%" stays as written.
    Write(m_system, std::string(kProgramKey) + "Path=sz:C:\\\\Program Files\\\\Velquin\n"
                                               "Help=expand_sz:%VELQUIN_TEST_VAR%/help and 100%\n"
                                               "AppTheme=dword:5\n"
                                               "HelpType=sz:1\n"
                                               "Blob=hex:01,02\n"
                                               "@=sz:default value\n"
                                               "Cut=sz:before\\0after\n");
    CRegistry reg;
    ASSERT_TRUE(reg.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read));
    // The opened key's path is the root's name joined to the product key, without the brackets of
    // the section header.
    EXPECT_EQ(reg.m_strKeyPath, "HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Velquin");

    struct StringCase
    {
        const char* name;
        bool ok;
        std::string expected;
    };
    // A failed read returns false and leaves the caller's text untouched, which is what
    // "unchanged" checks. The empty name reads the value stored under "@".
    const StringCase strings[] = {
        {"Path", true, "C:\\Program Files\\Velquin"},
        {"path", true, "C:\\Program Files\\Velquin"}, // names are case-insensitive
        {"Help", true, "/opt/x/help and 100%"},
        {"", true, "default value"},
        {"Cut", true, "before"}, // up to the first null character
        {"AppTheme", false, "unchanged"},
        {"Blob", false, "unchanged"},
        {"Missing", false, "unchanged"},
    };
    for (const auto& c : strings)
    {
        std::string text = "unchanged";
        EXPECT_EQ(reg.ReadString(c.name, text), c.ok) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }

    struct DwordCase
    {
        const char* name;
        bool anyType;
        bool ok;
        uint32_t expected;
    };
    // Taken as any four bytes, the stored 31 00 00 00 read little-endian gives 0x31. Blob holds
    // only two bytes, so it fails and v keeps 77.
    const DwordCase dwords[] = {
        {"AppTheme", false, true, 5},   {"HelpType", false, false, 77}, // a string is not a double word...
        {"HelpType", true, true, 0x31}, // ...unless any four bytes are taken: "1" then a null, UTF-16LE
        {"Blob", true, false, 77},      // fewer than four bytes stored
        {"Missing", true, false, 77},
    };
    for (const auto& c : dwords)
    {
        uint32_t v = 77;
        EXPECT_EQ(reg.ReadDword(c.name, v, c.anyType), c.ok) << c.name;
        EXPECT_EQ(v, c.expected) << c.name;
    }
}

// Neither file exists, so Open fails and every read leaves its default. The write fails without
// creating the user file.
TEST_F(CRegistryTest, MissingFilesGiveDefaultsWithoutError)
{
    CRegistry reg;
    EXPECT_FALSE(reg.Open(RegRoot::LocalMachine, kProductKey));
    EXPECT_FALSE(reg.IsOpen());
    std::string text = "default";
    EXPECT_FALSE(reg.ReadString("Path", text));
    EXPECT_EQ(text, "default");
    EXPECT_FALSE(reg.WriteString("UninstallURL", "x"));
    EXPECT_FALSE(fs::exists(m_user)); // nothing written when no key is open
}

TEST_F(CRegistryTest, ReadOnlyFileOpensForReadingOnly)
{
    Write(m_user, std::string(kProgramKey) + "Path=sz:/opt/velquin\n");
    ::chmod(m_user.c_str(), 0444);
    // Built after the file is written and set to mode 0444. Nobody may still read the file but not
    // write it.
    AsNobody nobody(m_dir.Path());
    if (!nobody.Held())
        GTEST_SKIP() << "root may write any file, and could not run as nobody";
    CRegistry reg;
    // Full access fails because the user file cannot be written, yet read access still opens.
    EXPECT_FALSE(reg.Open(RegRoot::LocalMachine, kProductKey, RegAccess::All));
    ASSERT_TRUE(reg.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read));
    std::string text;
    EXPECT_TRUE(reg.ReadString("Path", text));
    EXPECT_EQ(text, "/opt/velquin");
    EXPECT_FALSE(reg.WriteString("Path", "elsewhere"));
}

TEST_F(CRegistryTest, WrittenValuesReadBackAndKeepOtherValues)
{
    Write(m_system, std::string(kProgramKey) + "ProductName=sz:Velquin\n");
    Write(m_user, std::string(kProgramKey) + "Keep=dword:1\n");
    {
        CRegistry reg;
        ASSERT_TRUE(reg.Open(RegRoot::LocalMachine, kProductKey));
        // A newline, a backslash and a tab must survive the file's escaping on the way out and
        // back.
        EXPECT_TRUE(reg.WriteString("UninstallURL", "line one\nline two \\ tab\t"));
        EXPECT_TRUE(reg.WriteDword("AutoUpdate", 1));
    }
    // The reads below therefore check what reached the disk, not the store's memory.
    SettingsStore::Instance().SetFiles(m_user, m_system); // read the files afresh
    CRegistry reg;
    ASSERT_TRUE(reg.Open(RegRoot::LocalMachine, kProductKey));
    std::string text;
    EXPECT_TRUE(reg.ReadString("UninstallURL", text));
    EXPECT_EQ(text, "line one\nline two \\ tab\t");
    uint32_t v = 0;
    EXPECT_TRUE(reg.ReadDword("AutoUpdate", v));
    EXPECT_EQ(v, 1u);
    // Rewriting the user file keeps its older value, and the system file's value still shows
    // through the same key.
    EXPECT_TRUE(reg.ReadDword("Keep", v));
    EXPECT_TRUE(reg.ReadString("ProductName", text));
    EXPECT_EQ(text, "Velquin");
    // Writes never touch the machine's file.
    std::ifstream system(m_system);
    std::string all((std::istreambuf_iterator<char>(system)), {});
    EXPECT_EQ(all.find("UninstallURL"), std::string::npos);
}

TEST_F(CRegistryTest, EnumeratesSubKeysOfBothFilesAndStartsOverAtTheEnd)
{
    // The two spellings of DefaultIcon across the files count as one subkey, and shell\open
    // contributes only its first level, "shell".
    Write(m_system, "[HKEY_CLASSES_ROOT\\txtfile\\DefaultIcon]\n@=sz:icon.png\n"
                    "[HKEY_CLASSES_ROOT\\txtfile\\shell\\open]\n");
    Write(m_user, "[HKEY_CLASSES_ROOT\\txtfile\\Extra]\n[HKEY_CLASSES_ROOT\\txtfile\\defaulticon]\n");
    CRegistry classes;
    ASSERT_TRUE(classes.Open(RegRoot::ClassesRoot, "txtfile", RegAccess::Read));
    std::vector<std::string> names;
    std::string name;
    while (classes.EnumSubKeys(name))
        names.push_back(name);
    // The order is case-insensitive, so defaulticon comes before Extra. The spelling returned is
    // the user file's.
    EXPECT_EQ(names, (std::vector<std::string>{"defaulticon", "Extra", "shell"})); // once each, sorted
    // Once a call has returned false at the end, the next call starts again from the first subkey.
    ASSERT_TRUE(classes.EnumSubKeys(name)); // a new enumeration after the end
    EXPECT_EQ(name, "defaulticon");
}

TEST(CRegistryNames, RootNames)
{
    EXPECT_EQ(CRegistry::RootName(RegRoot::CurrentUser), "HKEY_CURRENT_USER");
    EXPECT_EQ(CRegistry::RootName(RegRoot::DynData), "HKEY_DYN_DATA");
    // A value outside the known roots gives this fixed text instead of failing.
    EXPECT_EQ(CRegistry::RootName(static_cast<RegRoot>(7)), "CRegistry needs an update!");
}
