// The update checker and the download of a verified installer.
#include "update/CAutoUpdater.h"

#include "VelquinBuildInfo.h"
#include "platform/CRegistry.h"
#include "platform/FileWrite.h"
#include "platform/HttpsFetch.h"
#include "platform/OutputFile.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "platform/WebLink.h"
#include "update/Sha256.h"
#include "update/SignedList.h"

#include <cstdio>
#include <unistd.h>

namespace velquin
{
namespace
{

// The maker's update server; the UpdateServer setting names another (tests name a local one).
constexpr const char* kDefaultServer = "https://update.orvanta.com";
constexpr const char* kDefaultExeName = "Velquin";

bool IsFetchUnreachable(FetchStatus status)
{
    return status == FetchStatus::CouldNotConnect || status == FetchStatus::TimedOut;
}

} // namespace

UpdateSettings ReadUpdateSettings()
{
    UpdateSettings settings;
    CRegistry key;
    key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read);
    settings.strServer = key.ReadStringOr("UpdateServer", kDefaultServer);
    while (!settings.strServer.empty() && settings.strServer.back() == '/')
        settings.strServer.pop_back();
    settings.strExeName = key.ReadStringOr("ExeName", kDefaultExeName);
    settings.strPublicKey = key.ReadStringOr("UpdatePublicKey", VELQUIN_UPDATE_PUBLIC_KEY);
    settings.strCaFile = key.ReadStringOr("UpdateCaFile", "");
    const std::filesystem::path privateFolder = SettingsStore::Instance().PrivateFolder();
    if (!privateFolder.empty())
        settings.downloadFolder = privateFolder / "updates";
    return settings;
}

CAutoUpdater::CAutoUpdater(UpdateSettings settings, std::string installedVersion)
    : m_settings(std::move(settings)), m_strInstalledVersion(std::move(installedVersion))
{
}

std::string CAutoUpdater::ServerPath(const std::string& file) const
{
    return m_settings.strServer + "/upgrade/" + m_settings.strExeName + "/" + file;
}

HttpsOptions CAutoUpdater::SmallFileOptions() const
{
    HttpsOptions options;
    options.strCaFile = m_settings.strCaFile;
    options.nConnectTimeoutSec = m_settings.nConnectTimeoutSec;
    options.nTotalTimeoutSec = m_settings.nCheckTimeoutSec;
    return options;
}

std::string CAutoUpdater::OfferedVersion() const
{
    return m_bUpgradeFound ? m_strUpgradeVersion : m_bUpdateFound ? m_strUpdateVersion : std::string();
}

CheckResult CAutoUpdater::CheckForUpdate()
{
    m_bUpdateFound = m_bUpgradeFound = false;
    m_strUpdateVersion.clear();
    m_strUpdateFile.clear();
    m_strUpgradeVersion.clear();
    m_strUpgradeFile.clear();
    const std::optional<UpdateVersion> installed = ParseInstalledVersion(m_strInstalledVersion);
    if (!installed)
        return CheckResult::NoInstalledVersion;
    // The name becomes part of the address: a plain name only, and the server an https address.
    if (!IsPlainFileName(m_settings.strExeName) || !IsWebLink(m_settings.strServer) ||
        m_settings.strServer.compare(0, 8, "https://") != 0)
        return CheckResult::NotFetched;

    HttpsOptions options = SmallFileOptions();
    options.nMaxBytes = kMaxVersionFileBytes;
    std::string text;
    const FetchResult fetched = HttpsGetText(ServerPath(m_settings.strExeName + ".txt"), options, text);
    if (fetched.status != FetchStatus::Ok)
    {
        m_strLastError = fetched.strError;
        return IsFetchUnreachable(fetched.status) ? CheckResult::NoConnection : CheckResult::NotFetched;
    }

    const VersionCheck check = CompareVersionFile(*installed, text);
    if (check.upgrade)
    {
        m_bUpgradeFound = true;
        m_strUpgradeVersion = check.upgrade->version.Text();
        m_strUpgradeFile = check.upgrade->strFile;
    }
    if (check.update)
    {
        m_bUpdateFound = true;
        m_strUpdateVersion = check.update->version.Text();
        m_strUpdateFile = check.update->strFile;
    }
    return static_cast<CheckResult>(check.Result());
}

DownloadResult CAutoUpdater::Refuse(Refusal refusal)
{
    m_refusal = refusal;
    return DownloadResult::Refused;
}

DownloadResult CAutoUpdater::DownloadUpdate(const std::atomic<bool>& stop,
                                            const std::function<void(uint64_t, uint64_t)>& progress)
{
    m_refusal = Refusal::None;
    m_verifiedFile.clear();
    const std::string file = m_bUpgradeFound ? m_strUpgradeFile : m_bUpdateFound ? m_strUpdateFile : "";
    if (file.empty() || !IsPlainFileName(file))
        return DownloadResult::NoRequest;

    // The signed list first: it says how many bytes to take at most and what they must hash to.
    HttpsOptions options = SmallFileOptions();
    options.nMaxBytes = kMaxListBytes;
    options.pStop = &stop;
    std::string list, signature;
    for (auto [name, body] : {std::pair{m_settings.strExeName + ".list", &list},
                              std::pair{m_settings.strExeName + ".list.minisig", &signature}})
    {
        const FetchResult fetched = HttpsGetText(ServerPath(name), options, *body);
        if (fetched.status == FetchStatus::Stopped)
            return DownloadResult::Stopped;
        if (IsFetchUnreachable(fetched.status))
        {
            m_strLastError = fetched.strError;
            return DownloadResult::NoConnection;
        }
        if (fetched.status != FetchStatus::Ok)
        {
            m_strLastError = fetched.strError;
            return Refuse(Refusal::BadList);
        }
    }
    const std::optional<MinisignKey> key = ParseMinisignKey(m_settings.strPublicKey);
    if (!key)
        return Refuse(Refusal::NoKey);
    if (!VerifyMinisign(list, signature, *key))
        return Refuse(Refusal::BadList);
    const std::optional<ListedFile> listed = FindListedFile(list, file);
    if (!listed)
        return Refuse(Refusal::NotListed);
    if (listed->nSize > m_settings.nMaxDownloadBytes)
        return Refuse(Refusal::TooLarge);
    // The kept download's folder: a real folder of this user's that no one else can write, never a link
    // planted in its place.
    if (!EnsurePrivateDirectory(m_settings.downloadFolder) ||
        !SettingsStore::CheckFolder(m_settings.downloadFolder).empty())
        return Refuse(Refusal::NotSaved);

    // The bytes arrive into a file without a name of its own: nothing under the installer's name exists
    // until it is verified, and a failed or stopped download leaves nothing behind.
    OutputFile partial;
    if (partial.Open(m_settings.downloadFolder, 0600) != 0)
        return Refuse(Refusal::NotSaved);
    const int fd = partial.Fd();
    Sha256 hash;
    bool writeFailed = false;
    options.nTotalTimeoutSec = m_settings.nDownloadTimeoutSec;
    options.nMaxBytes = listed->nSize;
    options.onProgress = [&](uint64_t done, uint64_t)
    {
        if (progress)
            progress(done, listed->nSize);
    };
    const FetchResult fetched = HttpsGet(ServerPath(file), options,
                                         [&](const char* data, size_t size)
                                         {
                                             hash.Add(data, size);
                                             writeFailed =
                                                 WriteAllToFd(fd, std::string_view(data, size)) != 0;
                                             return !writeFailed;
                                         });
    const bool synced = !writeFailed && ::fsync(fd) == 0;

    DownloadResult result = DownloadResult::Done;
    if (fetched.status == FetchStatus::Stopped)
        result = DownloadResult::Stopped;
    else if (fetched.status == FetchStatus::TooLarge)
        result = Refuse(Refusal::TooLarge);
    else if (IsFetchUnreachable(fetched.status))
        result = DownloadResult::NoConnection;
    else if (fetched.status != FetchStatus::Ok)
        result = writeFailed ? Refuse(Refusal::NotSaved) : DownloadResult::Failed;
    else if (fetched.nBytes != listed->nSize)
        result = Refuse(Refusal::SizeMismatch);
    else if (hash.Finish() != listed->sha256)
        result = Refuse(Refusal::HashMismatch);
    else if (!synced)
        result = Refuse(Refusal::NotSaved);
    if (result != DownloadResult::Done)
    {
        m_strLastError = fetched.strError;
        partial.Discard();
        return result;
    }
    const std::filesystem::path target = m_settings.downloadFolder / file;
    if (partial.Name(target, true) != 0)
    {
        partial.Discard();
        return Refuse(Refusal::NotSaved);
    }
    m_verifiedFile = target;
    return DownloadResult::Done;
}

} // namespace velquin
