// The text and the link of the saving-completed dialog.
#include "output/SaveCompletion.h"

#include "res/StringTable.h"

namespace velquin
{
namespace
{

constexpr int kSavedOk = 60101, kSavedCount = 60102, kFailedCount = 60103, kNothingSaved = 60104;
constexpr int kEndedEarly = 60105, kFilteredCount = 60109;

std::string Text(int id)
{
    return std::string(GetResourceString(id));
}

} // namespace

SaveCompletionText DescribeSaveCompletion(const ConversionState& state)
{
    const SaveOutcome& outcome = state.m_saveOutcome;
    SaveCompletionText result;
    result.bShowLink = state.m_nOutputType != kOutputOffice365;
    if (outcome.nSaved == 0)
    {
        result.bWarning = true;
        result.strMessage = Text(kNothingSaved);
    }
    else if (outcome.Complete())
        result.strMessage = Text(kSavedOk);
    else
        result.bWarning = true;
    result.strMessage += "\n" + Text(kSavedCount) + std::to_string(outcome.nSaved);
    if (outcome.nFailed > 0)
        result.strMessage += "\n" + Text(kFailedCount) + std::to_string(outcome.nFailed);
    if (outcome.nFiltered > 0)
        result.strMessage += "\n" + Text(kFilteredCount) + std::to_string(outcome.nFiltered);
    if (outcome.bEndedOnError)
        result.strMessage += "\n" + Text(kEndedEarly) + outcome.strError;
    return result;
}

std::filesystem::path ContainingFolderOf(const ConversionState& state)
{
    if (state.m_nOutputType == kOutputOffice365 || state.m_strOutputFolder.empty())
        return {};
    const std::filesystem::path output = state.m_strOutputFolder;
    return state.m_bNewPst ? output : output.parent_path();
}

} // namespace velquin
