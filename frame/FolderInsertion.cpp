// Scanned folders into the folder tree model.
#include "frame/FolderInsertion.h"

#include "state/MailClientTable.h"

#include <strings.h>

namespace velquin
{
namespace
{

// A profile or folder of these families is being walked, as opposed to chosen files.
bool ScansClientFolder(const ConversionState& s)
{
    return !s.m_selection.m_bFilesChosen && !s.m_selection.m_bFilesPicked;
}

int WellKnownIcon(const std::string& name, int given)
{
    struct Known
    {
        const char* name;
        int icon;
    };
    static constexpr Known kKnown[] = {{"Inbox", FolderTreeModel::kIconInbox},
                                       {"Outbox", FolderTreeModel::kIconOutbox},
                                       {"Sent Items", FolderTreeModel::kIconSent},
                                       {"Deleted Items", FolderTreeModel::kIconTrash},
                                       {"Drafts", FolderTreeModel::kIconDrafts}};
    for (const auto& k : kKnown)
        if (::strcasecmp(name.c_str(), k.name) == 0)
            return k.icon;
    return given;
}

} // namespace

std::string ScanRootText(const ConversionState& s)
{
    if (!HasClientFamily(s.m_selection))
        return "Root";
    if (ScansClientFolder(s) || RootNamedByChosenPath(s.m_selection))
        return s.m_selection.m_strSelectedPath;
    return "Root";
}

TreeItem InsertScanRoot(ConversionState& state, FolderTreeModel& tree)
{
    stParentChildRelationShip root;
    root.nKind = 0; // choosing the root loads nothing
    const TreeItem item = tree.InsertItem(0, ScanRootText(state), kIconScanRoot, root);
    tree.SetCheck(item, CheckState::Checked);
    state.m_scan.m_hScanRootItem = item;
    return item;
}

TreeItem InsertScannedFolder(ConversionState& state, FolderTreeModel& tree,
                             const stParentChildRelationShip& folder)
{
    if (folder.strName.empty())
        return 0;
    int icon = FolderTreeModel::IconForFolder(folder.strName, folder.nKind);
    // A builder names the parent in the record, or through the state's insert parent; otherwise the
    // folder hangs under the scan root.
    TreeItem parent = state.m_scan.m_hScanRootItem;
    if (folder.hParent)
        parent = folder.hParent;
    else if (state.m_scan.m_bInsertUnderParent && state.m_scan.m_hInsertParentItem)
        parent = state.m_scan.m_hInsertParentItem;
    // A walked profile or folder shows its folders sorted by name; chosen files keep the user's order.
    const bool sorted = SortsScannedFolders(state.m_selection) && ScansClientFolder(state);
    if (sorted)
        icon = WellKnownIcon(folder.strName, icon);
    stParentChildRelationShip copy = folder;
    copy.nExtra = 0;
    const TreeItem item = tree.InsertItem(parent, folder.strName, icon, copy, sorted);
    if (!item)
        return 0;
    // Every inserted folder starts ticked for conversion.
    tree.SetCheck(item, CheckState::Checked);
    state.m_scan.m_hLastInsertedItem = item;
    OutlookShortcutBarFoldersDetails entry{item, folder.strName};
    if (folder.nKind == kFolderCalendar)
        state.m_scan.m_arrCalendarFolders.push_back(entry);
    else if (folder.nKind == kFolderContacts)
        state.m_scan.m_arrContactFolders.push_back(entry);
    else if (folder.nKind == kFolderTasks)
        state.m_scan.m_arrTaskFolders.push_back(entry);
    return item;
}

bool ToggleFolderCheck(FolderTreeModel& tree, TreeItem scanRoot, TreeItem item)
{
    if (tree.GetChildren(scanRoot).empty() || !tree.Exists(item))
        return false;
    const CheckState now = tree.GetCheck(item);
    return tree.SetCheck(item, now == CheckState::Unchecked ? CheckState::Checked : CheckState::Unchecked);
}

} // namespace velquin
