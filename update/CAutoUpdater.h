// The update checker: asks the update server whether a newer version of the program exists, and
// downloads its installer. Everything travels over verified HTTPS with bounded times and sizes; the
// version file stays in memory; a download is kept only when it matches the server's signed list, and
// nothing downloaded is ever run by the program.
#pragma once

#include "platform/HttpsFetch.h"
#include "update/UpdatePageText.h"
#include "update/UpdateVersion.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velquin
{

struct UpdateSettings
{
    std::string strServer;    // "https://host[:port]", no trailing slash
    std::string strExeName;   // the product's folder and file names on the server
    std::string strPublicKey; // minisign key line the lists are signed with
    std::string strCaFile;    // certificates to trust instead of the system's (empty: the system's)
    std::filesystem::path downloadFolder; // where verified downloads are kept
    long nConnectTimeoutSec = 15;
    long nCheckTimeoutSec = 30;                     // the version file and the list
    long nDownloadTimeoutSec = 1800;                // the installer
    uint64_t nMaxDownloadBytes = uint64_t{2} << 30; // no listed size may exceed this
};

// The settings of the product key (UpdateServer, ExeName, UpdatePublicKey, UpdateCaFile) over the
// build's defaults; the download folder is "updates" in the user's private settings folder.
UpdateSettings ReadUpdateSettings();

class CAutoUpdater
{
public:
    static constexpr uint64_t kMaxVersionFileBytes = 4096;
    static constexpr uint64_t kMaxListBytes = 64 * 1024;

    // installedVersion: the running program's version ("a.b.c.d").
    CAutoUpdater(UpdateSettings settings, std::string installedVersion);
    virtual ~CAutoUpdater() = default;

    // Fetches the version file into memory and compares it with the installed version. Never more than
    // the connect and check time-outs.
    CheckResult CheckForUpdate();

    // Downloads the installer the last check found (the upgrade before the update) into the download
    // folder under a private temporary name, checks its size and SHA-256 against the signed list and
    // keeps it under its own name only when both match; otherwise nothing of it remains. The stop flag is
    // checked while bytes arrive; progress gets the bytes so far and the listed size.
    DownloadResult DownloadUpdate(const std::atomic<bool>& stop,
                                  const std::function<void(uint64_t done, uint64_t total)>& progress = {});

    // The version the last check offers (the upgrade's before the update's); empty when none.
    std::string OfferedVersion() const;

    const UpdateSettings& Settings() const { return m_settings; }

    std::string m_strUpdateVersion, m_strUpdateFile;
    std::string m_strUpgradeVersion, m_strUpgradeFile;
    bool m_bUpdateFound = false, m_bUpgradeFound = false;
    // Why the last download was refused (Refusal::None when it was not).
    Refusal m_refusal = Refusal::None;
    // The file the last download of this run verified and kept; empty until one did.
    std::filesystem::path m_verifiedFile;
    // libcurl's text of the last failed transfer, for the log.
    std::string m_strLastError;

private:
    std::string ServerPath(const std::string& file) const;
    // The trust and time-outs of the version file and the signed list.
    HttpsOptions SmallFileOptions() const;
    DownloadResult Refuse(Refusal refusal);

    UpdateSettings m_settings;
    std::string m_strInstalledVersion;
};

} // namespace velquin
