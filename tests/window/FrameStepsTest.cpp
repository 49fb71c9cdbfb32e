// What the window does at the end of a job, the message boxes' answers, and folders entering the tree.
#include "frame/FolderInsertion.h"
#include "frame/MessageBoxAnswer.h"
#include "frame/ScanFinishedPlan.h"
#include "state/MailClientTable.h"

#include <gtest/gtest.h>

namespace velquin
{
namespace
{

using S = FrameStep;

TEST(JobEndSteps, OrderAndOutcomeByHowTheJobEnded)
{
    struct Case
    {
        const char* what;
        int mode;
        JobEnd end;
        bool folders;
        TreeItem initial;
        std::vector<FrameStep> steps;
        const char* scanState;
        const char* saveState;
    };
    const Case cases[] = {
        {"stopped scan", kModeScan, JobEnd::Stopped, true, 0, {{S::ShowBox, 190, 189}}, "ScanAborted", ""},
        // A stopped save shows the completion dialog with what it wrote, where, and what it did not
        // reach, not the bare "Process aborted by user." box.
        {"stopped save", kModeSave, JobEnd::Stopped, true, 0, {}, "", "SaveAborted"},
        {"stopped load", kModeLoadFolder, JobEnd::Stopped, true, 0, {{S::ShowBox, 190, 189}}, "", ""},
        {"no folder found", kModeScan, JobEnd::ScanFinished, false, 0, {{S::ShowBox, 396, 397}}, "", ""},
        // The recorded Inbox is loaded before the box; without one the first folder loads behind it.
        {"initial folder",
         kModeScan,
         JobEnd::ScanFinished,
         true,
         7,
         {{S::ClearScanList}, {S::ReselectInitialFolder}, {S::PostActivateNavPage}, {S::ShowBox, 192, 191}},
         "ScanCompleted",
         ""},
        {"no initial folder",
         kModeScan,
         JobEnd::ScanFinished,
         true,
         0,
         {{S::PostSelectNextFolder}, {S::PostActivateNavPage}, {S::ShowBox, 192, 191}},
         "ScanCompleted",
         ""},
    };
    for (const auto& c : cases)
    {
        ConversionState state;
        state.m_scan.m_hInitialFolderItem = c.initial;
        EXPECT_EQ(PlanJobEnd(state, c.end, c.mode, false, c.folders), c.steps) << c.what;
        EXPECT_EQ(state.m_outcome.m_strScanState, c.scanState) << c.what;
        EXPECT_EQ(state.m_outcome.m_strSaveState, c.saveState) << c.what;
    }

    ConversionState state;
    EXPECT_EQ(PlanJobEnd(state, JobEnd::FolderLoaded, kModeLoadFolder, true, false),
              std::vector<FrameStep>{{S::SelectFirstMailRow}});
    EXPECT_TRUE(PlanJobEnd(state, JobEnd::FolderLoaded, kModeLoadFolder, false, false).empty());
}

// A scan that ended on an error, or passed over files or folders, is not announced as a plain success:
// the box warns, and says what the Log Report names.
TEST(JobEndSteps, AScanThatLostInputDoesNotEndWithAPlainSuccess)
{
    struct Case
    {
        const char* what;
        std::vector<PassedOverInput> passed;
        int text;
        std::string detail;
        bool warning;
    };
    const Case cases[] = {
        {"nothing passed over", {}, 191, "", false},
        {"two files passed over",
         {{"/m/a.fifo", "it is not a regular file"}, {"/m/deep", "path too long"}},
         191,
         "\nFiles and folders passed over (the Log Report names each, and a save counts them as not saved): 2",
         true},
        {"the scan ended on an error",
         {{"/m/x", "no mail"}, {"/m/Mail", "its scan ended on an error (boom)", true}},
         60132,
         "\n/m/Mail: its scan ended on an error (boom)",
         true},
    };
    for (const auto& c : cases)
    {
        ConversionState state;
        state.m_scan.m_inputs.arrPassedOver = c.passed;
        const std::vector<FrameStep> steps = PlanJobEnd(state, JobEnd::ScanFinished, kModeScan, false, true);
        ASSERT_FALSE(steps.empty()) << c.what;
        EXPECT_EQ(steps.back(), (FrameStep{S::ShowBox, 192, c.text, c.detail, c.warning})) << c.what;
        EXPECT_EQ(state.m_outcome.m_strScanState, "ScanCompleted") << c.what;
    }
}

// A scan found something only when a node below its root holds items: a Claws Mail settings folder's
// empty "addrbook" folder, or a folder that only holds folders, is nothing; a mailbox, an address book or
// Opera's mail node without the walked folders of the other sources is something.
TEST(JobEndSteps, ScanFoundItemsOnlyForNodesThatHoldItems)
{
    struct Node
    {
        int kind;
        int empty;
    };
    const struct
    {
        const char* what;
        std::vector<Node> nodes; // each a child of the one before, the first below the scan root
        bool found;
    } cases[] = {
        {"nothing", {}, false},
        {"only empty folders", {{kFolderMail, 1}, {kFolderMail, 1}}, false},
        {"node of no kind", {{0, 0}}, false},
        {"mail below an empty folder", {{kFolderMail, 1}, {kFolderMail, 0}}, true},
        {"address book", {{kFolderContacts, 0}}, true},
        {"group of books only", {{kFolderContacts, 1}}, false},
    };
    for (const auto& c : cases)
    {
        FolderTreeModel tree;
        const TreeItem root = tree.InsertItem(0, "Root", 0, {});
        // Something found beside the scan root belongs to no scan of it.
        stParentChildRelationShip other;
        other.nKind = kFolderMail;
        tree.InsertItem(0, "Other", 0, other);
        TreeItem parent = root;
        for (const Node& n : c.nodes)
        {
            stParentChildRelationShip data;
            data.nKind = n.kind;
            data.nEmpty = n.empty;
            parent = tree.InsertItem(parent, "F", 0, data);
        }
        EXPECT_EQ(ScanFoundItems(tree, root), c.found) << c.what;
    }
}

TEST(MessageBoxAnswers, SlotsByButtonAndMode)
{
    using B = MessageBoxButton;
    struct Case
    {
        bool single;
        MessageBoxButton button;
        int returned, result, noMark;
    };
    const Case cases[] = {
        {false, B::Yes, 1, 1, -1},   {false, B::No, 0, 0, 2},
        {false, B::Close, 0, 0, 2}, // the close button and Esc count as No
        {true, B::Ok, 1, -1, -1},   // a single-button box records no answer
        {true, B::Close, 1, -1, -1},
    };
    for (const auto& c : cases)
    {
        ConversionState state;
        state.m_outcome.m_nMsgBoxResult = 1;
        BeginMessageBox(state);
        EXPECT_EQ(RecordMessageBoxAnswer(state, c.single, c.button), c.returned);
        EXPECT_EQ(state.m_outcome.m_nMsgBoxResult, c.result);
        EXPECT_EQ(state.m_outcome.m_nMsgBoxButton, c.noMark);
    }
    // The No mark is sticky across later boxes.
    ConversionState state;
    RecordMessageBoxAnswer(state, false, B::No);
    BeginMessageBox(state);
    RecordMessageBoxAnswer(state, false, B::Yes);
    EXPECT_EQ(state.m_outcome.m_nMsgBoxButton, 2);
}

TEST(FolderInsertion, RootTextParentsAndPictures)
{
    struct Case
    {
        const char* what;
        int thunderbird, opera, takeout, filesChosen;
        const char* rootText;
        int inboxIcon;   // of a folder named "INBOX"
        int deletedIcon; // of a calendar folder named "deleted items"
        bool sorted;     // siblings by name (without regard to case), else in the order found
    };
    const Case cases[] = {
        {"profile walk", 1, 0, 0, 0, "/home/u/.thunderbird", 0, 3, true},
        {"opera folder", 0, 1, 0, 0, "/home/u/.thunderbird", 0, 5, false},
        {"chosen files", 1, 0, 0, 1, "Root", 0, 5, false},
        {"takeout files", 0, 0, 1, 1, "/home/u/.thunderbird", 0, 5, false},
        {"takeout folder", 0, 0, 1, 0, "/home/u/.thunderbird", 0, 3, true},
        {"no family", 0, 0, 0, 0, "Root", 0, 5, false},
    };
    for (const auto& c : cases)
    {
        ConversionState state;
        FolderTreeModel tree;
        state.m_selection.m_strSelectedPath = "/home/u/.thunderbird";
        state.m_selection.m_nChosenClient = c.thunderbird ? kClientThunderbird
                                            : c.opera     ? kClientOperaMail
                                            : c.takeout   ? kClientGoogleTakeout
                                                          : -1;
        state.m_selection.m_bFilesChosen = c.filesChosen;
        const TreeItem root = InsertScanRoot(state, tree);
        EXPECT_EQ(tree.GetNode(root)->text, c.rootText) << c.what;
        EXPECT_EQ(tree.GetCheck(root), CheckState::Checked);

        stParentChildRelationShip folder;
        folder.strName = "Local";
        const TreeItem local = InsertScannedFolder(state, tree, folder);
        state.m_scan.m_bInsertUnderParent = 1;
        state.m_scan.m_hInsertParentItem = local;
        folder.strName = "INBOX";
        const TreeItem inbox = InsertScannedFolder(state, tree, folder);
        folder.strName = "deleted items";
        folder.nKind = kFolderCalendar;
        const TreeItem deleted = InsertScannedFolder(state, tree, folder);
        EXPECT_EQ(tree.GetNode(inbox)->icon, c.inboxIcon) << c.what;
        EXPECT_EQ(tree.GetNode(deleted)->icon, c.deletedIcon) << c.what;
        EXPECT_EQ(tree.GetParent(inbox), local) << c.what;
        EXPECT_EQ(tree.GetCheck(inbox), CheckState::Checked);
        folder.strName = "Archive";
        folder.nKind = kFolderMail;
        const TreeItem archive = InsertScannedFolder(state, tree, folder);
        folder.strName = "zeta";
        const TreeItem zeta = InsertScannedFolder(state, tree, folder);
        EXPECT_EQ(tree.GetChildren(local), c.sorted ? (std::vector<TreeItem>{archive, deleted, inbox, zeta})
                                                    : (std::vector<TreeItem>{inbox, deleted, archive, zeta}))
            << c.what;
        EXPECT_EQ(state.m_scan.m_hLastInsertedItem, zeta);
        ASSERT_EQ(state.m_scan.m_arrCalendarFolders.size(), 1u);
        EXPECT_EQ(state.m_scan.m_arrCalendarFolders[0].hItem, deleted);
        // A parent named in the record wins over the state's insert parent.
        folder.hParent = root;
        folder.strName = "Archive";
        folder.nKind = kFolderMail;
        EXPECT_EQ(tree.GetParent(InsertScannedFolder(state, tree, folder)), root) << c.what;
        folder.strName.clear();
        EXPECT_EQ(InsertScannedFolder(state, tree, folder), 0);
    }
}

TEST(FolderCheckClick, TogglesAndPropagatesThroughTheModel)
{
    ConversionState state;
    FolderTreeModel tree;
    const TreeItem root = InsertScanRoot(state, tree);
    // With no folders below the root a click does nothing.
    EXPECT_FALSE(ToggleFolderCheck(tree, root, root));
    EXPECT_EQ(tree.GetCheck(root), CheckState::Checked);

    stParentChildRelationShip f;
    f.strName = "a";
    const TreeItem a = InsertScannedFolder(state, tree, f);
    state.m_scan.m_bInsertUnderParent = 1;
    state.m_scan.m_hInsertParentItem = a;
    state.m_selection.m_nChosenClient = kClientThunderbird;
    f.strName = "a1";
    const TreeItem a1 = InsertScannedFolder(state, tree, f);
    f.strName = "a2";
    const TreeItem a2 = InsertScannedFolder(state, tree, f);
    state.m_scan.m_bInsertUnderParent = 0;
    f.strName = "b";
    const TreeItem b = InsertScannedFolder(state, tree, f);

    using C = CheckState;
    struct Step
    {
        TreeItem click;
        std::vector<CheckState> expected; // root, a, a1, a2, b
    };
    const Step steps[] = {
        {a1, {C::Mixed, C::Mixed, C::Unchecked, C::Checked, C::Checked}},
        {a, {C::Mixed, C::Unchecked, C::Unchecked, C::Unchecked, C::Checked}}, // mixed -> unchecked below
        {b, {C::Unchecked, C::Unchecked, C::Unchecked, C::Unchecked, C::Unchecked}},
        {a2, {C::Mixed, C::Mixed, C::Unchecked, C::Checked, C::Unchecked}},
        {a1, {C::Mixed, C::Checked, C::Checked, C::Checked, C::Unchecked}}, // last child ticks the parent
        {b, {C::Checked, C::Checked, C::Checked, C::Checked, C::Checked}},
    };
    for (const auto& s : steps)
    {
        ASSERT_TRUE(ToggleFolderCheck(tree, root, s.click));
        EXPECT_EQ((std::vector<C>{tree.GetCheck(root), tree.GetCheck(a), tree.GetCheck(a1), tree.GetCheck(a2),
                                  tree.GetCheck(b)}),
                  s.expected);
    }
}

} // namespace
} // namespace velquin
