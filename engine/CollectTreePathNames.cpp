// Tree path of a folder for the savers.
#include "engine/CollectTreePathNames.h"

namespace velquin
{

void CollectTreePathNames(ConversionState& state, const FolderTreeModel& tree, TreeItem item)
{
    // The parent chain of a tree ends at the invisible root 0; a node outside the scan root's subtree
    // therefore ends there too instead of looping.
    while (item != 0 && item != state.m_scan.m_hScanRootItem && !state.m_job.m_bStopProcess)
    {
        const auto node = tree.GetNode(item);
        if (!node)
            break;
        state.m_output.m_arrPathParts.push_back(node->text);
        item = node->parent;
    }
}

} // namespace velquin
