// The steps the window takes at the end of a job.
#include "frame/ScanFinishedPlan.h"
#include "res/StringTable.h"

#include <algorithm>

namespace velquin
{
namespace
{

constexpr int kStopCaption = 190, kStopText = 189;
constexpr int kCompleteCaption = 192, kCompleteText = 191;
constexpr int kNoFolderCaption = 396, kNoFolderText = 397;
constexpr int kEndedEarlyText = 60132, kPassedOverText = 60133;

// The box at the end of a scan that found something. A scan that ended on an error is no success, even
// though it shows what it reached; one that passed over files or folders says how many, so that the
// success text never stands alone above a loss only the Log Report names.
FrameStep ScanEndBox(const ScannedInputs& inputs)
{
    const auto& passed = inputs.arrPassedOver;
    const auto partly = std::find_if(passed.begin(), passed.end(), [](const auto& p) { return p.bPartly; });
    if (partly != passed.end())
        return {FrameStep::ShowBox, kCompleteCaption, kEndedEarlyText,
                "\n" + partly->strPath + ": " + partly->strWhy, true};
    if (passed.empty())
        return {FrameStep::ShowBox, kCompleteCaption, kCompleteText};
    return {FrameStep::ShowBox, kCompleteCaption, kCompleteText,
            "\n" + std::string(GetResourceString(kPassedOverText)) + std::to_string(passed.size()), true};
}

} // namespace

bool ScanFoundItems(const FolderTreeModel& tree, TreeItem scanRoot)
{
    if (scanRoot == 0)
        return false;
    for (TreeItem item : tree.Walk(scanRoot))
    {
        if (item == scanRoot)
            continue;
        const auto node = tree.GetNode(item);
        if (node && node->data.nKind != 0 && node->data.nEmpty == 0)
            return true;
    }
    return false;
}

std::vector<FrameStep> PlanJobEnd(ConversionState& state, JobEnd end, int jobMode, bool hasMailRows,
                                  bool scanFoundItems, const std::string& readProblem)
{
    std::vector<FrameStep> steps;
    switch (end)
    {
    case JobEnd::Stopped:
        // The outcome names the job that was stopped: a stopped scan is not a stopped save.
        if (jobMode == kModeScan)
            state.m_outcome.m_strScanState = "ScanAborted";
        else if (jobMode == kModeSave)
        {
            // A stopped save says what it wrote, where, and what it did not reach: the completion dialog,
            // not a box that only says it was stopped.
            state.m_outcome.m_strSaveState = "SaveAborted";
            break;
        }
        steps.push_back({FrameStep::ShowBox, kStopCaption, kStopText});
        break;
    case JobEnd::ScanFinished:
        // Walked folders are no proof of mail: a settings folder has folders too.
        if (!scanFoundItems)
        {
            steps.push_back({FrameStep::ShowBox, kNoFolderCaption, kNoFolderText,
                             readProblem.empty() ? std::string() : "\n" + readProblem});
            break;
        }
        state.m_outcome.m_strScanState = "ScanCompleted";
        if (state.m_scan.m_hInitialFolderItem != 0)
        {
            // The recorded Inbox is loaded before the box is shown.
            steps.push_back({FrameStep::ClearScanList});
            steps.push_back({FrameStep::ReselectInitialFolder});
            steps.push_back({FrameStep::PostActivateNavPage});
        }
        else
        {
            // The first folder is selected behind the box, while it is open.
            steps.push_back({FrameStep::PostSelectNextFolder});
            steps.push_back({FrameStep::PostActivateNavPage});
        }
        steps.push_back(ScanEndBox(state.m_scan.m_inputs));
        break;
    case JobEnd::FolderLoaded:
        if (hasMailRows)
            steps.push_back({FrameStep::SelectFirstMailRow});
        break;
    case JobEnd::SaveCompleted:
        break;
    }
    return steps;
}

} // namespace velquin
