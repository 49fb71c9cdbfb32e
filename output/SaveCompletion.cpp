// The text, the link and the list of the saving-completed dialog.
#include "output/SaveCompletion.h"

#include "output/CSavetoAll.h"
#include "res/StringTable.h"

namespace velquin
{
namespace
{

constexpr int kSavedOk = 60101, kSavedCount = 60102, kFailedCount = 60103, kNothingSaved = 60104;
constexpr int kEndedEarly = 60105, kFilteredCount = 60109, kRepairedCount = 60111, kUnsupportedCount = 60112;
constexpr int kRepairedResult = 60115, kFailedResult = 60116, kUnsupportedResult = 60117;
constexpr int kResultHeading = 60118, kItemsHeading = 60119, kTextHeading = 60120;
constexpr int kAttachmentsBeside = 60126, kAttachmentsNotKept = 60127, kStopped = 60128, kWrittenInto = 60129;
constexpr int kNotReached = 60130, kNotReachedAfterError = 60131;

std::string Text(int id)
{
    return std::string(GetResourceString(id));
}

// A text of the table with its "%s" replaced by value.
std::string TextWith(int id, const std::string& value)
{
    // Only the first "%s" is replaced; a text without one comes back unchanged and value is
    // dropped.
    std::string text = Text(id);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// Where the save wrote, with the further parts of a PST it split.
std::string DestinationText(const ConversionState& state)
{
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    std::string text = outcome.strDestination;
    // Example: m_nPstIndex 2 with target "/out/b.pst" adds " (and 2 further parts beside it, up to
    // b.pst)"; 0 adds nothing.
    const int parts = state.m_output.m_nPstIndex;
    if (parts > 0)
        text += " (and " + std::to_string(parts) + (parts == 1 ? " further part" : " further parts") +
                " beside it, up to " +
                std::filesystem::path(state.m_output.m_strTargetPst).filename().string() + ")";
    return text;
}

} // namespace

SaveCompletionText DescribeSaveCompletion(const ConversionState& state)
{
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    SaveCompletionText result;
    // The link is hidden only for Microsoft 365 output, which has no folder to open; the list
    // shows whenever the outcome has lines.
    result.bShowLink = state.m_output.m_nOutputType != kOutputOffice365;
    result.bShowList = !outcome.arrLines.empty();
    // The stop is tested first, so a stopped save reads as stopped even when it wrote nothing.
    if (outcome.bStopped)
    {
        // What a stop left: what was written and where, and how many items it did not reach.
        result.bWarning = true;
        result.strMessage = Text(kStopped);
    }
    else if (outcome.Written() == 0)
    {
        result.bWarning = true;
        result.strMessage = Text(kNothingSaved);
    }
    else if (outcome.Complete())
        result.strMessage = Text(kSavedOk);
    else
        result.bWarning = true;
    // The saved count is always shown, even when 0; the other counts only when above 0.
    result.strMessage += "\n" + Text(kSavedCount) + std::to_string(outcome.nSaved);
    const std::pair<int, int64_t> counts[] = {{kRepairedCount, outcome.nRepaired},
                                              {kFailedCount, outcome.nFailed},
                                              {kUnsupportedCount, outcome.nUnsupported},
                                              {kFilteredCount, outcome.nFiltered}};
    for (const auto& [id, count] : counts)
        if (count > 0)
            result.strMessage += "\n" + Text(id) + std::to_string(count);
    // After a stop the not-reached count is shown even when 0, after the destination; otherwise
    // only a positive count shows, under a text that ties it to an error.
    if (outcome.bStopped)
    {
        if (!outcome.strDestination.empty())
            result.strMessage += "\n" + Text(kWrittenInto) + DestinationText(state);
        result.strMessage += "\n" + Text(kNotReached) + std::to_string(outcome.nNotReached);
    }
    else if (outcome.nNotReached > 0)
        result.strMessage += "\n" + Text(kNotReachedAfterError) + std::to_string(outcome.nNotReached);
    // The attachments an RTF, HTML or PDF document cannot hold, named by the file kind.
    const std::string kind = OutputKindName(state.m_output.m_nOutputType);
    if (outcome.nAttachmentsBeside > 0)
        result.strMessage +=
            "\n" + TextWith(kAttachmentsBeside, kind) + std::to_string(outcome.nAttachmentsBeside);
    if (outcome.nAttachmentsNotKept > 0)
        result.strMessage +=
            "\n" + TextWith(kAttachmentsNotKept, kind) + std::to_string(outcome.nAttachmentsNotKept);
    for (const std::string& note : outcome.arrNotes)
        result.strMessage += "\n" + note;
    // The error text comes last, after any notes.
    if (outcome.bEndedOnError)
        result.strMessage += "\n" + Text(kEndedEarly) + outcome.strError;
    return result;
}

std::filesystem::path ContainingFolderOf(const ConversionState& state)
{
    if (state.m_output.m_nOutputType == kOutputOffice365 || state.m_output.m_strOutputFolder.empty())
        return {};
    const std::filesystem::path output = state.m_output.m_strOutputFolder;
    // For new output m_strOutputFolder is the dated folder CSaveDestination::Save made, opened
    // itself; for an existing PST it holds the file's path, so its parent folder is opened.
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
        // The Text case breaks out so the return after the switch covers it and any value outside
        // the enum.
        break;
    }
    return Text(kTextHeading);
}

std::string SaveListCell(const SaveOutcome& outcome, size_t row, SaveListColumn column)
{
    // A row past the end gives an empty cell instead of reading out of range.
    if (row >= outcome.arrLines.size())
        return {};
    const SaveOutcomeLine& line = outcome.arrLines[row];
    switch (column)
    {
    case SaveListColumn::Result:
        // Any fate other than Repaired or Unsupported is shown as failed.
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
