// The update checker against a local HTTPS server the test starts: a newer version is found, a download
// is kept only when it matches the signed list (and is never made runnable), every mismatch is refused
// with nothing left on disk, and an unreachable or misbehaving server is reported as such in time.
#include "support/LocalHttpsServer.h"
#include "update/CAutoUpdater.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velquin
{
namespace
{

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

class UpdateServerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        if (!server.Running())
            GTEST_SKIP() << "no local HTTPS server (python3 and openssl are installed by scripts/setup)";
        key = server.MakeKey();
        if (key.empty())
            GTEST_SKIP() << "no minisign (installed by scripts/setup)";
    }

    UpdateSettings Settings() const
    {
        UpdateSettings s;
        s.strServer = server.Url();
        s.strExeName = "Velquin";
        s.strPublicKey = key;
        s.strCaFile = server.CaFile().string();
        s.downloadFolder = downloads.Path() / "updates";
        s.nConnectTimeoutSec = 5;
        s.nCheckTimeoutSec = 10;
        s.nDownloadTimeoutSec = 20;
        return s;
    }

    // The version file offers installer under 9.1.0.0; the list gives listedBytes' size and hash.
    void Publish(const std::string& installer, const std::string& listedBytes,
                 const std::string& name = "setup.bin")
    {
        server.Put(server.Product() / "Velquin.txt", "1.0.0.0 old.bin\n9.1.0.0 " + name + "\n");
        if (!installer.empty())
            server.Put(server.Product() / name, installer);
        const fs::path list = server.Product() / "Velquin.list";
        server.Put(list, test::LocalHttpsServer::ListLine(listedBytes, name));
        ASSERT_TRUE(server.Sign(list));
    }

    test::LocalHttpsServer server;
    test::TempDir downloads;
    std::string key;
    std::atomic<bool> stop{false};
};

const std::string kInstaller = "#!/bin/sh\ntouch \"$HOME/installer-ran\"\n" + std::string(100000, 'x');

// A newer version is found; its download matches the list and is kept under its own name, not
// executable, with no temporary file beside it.
TEST_F(UpdateServerTest, NewerVersionIsFoundAndAVerifiedDownloadIsKeptNeverRun)
{
    Publish(kInstaller, kInstaller);
    CAutoUpdater updater(Settings(), "2.0.0.0");
    ASSERT_EQ(updater.CheckForUpdate(), CheckResult::Upgrade) << updater.m_strLastError;
    EXPECT_EQ(updater.OfferedVersion(), "9.1.0.0");
    EXPECT_EQ(updater.m_strUpgradeFile, "setup.bin");

    uint64_t lastDone = 0, lastTotal = 0;
    ASSERT_EQ(updater.DownloadUpdate(stop, [&](uint64_t done, uint64_t total)
                                     { lastDone = done, lastTotal = total; }),
              DownloadResult::Done)
        << updater.m_strLastError;
    EXPECT_EQ(updater.m_refusal, Refusal::None);
    EXPECT_EQ(updater.m_verifiedFile, downloads.Path() / "updates" / "setup.bin");
    EXPECT_EQ(FilesIn(downloads.Path() / "updates"), std::vector<std::string>{"setup.bin"});
    std::ifstream in(updater.m_verifiedFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kInstaller);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(updater.m_verifiedFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u) << "a kept download is never made executable";
    EXPECT_EQ(lastTotal, kInstaller.size());
    EXPECT_EQ(lastDone, kInstaller.size());
    EXPECT_FALSE(fs::exists(downloads.Path() / "installer-ran"));

    // A list signed the older way (the data itself, not its hash) verifies as well.
    ASSERT_TRUE(server.Sign(server.Product() / "Velquin.list", true));
    EXPECT_EQ(updater.DownloadUpdate(stop), DownloadResult::Done) << updater.m_strLastError;
}

// Every way a download can fail to match the signed list: refused with its reason, and nothing of it
// remains in the download folder.
TEST_F(UpdateServerTest, DownloadsThatDoNotMatchTheSignedListAreRefusedAndDeleted)
{
    struct Case
    {
        const char* id;
        std::function<void(UpdateServerTest&, UpdateSettings&)> arrange;
        DownloadResult result;
        Refusal refusal;
    };
    std::string other = kInstaller;
    other[20] = 'X';
    const Case cases[] = {
        {"other bytes of the listed size",
         [&](UpdateServerTest& t, UpdateSettings&) { t.Publish(other, kInstaller); }, DownloadResult::Refused,
         Refusal::HashMismatch},
        {"100 bytes short of the listed size",
         [&](UpdateServerTest& t, UpdateSettings&) { t.Publish(kInstaller.substr(100), kInstaller); },
         DownloadResult::Refused, Refusal::SizeMismatch},
        {"larger than listed, length announced",
         [&](UpdateServerTest& t, UpdateSettings&) { t.Publish(kInstaller + "tail", kInstaller); },
         DownloadResult::Refused, Refusal::TooLarge},
        {"endless, no length: cut off at the listed size",
         [&](UpdateServerTest& t, UpdateSettings&) { t.Publish("", kInstaller, "endless.bin"); },
         DownloadResult::Refused, Refusal::TooLarge},
        {"list changed after signing",
         [&](UpdateServerTest& t, UpdateSettings&)
         {
             t.Publish(other, kInstaller);
             t.server.Put(t.server.Product() / "Velquin.list",
                          test::LocalHttpsServer::ListLine(other, "setup.bin"));
         },
         DownloadResult::Refused, Refusal::BadList},
        {"list signed by another key",
         [&](UpdateServerTest& t, UpdateSettings&)
         {
             t.Publish(kInstaller, kInstaller);
             t.key = t.server.MakeKey(); // the settings keep the new key, the list the old signature
         },
         DownloadResult::Refused, Refusal::BadList},
        {"no signature",
         [&](UpdateServerTest& t, UpdateSettings&)
         {
             t.Publish(kInstaller, kInstaller);
             fs::remove(t.server.Product() / "Velquin.list.minisig");
         },
         DownloadResult::Refused, Refusal::BadList},
        {"file not in the list",
         [&](UpdateServerTest& t, UpdateSettings&)
         {
             t.Publish(kInstaller, kInstaller);
             t.server.Put(t.server.Product() / "Velquin.txt", "9.1.0.0 other.bin\n");
         },
         DownloadResult::Refused, Refusal::NotListed},
        {"no public key",
         [&](UpdateServerTest& t, UpdateSettings& s)
         { t.Publish(kInstaller, kInstaller), s.strPublicKey.clear(); },
         DownloadResult::Refused, Refusal::NoKey},
        {"installer missing on the server",
         [&](UpdateServerTest& t, UpdateSettings&)
         {
             t.Publish(kInstaller, kInstaller);
             fs::remove(t.server.Product() / "setup.bin");
         },
         DownloadResult::Failed, Refusal::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        UpdateSettings settings = Settings();
        c.arrange(*this, settings);
        if (!settings.strPublicKey.empty())
            settings.strPublicKey = key; // the key the case left current
        CAutoUpdater updater(settings, "2.0.0.0");
        ASSERT_EQ(updater.CheckForUpdate(), CheckResult::Upgrade) << updater.m_strLastError;
        EXPECT_EQ(updater.DownloadUpdate(stop), c.result) << updater.m_strLastError;
        EXPECT_EQ(updater.m_refusal, c.refusal);
        EXPECT_TRUE(updater.m_verifiedFile.empty());
        EXPECT_EQ(FilesIn(settings.downloadFolder), std::vector<std::string>{});
        key = server.MakeKey();
    }
}

// The check: what it finds, and that a server it cannot reach, cannot trust or that sends too much is
// reported as not reached or not fetched, within the time-outs.
TEST_F(UpdateServerTest, CheckResultsOfServersThatWorkAndServersThatDoNot)
{
    server.Put(server.Product() / "Velquin.txt", "1.0.0.0 old.bin\n1.2.0.0 new.bin\n");
    struct Case
    {
        const char* id;
        const char* installed;
        std::function<void(UpdateSettings&)> arrange;
        CheckResult result;
    };
    const Case cases[] = {
        {"update found", "1.1.0.0", [](UpdateSettings&) {}, CheckResult::Update},
        {"up to date", "1.2.0.0", [](UpdateSettings&) {}, CheckResult::UpToDate},
        {"installed version unknown", "", [](UpdateSettings&) {}, CheckResult::NoInstalledVersion},
        {"server down", "1.1.0.0", [](UpdateSettings& s) { s.strServer = "https://127.0.0.1:1"; },
         CheckResult::NoConnection},
        {"certificate not trusted", "1.1.0.0", [](UpdateSettings& s) { s.strCaFile.clear(); },
         CheckResult::NotFetched},
        {"plain http refused", "1.1.0.0", [](UpdateSettings& s) { s.strServer.replace(0, 5, "http"); },
         CheckResult::NotFetched},
        {"no version file", "1.1.0.0", [](UpdateSettings& s) { s.strExeName = "Other"; },
         CheckResult::NotFetched},
        {"endless version file cut off", "1.1.0.0", [](UpdateSettings& s) { s.strExeName = "endless"; },
         CheckResult::NotFetched},
        {"product name that is a path", "1.1.0.0", [](UpdateSettings& s) { s.strExeName = "../x"; },
         CheckResult::NotFetched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        UpdateSettings settings = Settings();
        c.arrange(settings);
        CAutoUpdater updater(settings, c.installed);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(updater.CheckForUpdate(), c.result) << updater.m_strLastError;
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(settings.nConnectTimeoutSec));
        if (c.result != CheckResult::Update)
        {
            EXPECT_EQ(updater.DownloadUpdate(stop), DownloadResult::NoRequest)
                << "nothing offered to download";
        }
    }
}

// A stop before the transfer leaves nothing behind.
TEST_F(UpdateServerTest, StoppedDownloadLeavesNothing)
{
    Publish(kInstaller, kInstaller);
    CAutoUpdater updater(Settings(), "2.0.0.0");
    ASSERT_EQ(updater.CheckForUpdate(), CheckResult::Upgrade);
    stop = true;
    EXPECT_EQ(updater.DownloadUpdate(stop), DownloadResult::Stopped);
    EXPECT_EQ(FilesIn(downloads.Path() / "updates"), std::vector<std::string>{});
}

} // namespace
} // namespace velquin
