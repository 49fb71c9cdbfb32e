// The folder tree as data. Sources insert nodes here from worker threads; the tree control mirrors the
// model on the UI thread, and the savers read and clear check states here. A node id stands where a
// window tree would have a tree item; 0 is the invisible root above the top-level nodes.
//
// Invariants:
//  1. Every node but the root has exactly one parent that exists; ids are never reused (after Clear the
//     numbering goes on), so a stale id finds nothing instead of another node.
//  2. Children keep their insertion order, except those inserted sorted, which go before the first
//     sibling whose text sorts after theirs (without regard to case).
//  3. A node's check state agrees with its children: checked when all are checked, unchecked when all
//     are unchecked, mixed otherwise. SetCheck keeps this for the whole tree.
// All operations are safe to call from any thread.
#pragma once

#include "records/MailRecords.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velquin
{

// The check-box image index of a node; a folder is converted when its state is not Unchecked.
enum class CheckState : int
{
    Unchecked = 1,
    Checked = 2,
    Mixed = 3,
};

struct FolderTreeNode
{
    TreeItem id = 0;
    TreeItem parent = 0;
    std::string text;
    int icon = 0;
    CheckState check = CheckState::Unchecked;
    stParentChildRelationShip data; // the node's record; data.hItem is id, data.hParent is parent
    std::vector<TreeItem> children;
};

class FolderTreeModel
{
public:
    FolderTreeModel();

    // Folder icons by name, else by kind.
    enum Icon
    {
        kIconInbox = 0,
        kIconOutbox = 1,
        kIconSent = 2,
        kIconTrash = 3,
        kIconDrafts = 4,
        kIconCalendar = 5,
        kIconContacts = 6,
        kIconTasks = 7,
        kIconFolder = 8,
    };
    static int IconForFolder(const std::string& name, int kind);

    // Inserts a node as the last child of parent (0 for the top level), or, when sorted, in the order of
    // the siblings' texts compared without regard to case (after siblings of equal text). Returns 0 when
    // the parent does not exist. The new node takes the parent's check state when the parent is checked,
    // so a folder found under a ticked folder is ticked too.
    TreeItem InsertItem(TreeItem parent, const std::string& text, int icon,
                        const stParentChildRelationShip& data, bool sorted = false);

    // Inserts a scanned folder under parent with the icon its name and kind give; the stored copy has
    // its item and parent filled in and its builder's extra value dropped. Returns the new node (0 when
    // the parent does not exist).
    TreeItem AddFolderToTree(const stParentChildRelationShip& folder, TreeItem parent);

    std::optional<FolderTreeNode> GetNode(TreeItem id) const;
    TreeItem GetParent(TreeItem id) const;
    std::vector<TreeItem> GetChildren(TreeItem id) const;
    // The first child whose text equals text (case-insensitively when asked); 0 when none.
    TreeItem FindChild(TreeItem parent, const std::string& text, bool ignoreCase = false) const;
    bool Exists(TreeItem id) const;
    size_t Size() const;

    CheckState GetCheck(TreeItem id) const;
    // Sets the node and its whole subtree to the state (Mixed is taken as Checked) and brings every
    // ancestor in line. False when the node does not exist.
    bool SetCheck(TreeItem id, CheckState state);

    // Nodes in tree order (depth first, parents before children) below and including root (0: all).
    std::vector<TreeItem> Walk(TreeItem root = 0) const;
    // first, its following siblings and all their descendants, in tree order: the folders a save from
    // first goes through. Empty when first does not exist (or is the root).
    std::vector<TreeItem> WalkFrom(TreeItem first) const;
    // Appends WalkFrom(first) to the save's folder list (ConversionState's m_arrSaveFolders).
    void CollectTreeItems(TreeItem first, std::vector<TreeItem>& saveFolders) const;

    // Removes a node and its subtree.
    void DeleteItem(TreeItem id);
    void Clear();

private:
    void SetSubtreeLocked(TreeItem id, CheckState state);
    void UpdateAncestorsLocked(TreeItem id);
    void DeleteLocked(TreeItem id);
    // The nodes of a depth-first walk of the stack's nodes, the top of the stack first.
    std::vector<TreeItem> WalkLocked(std::vector<TreeItem> stack) const;

    mutable std::mutex m_mutex;
    std::unordered_map<TreeItem, FolderTreeNode> m_nodes; // the root (id 0) is always present
    TreeItem m_nextId = 1;
};

} // namespace velquin
