// What the update wizard shows for each result of the checker and of the download: the page texts, the
// buttons and the message box. The window only applies it, so every result is tested without one.
#pragma once

#include <optional>
#include <string>

namespace velquin
{

// CAutoUpdater::CheckForUpdate results.
enum class CheckResult : int
{
    Update = 1,
    Upgrade = 2,
    Both = 3,
    NoConnection = 4,       // the server could not be reached
    NotFetched = 5,         // reached, but no valid version file came back
    NoInstalledVersion = 8, // the program's own version is not known
    UpToDate = 9,
};

// CAutoUpdater::DownloadUpdate results. Refused: the file came but did not match the signed list; it is
// deleted before the result is given.
enum class DownloadResult : int
{
    Done = 0,
    NoConnection = 4,
    NoRequest = 5,
    Failed = 7,
    Refused = 10,
    Stopped = 11,
};

// Why a download was refused.
enum class Refusal
{
    None,
    NoKey,        // no public key to check the list with
    BadList,      // the signed list is missing, malformed or its signature does not verify
    NotListed,    // the list holds no line for the file
    SizeMismatch, // the bytes received are not the listed size
    HashMismatch, // the bytes received do not have the listed SHA-256
    TooLarge,     // the server sent more than the listed size; the transfer was cut off
    NotSaved,     // the verified file could not be kept in the download folder
};

// The first page after the check.
struct ProcessPageView
{
    std::string strText;    // label 1080
    bool bNext = false;     // Next offered (a download to go to)
    bool bWhatsNew = false; // the "What's New?" link shown
    bool bCancelReadsClose = false;
};

ProcessPageView ProcessPageFor(CheckResult result, const std::string& version);

// The download page once the download has ended.
struct FinalPageView
{
    std::string strStatus;                 // label 1111
    std::string strHint;                   // label 1119
    bool bOpenFolderOnFinish = false;      // only for a file verified in this session
    bool bReleaseLink = false;             // "Visit upgrade page " offered
    std::optional<std::string> strBoxText; // the box captioned "Stop Process", none when nothing to say
    int nBoxIcon = 3;                      // the message box icon kind: 2 question, 3 warning
};

FinalPageView FinalPageFor(DownloadResult result, Refusal refusal);

// The reason of a refusal as a sentence part ("its size differs from the signed update list").
std::string RefusalText(Refusal refusal);

} // namespace velquin
