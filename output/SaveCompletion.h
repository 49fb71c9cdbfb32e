// What the "Saving Completed" dialog says and which folder its link opens: it tells how many items were
// saved and how many were not, warns when none was saved or the save ended early, and never calls a save
// successful that lost items.
#pragma once

#include "frame/ConversionState.h"

#include <filesystem>
#include <string>

namespace velquin
{

struct SaveCompletionText
{
    std::string strMessage; // begins with a line break, as the program's messages do
    bool bWarning = false;  // nothing saved, items lost, or the save ended early
    bool bShowLink = true;  // "Open Containing Folder"; none for a Microsoft 365 mailbox
};

SaveCompletionText DescribeSaveCompletion(const ConversionState& state);

// The folder the link opens: the output folder of new output, the folder holding an existing PST; empty
// for Microsoft 365 (or when there is no folder to open).
std::filesystem::path ContainingFolderOf(const ConversionState& state);

} // namespace velquin
