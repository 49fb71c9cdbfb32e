// The names of a tree folder and its ancestors below the scan root: the output folder path under which
// the savers write the folder's mails.
#pragma once

#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"

namespace velquin
{

// Appends to state.m_output.m_arrPathParts the text of item and of each ancestor below the scan root,
// innermost first (the array is not emptied first). The scan root itself appends nothing; a stop request ends
// the walk where it is.
void CollectTreePathNames(ConversionState& state, const FolderTreeModel& tree, TreeItem item);

} // namespace velquin
