// The update wizard's texts by result.
#include "update/UpdatePageText.h"

#include "res/StringTable.h"

namespace velquin
{
namespace
{

std::string Res(int id)
{
    return std::string(GetResourceString(id));
}

constexpr int kUpToDate = 199, kNewUpdate = 202, kNoConnection = 205, kDownloaded = 264;

// "A new update  is available...": the version goes between the two spaces.
constexpr size_t kVersionAt = 13;

} // namespace

ProcessPageView ProcessPageFor(CheckResult result, const std::string& version)
{
    ProcessPageView view;
    switch (result)
    {
    case CheckResult::Update:
    case CheckResult::Upgrade:
    case CheckResult::Both:
        view.strText = Res(kNewUpdate).insert(kVersionAt, version);
        view.bNext = true;
        view.bWhatsNew = true;
        break;
    case CheckResult::NoConnection:
        view.strText = Res(kNoConnection);
        break;
    // A version file that did not come is a failure to reach the server, never "all latest updates".
    case CheckResult::NotFetched:
        view.strText = Res(kNoConnection);
        view.bCancelReadsClose = true;
        break;
    // Without the program's own version nothing can be compared, so nothing is offered for download.
    case CheckResult::NoInstalledVersion:
        view.strText = "The version of this program is not known, so no update can be looked for.";
        break;
    case CheckResult::UpToDate:
        view.strText = Res(kUpToDate);
        break;
    }
    return view;
}

std::string RefusalText(Refusal refusal)
{
    switch (refusal)
    {
    case Refusal::None:
        break;
    case Refusal::NoKey:
        return "the program holds no key to check updates with";
    case Refusal::BadList:
        return "the signed list of updates is missing or its signature does not match";
    case Refusal::NotListed:
        return "the file is not in the signed list of updates";
    case Refusal::SizeMismatch:
        return "its size differs from the signed list of updates";
    case Refusal::HashMismatch:
        return "its content differs from the signed list of updates";
    case Refusal::TooLarge:
        return "the server sent more than the signed list of updates allows";
    case Refusal::NotSaved:
        return "it could not be kept in the download folder";
    }
    return {};
}

FinalPageView FinalPageFor(DownloadResult result, Refusal refusal)
{
    FinalPageView view;
    switch (result)
    {
    case DownloadResult::Done:
        view.strStatus = Res(kDownloaded);
        view.strHint = "The download matches the signed list of updates. Click Finish to open its folder; "
                       "the installer is not started by this program.";
        view.bOpenFolderOnFinish = true;
        view.bReleaseLink = true;
        return view;
    // A request that could not be made is a failed download too, never "all latest updates".
    case DownloadResult::NoConnection:
    case DownloadResult::NoRequest:
    case DownloadResult::Failed:
        view.strStatus = "No update was downloaded.";
        view.strHint = Res(kNoConnection);
        view.strBoxText = "\n" + Res(kNoConnection);
        break;
    case DownloadResult::Refused:
        view.strStatus = "The download was refused and deleted.";
        view.strHint = "It was refused because " + RefusalText(refusal) + ".";
        view.strBoxText = "\nThe downloaded update was refused and deleted: " + RefusalText(refusal) + ".";
        break;
    case DownloadResult::Stopped:
        view.strStatus = "The download was stopped.";
        break;
    }
    view.bReleaseLink = true;
    return view;
}

} // namespace velquin
