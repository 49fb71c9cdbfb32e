// The folder tree as data.
#include "state/FolderTreeModel.h"

#include <algorithm>
#include <strings.h>

namespace velquin
{

// Keeps the folder tree in a map from node id to node, each node holding its parent id and its
// ordered child list, with the invisible root at id 0 created here and again by Clear. Every
// public method takes m_mutex once and then works through the Locked helpers, which assume the
// lock is held and never take it themselves. Inserts, check changes and deletions end in
// UpdateAncestorsLocked, so parents' tri-state ticks follow their children. Walks and subtree
// changes use an explicit stack instead of recursion.
FolderTreeModel::FolderTreeModel()
{
    m_nodes.emplace(0, FolderTreeNode{});
}

int FolderTreeModel::IconForFolder(const std::string& name, int kind)
{
    // Only "inbox" is matched without regard to case; every other name must match exactly. A name
    // match wins over the kind, so a calendar folder named "Trash" gets the trash icon.
    const auto is = [&](const char* text) { return name == text; };
    if (::strcasecmp(name.c_str(), "inbox") == 0 || is("In"))
        return kIconInbox;
    if (is("Outbox") || is("Out"))
        return kIconOutbox;
    if (is("Sent") || is("Sent Mail"))
        return kIconSent;
    if (is("Drafts"))
        return kIconDrafts;
    if (is("Trash") || is("Deleted Items"))
        return kIconTrash;
    switch (kind)
    {
    case kFolderCalendar:
        return kIconCalendar;
    case kFolderContacts:
        return kIconContacts;
    case kFolderTasks:
        return kIconTasks;
    default:
        return kIconFolder;
    }
}

TreeItem FolderTreeModel::InsertItem(TreeItem parent, const std::string& text, int icon,
                                     const stParentChildRelationShip& data, bool sorted)
{
    std::lock_guard lock(m_mutex);
    auto p = m_nodes.find(parent);
    // A parent id that was deleted or never issued gives 0, which is never issued as a new node's
    // id.
    if (p == m_nodes.end())
        return 0;
    FolderTreeNode node;
    node.id = m_nextId++;
    node.parent = parent;
    node.text = text;
    node.icon = icon;
    node.data = data;
    // The record's own item and parent fields are overwritten, so whatever the caller put there is
    // ignored.
    node.data.hItem = node.id;
    node.data.hParent = parent;
    // Only a Checked parent passes its tick on; at the top level and under a Mixed or Unchecked
    // parent the new node starts Unchecked.
    node.check =
        parent != 0 && p->second.check == CheckState::Checked ? CheckState::Checked : CheckState::Unchecked;
    auto& siblings = p->second.children;
    auto at = siblings.end();
    // Sorted insertion stops at the first sibling whose text is strictly greater, so among equal
    // texts the newest lands last: siblings "a", "C" and a new "b" give "a", "b", "C".
    if (sorted)
        at = std::find_if(siblings.begin(), siblings.end(),
                          [&](TreeItem sibling)
                          { return ::strcasecmp(m_nodes.at(sibling).text.c_str(), text.c_str()) > 0; });
    siblings.insert(at, node.id);
    const TreeItem id = node.id;
    m_nodes.emplace(id, std::move(node));
    // Recomputes the parent's state with the new child counted, for example a Checked parent with
    // all its children Checked stays Checked. The walk up stops at the first ancestor that does
    // not change.
    UpdateAncestorsLocked(id);
    return id;
}

TreeItem FolderTreeModel::AddFolderToTree(const stParentChildRelationShip& folder, TreeItem parent)
{
    stParentChildRelationShip copy = folder;
    // nExtra is cleared only in the stored copy; the caller's record keeps its value.
    copy.nExtra = 0;
    return InsertItem(parent, folder.strName, IconForFolder(folder.strName, folder.nKind), copy);
}

std::optional<FolderTreeNode> FolderTreeModel::GetNode(TreeItem id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(id);
    // The root is in the map but is reported as absent, so callers never read it as a node.
    if (it == m_nodes.end() || id == 0)
        return std::nullopt;
    return it->second;
}

TreeItem FolderTreeModel::GetParent(TreeItem id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(id);
    // Both an unknown id and a top-level node give 0.
    return it == m_nodes.end() ? 0 : it->second.parent;
}

std::vector<TreeItem> FolderTreeModel::GetChildren(TreeItem id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? std::vector<TreeItem>{} : it->second.children;
}

TreeItem FolderTreeModel::FindChild(TreeItem parent, const std::string& text, bool ignoreCase) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(parent);
    if (it == m_nodes.end())
        return 0;
    for (TreeItem child : it->second.children)
    {
        const std::string& t = m_nodes.at(child).text;
        // Children are searched in their stored order, so among duplicates the earliest wins.
        if (ignoreCase ? ::strcasecmp(t.c_str(), text.c_str()) == 0 : t == text)
            return child;
    }
    return 0;
}

bool FolderTreeModel::Exists(TreeItem id) const
{
    std::lock_guard lock(m_mutex);
    return id != 0 && m_nodes.count(id) != 0;
}

size_t FolderTreeModel::Size() const
{
    std::lock_guard lock(m_mutex);
    // The root entry is not counted.
    return m_nodes.size() - 1;
}

CheckState FolderTreeModel::GetCheck(TreeItem id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? CheckState::Unchecked : it->second.check;
}

bool FolderTreeModel::SetCheck(TreeItem id, CheckState state)
{
    std::lock_guard lock(m_mutex);
    if (id == 0 || m_nodes.count(id) == 0)
        return false;
    // Mixed is stored as Checked here, so Mixed only ever arises from UpdateAncestorsLocked.
    SetSubtreeLocked(id, state == CheckState::Unchecked ? CheckState::Unchecked : CheckState::Checked);
    UpdateAncestorsLocked(id);
    return true;
}

void FolderTreeModel::SetSubtreeLocked(TreeItem id, CheckState state)
{
    // Visiting order does not matter here, since every node of the subtree gets the same state.
    std::vector<TreeItem> stack{id};
    while (!stack.empty())
    {
        FolderTreeNode& node = m_nodes.at(stack.back());
        stack.pop_back();
        node.check = state;
        stack.insert(stack.end(), node.children.begin(), node.children.end());
    }
}

void FolderTreeModel::UpdateAncestorsLocked(TreeItem id)
{
    // Starts at the node's parent, so the node's own state is taken as given; the loop ends below
    // the root, whose state is never computed.
    for (TreeItem p = m_nodes.at(id).parent; p != 0; p = m_nodes.at(p).parent)
    {
        FolderTreeNode& parent = m_nodes.at(p);
        bool all = true, none = true;
        for (TreeItem c : parent.children)
        {
            const CheckState s = m_nodes.at(c).check;
            all = all && s == CheckState::Checked;
            none = none && s == CheckState::Unchecked;
        }
        const CheckState next = all ? CheckState::Checked : none ? CheckState::Unchecked : CheckState::Mixed;
        if (parent.check == next)
            break; // nothing above can change either
        parent.check = next;
    }
}

std::vector<TreeItem> FolderTreeModel::Walk(TreeItem root) const
{
    std::lock_guard lock(m_mutex);
    // The root is always present, so Walk(0) lists every node; WalkLocked leaves the root itself
    // out.
    if (m_nodes.count(root) == 0)
        return {};
    return WalkLocked({root});
}

std::vector<TreeItem> FolderTreeModel::WalkFrom(TreeItem first) const
{
    std::lock_guard lock(m_mutex);
    if (first == 0 || m_nodes.count(first) == 0)
        return {};
    // Siblings A, B, C with first B give the stack C, B: B and its descendants come out before C
    // and its descendants.
    const auto& siblings = m_nodes.at(m_nodes.at(first).parent).children;
    const auto at = std::find(siblings.begin(), siblings.end(), first);
    // The last sibling lies lowest on the stack, first on top.
    return WalkLocked(std::vector<TreeItem>(siblings.rbegin(), std::make_reverse_iterator(at)));
}

void FolderTreeModel::CollectTreeItems(TreeItem first, std::vector<TreeItem>& saveFolders) const
{
    const std::vector<TreeItem> items = WalkFrom(first);
    saveFolders.insert(saveFolders.end(), items.begin(), items.end());
}

std::vector<TreeItem> FolderTreeModel::WalkLocked(std::vector<TreeItem> stack) const
{
    std::vector<TreeItem> out;
    while (!stack.empty())
    {
        const TreeItem id = stack.back();
        stack.pop_back();
        // The root can be on the stack (Walk(0)) but is never reported.
        if (id != 0)
            out.push_back(id);
        const auto& children = m_nodes.at(id).children;
        // Children go on reversed so the first child is popped next, keeping stored child order in
        // the output.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

void FolderTreeModel::DeleteItem(TreeItem id)
{
    std::lock_guard lock(m_mutex);
    if (id == 0 || m_nodes.count(id) == 0)
        return;
    const TreeItem parent = m_nodes.at(id).parent;
    auto& siblings = m_nodes.at(parent).children;
    // Unlinking from the parent first leaves no child list naming an erased node.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    DeleteLocked(id);
    // Any remaining child serves as the starting point, since UpdateAncestorsLocked begins at that
    // child's parent.
    if (parent != 0 && !m_nodes.at(parent).children.empty())
        UpdateAncestorsLocked(m_nodes.at(parent).children.front());
}

void FolderTreeModel::DeleteLocked(TreeItem id)
{
    // Erasing descendants removes only their own map entries, so this node's child list stays
    // valid during the loop.
    for (TreeItem child : m_nodes.at(id).children)
        DeleteLocked(child);
    m_nodes.erase(id);
}

void FolderTreeModel::Clear()
{
    std::lock_guard lock(m_mutex);
    m_nodes.clear();
    // The root is put back at once, so every method can keep looking it up with at().
    m_nodes.emplace(0, FolderTreeNode{});
}

} // namespace velquin
