// Attachment downloads over HTTPS into the run's private folder.
#include "takeout/AttachmentDownload.h"

#include "platform/AsciiText.h"
#include "platform/CRegistry.h"
#include "platform/FileWrite.h"
#include "platform/HttpsFetch.h"
#include "platform/SanitizeFileName.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace velquin
{
namespace
{

HttpsOptions OptionsOf(const AttachmentDownloadSettings& settings)
{
    HttpsOptions options;
    options.strCaFile = settings.strCaFile;
    options.nConnectTimeoutSec = settings.nConnectTimeoutSec;
    options.nTotalTimeoutSec = settings.nTotalTimeoutSec;
    options.nLowSpeedSec = settings.nStallTimeoutSec;
    options.nMaxBytes = settings.nMaxBytes;
    options.strUserAgent = "Velquin";
    return options;
}

const char* StatusText(FetchStatus status)
{
    switch (status)
    {
    case FetchStatus::Ok:
        return "done";
    case FetchStatus::NotHttps:
        return "the address is not https";
    case FetchStatus::CouldNotConnect:
        return "no connection to the server";
    case FetchStatus::TimedOut:
        return "timed out";
    case FetchStatus::TlsFailed:
        return "the server's certificate is not trusted";
    case FetchStatus::HttpError:
        return "the server answered with an error";
    case FetchStatus::TooLarge:
        return "the file is larger than allowed";
    case FetchStatus::WriteFailed:
        return "the file could not be written";
    case FetchStatus::Stopped:
        return "stopped";
    case FetchStatus::Failed:
        break;
    }
    return "the transfer failed";
}

// "text/html; charset=utf-8" and the like.
bool IsWebPage(const std::string& type)
{
    return EqualsAsciiNoCase(TrimAsciiView(std::string_view(type).substr(0, type.find(';'))), "text/html");
}

} // namespace

AttachmentDownloadSettings ReadAttachmentDownloadSettings()
{
    AttachmentDownloadSettings settings;
    CRegistry key;
    key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read);
    settings.strCaFile = key.ReadStringOr("AttachmentCaFile", "");
    settings.strShareHost = key.ReadStringOr("AttachmentShareHost", settings.strShareHost);
    settings.strDownloadHost = key.ReadStringOr("AttachmentDownloadHost", settings.strDownloadHost);
    uint32_t seconds = 0;
    if (key.ReadDword("AttachmentStallSeconds", seconds) && seconds > 0)
        settings.nStallTimeoutSec = long(std::min<uint32_t>(seconds, 3600));
    if (key.ReadDword("AttachmentServerSeconds", seconds) && seconds > 0)
        settings.nServerBudgetSec = long(std::min<uint32_t>(seconds, 86400));
    return settings;
}

std::string ToDriveDownloadUrl(const std::string& url, const AttachmentDownloadSettings& settings)
{
    const size_t open = url.find("open?id=");
    if (open == std::string::npos)
        return url;
    std::string out = url;
    out.replace(open, 8, "uc?id=");
    if (const size_t user = out.find("&authuser=0"); user != std::string::npos)
        out.erase(user);
    out += "&export=download";
    const std::string host = settings.strShareHost + "/";
    if (const size_t at = out.find(host); !settings.strShareHost.empty() && at != std::string::npos)
        out.replace(at, host.size(), settings.strDownloadHost + "/u/0/");
    return out;
}

bool IsInternetConnected(const std::string& url, const AttachmentDownloadSettings& settings)
{
    return HttpsCanConnect(url, OptionsOf(settings));
}

AttachmentDownloadResult DownloadAttachment(const std::string& url, const std::filesystem::path& folder,
                                            const std::string& name, const std::string& formatType,
                                            size_t index, const AttachmentDownloadSettings& settings,
                                            const std::atomic<bool>* stop)
{
    AttachmentDownloadResult result;
    if (folder.empty())
    {
        result.strError = "no download folder";
        return result;
    }
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%03zu-", index);
    std::string safe = SanitizeFileName(name);
    if (safe.empty())
        safe = "attachment";
    // A name longer than the file system allows is cut, its start kept (the extension is in the
    // attachment's own name, which the writers use).
    const std::filesystem::path file = folder / (prefix + safe.substr(0, 200));
    const int fd = OpenForWriting(file, true, 0600);
    if (fd < 0)
    {
        result.strError = "the file could not be created";
        return result;
    }
    HttpsOptions options = OptionsOf(settings);
    options.pStop = stop;
    bool written = true;
    const FetchResult fetch = HttpsGet(url, options,
                                       [&](const char* data, size_t size)
                                       {
                                           written = WriteAllToFd(fd, std::string_view(data, size)) == 0;
                                           return written;
                                       });
    const bool closed = ::close(fd) == 0;
    const bool webPage = !formatType.empty() && IsWebPage(fetch.strContentType) && !IsWebPage(formatType);
    if (fetch.status != FetchStatus::Ok || !written || !closed || webPage)
    {
        ::unlink(file.c_str());
        result.strError =
            StatusText(fetch.status == FetchStatus::Ok ? FetchStatus::WriteFailed : fetch.status);
        if (fetch.status == FetchStatus::HttpError)
            result.strError += " (" + std::to_string(fetch.nHttpCode) + ")";
        else if (fetch.status == FetchStatus::Ok && written && closed)
            result.strError = "the server sent a web page instead of the " + formatType + " file";
        result.bTimedOut = fetch.status == FetchStatus::TimedOut;
        return result;
    }
    result.strPath = file.string();
    result.nBytes = fetch.nBytes;
    return result;
}

} // namespace velquin
