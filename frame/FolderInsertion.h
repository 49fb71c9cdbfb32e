// How scanned folders enter the folder tree model: the scan root's text, the parent and icon of each
// folder, the lists of calendar, contact and task folders, and the check-box click. Sources call these
// through the frame from their worker thread; the tree control only mirrors the model.
#pragma once

#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"

#include <string>

namespace velquin
{

// The scan root's picture (after the nine folder pictures).
inline constexpr int kIconScanRoot = 9;

// The text of the scan root: "Root", or the chosen folder when a folder of a known client family is
// scanned (and for a Google Takeout export in both modes).
std::string ScanRootText(const ConversionState& state);

// Inserts the ticked scan root at the top level and makes it the state's scan root.
TreeItem InsertScanRoot(ConversionState& state, FolderTreeModel& tree);

// Inserts a scanned folder under the designated parent (the record's parent when it names one, else the
// state's insert parent when asked, else the scan root) and makes it the state's last inserted item,
// with its picture by name and kind; a folder of a client profile also takes the well-known
// pictures of "Inbox", "Outbox", "Sent Items", "Deleted Items" and "Drafts" in any case. Calendar,
// contact and task folders are also listed for their navigation pages. Returns the new node, 0 when the
// name is empty or the parent is gone.
TreeItem InsertScannedFolder(ConversionState& state, FolderTreeModel& tree,
                             const stParentChildRelationShip& folder);

// A click on a folder's check box: unchecked becomes checked, checked or mixed becomes unchecked, the
// folders below follow and the folders above are brought in line. False (nothing changes) when the scan
// root has no folders below it or the item is gone.
bool ToggleFolderCheck(FolderTreeModel& tree, TreeItem scanRoot, TreeItem item);

} // namespace velquin
