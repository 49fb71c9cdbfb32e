// What the "Saving Completed" dialog says, which folder its link opens and what its list shows: it
// counts the items saved, saved with repairs, not saved, of a kind not supported and left out by the
// filter, warns when none was saved, items were lost or the save ended early, and never calls a save
// successful that lost items.
#pragma once

#include "state/ConversionState.h"

#include <filesystem>
#include <string>

namespace velquin
{

struct SaveCompletionText
{
    std::string strMessage; // begins with a line break, as the program's messages do
    bool bWarning = false;  // nothing saved, items lost, or the save ended early
    bool bShowLink = true;  // "Open Containing Folder"; none for a Microsoft 365 mailbox
    bool bShowList = false; // "View List": some item was repaired, not saved or not supported
};

SaveCompletionText DescribeSaveCompletion(const ConversionState& state);

// The folder the link opens: the output folder of new output, the folder holding an existing PST; empty
// for Microsoft 365 (or when there is no folder to open).
std::filesystem::path ContainingFolderOf(const ConversionState& state);

// The columns of the list of the outcome's lines: what happened, how many items, the line's text.
enum class SaveListColumn
{
    Result,
    Items,
    Text,
};
inline constexpr int kSaveListColumns = 3;

// The heading of a column of the list.
std::string SaveListHeading(SaveListColumn column);
// The text of one cell of the list: row is an index into the outcome's lines.
std::string SaveListCell(const SaveOutcome& outcome, size_t row, SaveListColumn column);

} // namespace velquin
