// The folder tree model: insertion, parent lookup, icons and tri-state check propagation.
#include "state/FolderTreeModel.h"

#include <gtest/gtest.h>
#include <thread>

using namespace velquin;

namespace
{

// Builds a folder record with a path under /mail and nExtra set to 42, a value the tree is
// expected not to keep, as GetNode shows below.
stParentChildRelationShip Folder(const std::string& name, int kind = kFolderMail)
{
    stParentChildRelationShip r;
    r.strName = name;
    r.strPath = "/mail/" + name;
    r.nKind = kind;
    r.nExtra = 42;
    return r;
}

} // namespace

TEST(FolderTreeModel, InsertsUnderParentsAndKeepsTheRecord)
{
    FolderTreeModel tree;
    // Parent 0 places the item at the top level.
    const TreeItem root = tree.AddFolderToTree(Folder("Root"), 0);
    const TreeItem inbox = tree.AddFolderToTree(Folder("Inbox"), root);
    const TreeItem work = tree.AddFolderToTree(Folder("Work"), root);
    const TreeItem y2023 = tree.AddFolderToTree(Folder("2023"), work);
    // A parent id the tree does not hold gives 0 and adds nothing, so Size stays at four below.
    EXPECT_EQ(tree.AddFolderToTree(Folder("orphan"), 9999), 0);

    EXPECT_EQ(tree.GetParent(y2023), work);
    EXPECT_EQ(tree.GetParent(root), 0);
    // Children come back in insertion order.
    EXPECT_EQ(tree.GetChildren(root), (std::vector<TreeItem>{inbox, work}));
    // The last argument of FindChild turns on matching without regard to letter case.
    EXPECT_EQ(tree.FindChild(root, "INBOX", true), inbox);
    EXPECT_EQ(tree.FindChild(root, "INBOX", false), 0);
    // Walk lists items depth first, each parent before its children.
    EXPECT_EQ(tree.Walk(), (std::vector<TreeItem>{root, inbox, work, y2023}));
    EXPECT_EQ(tree.Size(), 4u);

    // The stored record gets its hItem and hParent filled in by the tree.
    const auto node = tree.GetNode(y2023);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->data.hItem, y2023);
    EXPECT_EQ(node->data.hParent, work);
    EXPECT_EQ(node->data.strPath, "/mail/2023");
    EXPECT_EQ(node->data.nExtra, 0); // the builder's value is not kept

    // Deleting an item removes its whole subtree.
    tree.DeleteItem(work);
    EXPECT_FALSE(tree.Exists(y2023));
    EXPECT_EQ(tree.GetChildren(root), (std::vector<TreeItem>{inbox}));
    tree.Clear();
    EXPECT_EQ(tree.Size(), 0u);
    EXPECT_NE(tree.AddFolderToTree(Folder("Root"), 0), root); // ids are never reused
}

TEST(FolderTreeModel, IconsByNameThenKind)
{
    struct Case
    {
        const char* name;
        int kind;
        int icon;
    };
    // The table pins the name rules: Inbox, INBOX and In give icon 0, while in gives 8, the same
    // as an unmatched mail folder such as Archive. Kinds 2, 3 and 4 give 5, 6 and 7 for the names
    // shown.
    const Case cases[] = {
        {"Inbox", 1, 0},
        {"INBOX", 1, 0},
        {"In", 1, 0},
        {"in", 1, 8},
        {"Outbox", 1, 1},
        {"Out", 1, 1},
        {"Sent", 1, 2},
        {"Sent Mail", 1, 2},
        {"Drafts", 1, 4},
        {"Trash", 1, 3},
        {"Deleted Items", 1, 3},
        {"Home", 2, 5},
        {"Personal Address Book", 3, 6},
        {"Tasks", 4, 7},
        {"Archive", 1, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderTreeModel::IconForFolder(c.name, c.kind), c.icon) << c.name;
}

TEST(FolderTreeModel, CheckStatesPropagateBothWays)
{
    FolderTreeModel tree;
    const TreeItem root = tree.InsertItem(0, "Root", 8, {});
    const TreeItem a = tree.InsertItem(root, "a", 8, {});
    const TreeItem a1 = tree.InsertItem(a, "a1", 8, {});
    const TreeItem a2 = tree.InsertItem(a, "a2", 8, {});
    const TreeItem b = tree.InsertItem(root, "b", 8, {});
    // Reads the five states in a fixed order: root, a, a1, a2, b.
    const auto states = [&]
    {
        return std::vector<CheckState>{tree.GetCheck(root), tree.GetCheck(a), tree.GetCheck(a1),
                                       tree.GetCheck(a2), tree.GetCheck(b)};
    };
    using S = CheckState;
    struct Step
    {
        const char* what;
        TreeItem item;
        CheckState set;
        std::vector<CheckState> expected;
    };
    // The steps run in order on one tree, each starting from the state the one before left.
    // Example: after a1 and a2 are ticked, a is Checked, but root stays Mixed while b is unticked.
    const Step steps[] = {
        {"tick a leaf", a1, S::Checked, {S::Mixed, S::Mixed, S::Checked, S::Unchecked, S::Unchecked}},
        {"tick its sibling", a2, S::Checked, {S::Mixed, S::Checked, S::Checked, S::Checked, S::Unchecked}},
        {"tick the rest", b, S::Checked, {S::Checked, S::Checked, S::Checked, S::Checked, S::Checked}},
        {"untick a middle node",
         a,
         S::Unchecked,
         {S::Mixed, S::Unchecked, S::Unchecked, S::Unchecked, S::Checked}},
        {"mixed is taken as ticked",
         root,
         S::Mixed,
         {S::Checked, S::Checked, S::Checked, S::Checked, S::Checked}},
        {"untick the root",
         root,
         S::Unchecked,
         {S::Unchecked, S::Unchecked, S::Unchecked, S::Unchecked, S::Unchecked}},
    };
    for (const auto& s : steps)
    {
        // SetCheck reports true for an item the tree holds; an unknown id gives false, as the last
        // line of the test shows.
        ASSERT_TRUE(tree.SetCheck(s.item, s.set));
        EXPECT_EQ(states(), s.expected) << s.what;
    }

    // A folder found under a ticked folder is ticked; one added beside ticked ones makes the parent mixed.
    tree.SetCheck(a, S::Checked);
    // A new child takes Checked from its ticked parent.
    const TreeItem a3 = tree.InsertItem(a, "a3", 8, {});
    EXPECT_EQ(tree.GetCheck(a3), S::Checked);
    tree.SetCheck(b, S::Checked);
    EXPECT_EQ(tree.GetCheck(root), S::Checked);
    const TreeItem c = tree.InsertItem(root, "c", 8, {});
    EXPECT_EQ(tree.GetCheck(c), S::Checked);
    tree.SetCheck(c, S::Unchecked);
    // Unticking the new child c makes root Mixed again, since its other children stay ticked.
    EXPECT_EQ(tree.GetCheck(root), S::Mixed);
    EXPECT_FALSE(tree.SetCheck(4242, S::Checked));
}

// Tree items for saving: the start item, its descendants, then its following siblings, depth first,
// appended to what the list holds.
TEST(FolderTreeModel, CollectTreeItemsInTreeOrder)
{
    FolderTreeModel tree;
    stParentChildRelationShip node;
    const TreeItem root = tree.InsertItem(0, "root", 0, node);
    const TreeItem one = tree.InsertItem(root, "1", 0, node);
    const TreeItem oneOne = tree.InsertItem(one, "1.1", 0, node);
    const TreeItem two = tree.InsertItem(root, "2", 0, node);
    std::vector<TreeItem> folders;
    // Starting at root gives root and then its whole subtree, depth first.
    tree.CollectTreeItems(root, folders);
    EXPECT_EQ(folders, (std::vector<TreeItem>{root, one, oneOne, two}));

    // The list is appended to, not replaced, so 99 stays first.
    folders = {99};
    tree.CollectTreeItems(oneOne, folders); // a start item without siblings below it
    EXPECT_EQ(folders, (std::vector<TreeItem>{99, oneOne}));
}

TEST(FolderTreeModel, WorkersMayInsertWhileTheWindowReads)
{
    FolderTreeModel tree;
    const TreeItem root = tree.InsertItem(0, "Root", 8, {});
    // One thread inserts 2000 children while this one reads the child list.
    std::thread writer(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                tree.InsertItem(root, "f" + std::to_string(i), 8, {});
        });
    size_t seen = 0;
    // The loop ends only once all 2000 inserts are visible through GetChildren.
    while (seen < 2000)
        seen = tree.GetChildren(root).size();
    writer.join();
    // Walk from root counts root itself, hence 2001.
    EXPECT_EQ(tree.Walk(root).size(), 2001u);
}
