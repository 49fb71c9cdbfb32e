// The download of a calendar event's attachments, which a Google Takeout calendar gives only as links to
// the file-hosting service: share links turned into direct-download links, the question whether the
// service can be reached, and one file per attachment in the run's private download folder. Only https
// is spoken, the server's certificate is verified, size and time are bounded, and a failed download
// leaves no file behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velquin
{

struct AttachmentDownloadSettings
{
    std::string
        strCaFile; // certificates to trust instead of the system's (AttachmentCaFile); empty: the system's
    long nConnectTimeoutSec = 15;
    long nTotalTimeoutSec = 300; // for one attachment
    // A download that brings less than a byte a second for this long is given up as timed out: a server
    // that completes the handshake and never answers holds the load this long, not the whole total time
    // (AttachmentStallSeconds).
    long nStallTimeoutSec = 30;
    // The time a load may spend on one server, asking and downloading all its attachments; what is left
    // when it ran out is not asked for (AttachmentServerSeconds).
    long nServerBudgetSec = 300;
    uint64_t nMaxBytes = uint64_t(256) << 20; // a larger file is not kept
    // The service's share-link host, searched for in an address, and the host of its direct downloads
    // (AttachmentShareHost, AttachmentDownloadHost).
    std::string strShareHost = "drive.google.com";
    std::string strDownloadHost = "drive.google.com";
};

// The settings of the product key over the defaults.
AttachmentDownloadSettings ReadAttachmentDownloadSettings();

// A share link "<scheme>://<share host>/open?id=<id>[&authuser=0...]" as its direct-download link
// "<scheme>://<download host>/u/0/uc?id=<id>&export=download"; any other address unchanged.
std::string ToDriveDownloadUrl(const std::string& url, const AttachmentDownloadSettings& settings);

// True when a connection (with its TLS handshake) to the address's server can be made now. A failed
// connection means "offline", not an error.
bool IsInternetConnected(const std::string& url, const AttachmentDownloadSettings& settings);

struct AttachmentDownloadResult
{
    std::string strPath;  // the local file; empty when the download failed
    std::string strError; // why it failed, for the log
    uint64_t nBytes = 0;
    bool bTimedOut = false; // the server did not answer in time (or stalled): not asked again this load
};

// Downloads the address into folder under a name of its own: "<index>-<name made safe>", so that two
// attachments of one name never share a file. On any failure (refused address, connection, certificate,
// an HTTP error status, the size cap, the time limit, the stop flag, the disk) the partial file is
// removed and strPath is empty. So it is when the server sends a web page for a file of another type
// (formatType, the attachment's FMTTYPE): a service answers a file it will not give out with its sign-in
// page, and that page must not become the attachment.
AttachmentDownloadResult DownloadAttachment(const std::string& url, const std::filesystem::path& folder,
                                            const std::string& name, const std::string& formatType,
                                            size_t index, const AttachmentDownloadSettings& settings,
                                            const std::atomic<bool>* stop = nullptr);

} // namespace velquin
