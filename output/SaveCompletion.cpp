// The text, the link and the list of the saving-completed dialog.
#include "output/SaveCompletion.h"

#include "res/StringTable.h"

namespace velquin
{
namespace
{

constexpr int kSavedOk = 60101, kSavedCount = 60102, kFailedCount = 60103, kNothingSaved = 60104;
constexpr int kEndedEarly = 60105, kFilteredCount = 60109, kRepairedCount = 60111, kUnsupportedCount = 60112;
constexpr int kRepairedResult = 60115, kFailedResult = 60116, kUnsupportedResult = 60117;
constexpr int kResultHeading = 60118, kItemsHeading = 60119, kTextHeading = 60120;

std::string Text(int id)
{
    return std::string(GetResourceString(id));
}

} // namespace

SaveCompletionText DescribeSaveCompletion(const ConversionState& state)
{
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    SaveCompletionText result;
    result.bShowLink = state.m_output.m_nOutputType != kOutputOffice365;
    result.bShowList = !outcome.arrLines.empty();
    if (outcome.Written() == 0)
    {
        result.bWarning = true;
        result.strMessage = Text(kNothingSaved);
    }
    else if (outcome.Complete())
        result.strMessage = Text(kSavedOk);
    else
        result.bWarning = true;
    result.strMessage += "\n" + Text(kSavedCount) + std::to_string(outcome.nSaved);
    const std::pair<int, int64_t> counts[] = {{kRepairedCount, outcome.nRepaired},
                                              {kFailedCount, outcome.nFailed},
                                              {kUnsupportedCount, outcome.nUnsupported},
                                              {kFilteredCount, outcome.nFiltered}};
    for (const auto& [id, count] : counts)
        if (count > 0)
            result.strMessage += "\n" + Text(id) + std::to_string(count);
    if (outcome.bEndedOnError)
        result.strMessage += "\n" + Text(kEndedEarly) + outcome.strError;
    return result;
}

std::filesystem::path ContainingFolderOf(const ConversionState& state)
{
    if (state.m_output.m_nOutputType == kOutputOffice365 || state.m_output.m_strOutputFolder.empty())
        return {};
    const std::filesystem::path output = state.m_output.m_strOutputFolder;
    return state.m_output.m_bNewPst ? output : output.parent_path();
}

std::string SaveListHeading(SaveListColumn column)
{
    switch (column)
    {
    case SaveListColumn::Result:
        return Text(kResultHeading);
    case SaveListColumn::Items:
        return Text(kItemsHeading);
    case SaveListColumn::Text:
        break;
    }
    return Text(kTextHeading);
}

std::string SaveListCell(const SaveOutcome& outcome, size_t row, SaveListColumn column)
{
    if (row >= outcome.arrLines.size())
        return {};
    const SaveOutcomeLine& line = outcome.arrLines[row];
    switch (column)
    {
    case SaveListColumn::Result:
        return Text(line.fate == ItemFate::Repaired      ? kRepairedResult
                    : line.fate == ItemFate::Unsupported ? kUnsupportedResult
                                                         : kFailedResult);
    case SaveListColumn::Items:
        return std::to_string(line.nItems);
    case SaveListColumn::Text:
        break;
    }
    return line.strText;
}

} // namespace velquin
