// The window's parts as a user meets them: the mail grid sorted by a header click, filtered with the
// selection staying on its mail and the shown count in the status bar, columns that fill the grid; the
// folder pane widened; the reading pane's place kept; the splitter's pane operations; the folder tree
// sorted, with check boxes that toggle on the first click; the reading pane's attachment list and the
// notice when nothing opens an attachment; pictures at 200 %; the edit menu; paths in the file grid; a
// title without its line break. Screenshots are kept under the build folder.
#include "app/CMultipleSaveDlg.h"
#include "app/COffice365Login.h"
#include "app/SingleLineStartStop.h"
#include "frame/FolderInsertion.h"
#include "output/ui/DialogHelpers.h"
#include "output/ui/SelectOutlookProfile.h"
#include "platform/TempFolders.h"
#include "scan/ui/CSelectedFilesGridCtrl.h"
#include "views/GridImages.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Last: it brings Xlib, whose macros (None, Bool, Status) would break the headers above.
#include "MainWindowFixture.h"

namespace velquin
{
namespace
{

class WindowPartsTest : public MainWindowTest
{
protected:
    void ScanAndLoad(int rows)
    {
        BoxAnswerer closer(wxID_OK);
        Scan();
        ASSERT_TRUE(PumpUntil([&] { return !closer.captions.empty(); }));
        LoadRows(rows);
    }
    // The item whose subject ends with the number.
    MailItemDetail* MailNumbered(int i)
    {
        MailGridModel& model = frame->MailView().Model();
        for (size_t row = 0; row < model.RowCount(); ++row)
            if (model.RowAt(static_cast<int>(row))->strSubject == "Subject number " + std::to_string(i))
                return const_cast<MailItemDetail*>(model.RowAt(static_cast<int>(row)));
        return nullptr;
    }
};

// A header click sorts with the header's arrow, a second click turns the order; the selected mail stays
// selected whatever its row becomes, a filter shows its count in the status bar and hiding the selected
// mail drops the selection; clearing the filter keeps a mail chosen meanwhile.
TEST_F(WindowPartsTest, GridSortsByHeaderAndTheSelectionFollowsItsMail)
{
    ScanAndLoad(25);
    CMailView& view = frame->MailView();
    CMailReportCtrl& grid = view.Grid();
    MailItemDetail* seven = MailNumbered(7);
    ASSERT_NE(seven, nullptr);
    ASSERT_TRUE(view.SelectItem(seven));
    Pump(100);

    view.OnHeaderClick(MailGridModel::kColSubject);
    EXPECT_EQ(grid.GetSortIndicator(), MailGridModel::kColSubject);
    EXPECT_TRUE(grid.IsAscendingSortIndicator());
    EXPECT_EQ(view.Model().ItemAt(0)->strSubject, "Subject number 0");
    EXPECT_EQ(view.Model().ItemAt(1)->strSubject, "Subject number 1");
    EXPECT_EQ(view.SelectedItem(), seven);
    view.OnHeaderClick(MailGridModel::kColSubject);
    EXPECT_FALSE(grid.IsAscendingSortIndicator());
    EXPECT_EQ(view.Model().ItemAt(0)->strSubject, "Subject number 9");
    EXPECT_EQ(view.SelectedItem(), seven) << "the selection stayed on the row number, not the mail";

    view.SetFilterText(2, "number 1"); // 1 and 10-19
    EXPECT_EQ(frame->StatusText(0), "Items:11");
    EXPECT_EQ(view.SelectedItem(), nullptr) << "the selected mail is hidden by the filter";
    MailItemDetail* twelve = MailNumbered(12);
    ASSERT_TRUE(view.SelectItem(twelve));
    SaveScreenshot(frame, "mail-grid-sorted-filtered");
    view.SetFilterText(2, "");
    EXPECT_EQ(frame->StatusText(0), "Items:25");
    EXPECT_EQ(view.SelectedItem(), twelve);
    EXPECT_EQ(frame->State().m_preview.m_pPreviewItem, twelve) << "no other mail was previewed by the move";
}

// Beside the reading pane the grid keeps From, Subject and Date readable and its columns fill it; the
// folder pane can be widened; the reading pane's place is kept for the next window.
TEST_F(WindowPartsTest, ColumnsFillTheGridAndTheLayoutIsKept)
{
    ScanAndLoad(5);
    ASSERT_TRUE(frame->ReadingPaneRight());
    Pump(300);
    CMailReportCtrl& grid = frame->MailView().Grid();
    int sum = 0;
    for (int c = 0; c < MailGridModel::kColumnCount; ++c)
        sum += grid.GetColumnWidth(c);
    const int width = grid.GetClientSize().x;
    EXPECT_LE(sum, width + 1) << "columns beyond the grid's right edge";
    EXPECT_GE(sum, width - 2) << "columns do not fill the grid";
    for (int c : {MailGridModel::kColFrom, MailGridModel::kColSubject})
        EXPECT_GE(grid.GetColumnWidth(c), grid.FromDIP(70)) << c;
    EXPECT_GE(frame->MailView().GetSize().x, frame->Splitter().GetClientSize().x * 2 / 5);
    SaveScreenshot(frame, "reading-pane-right-columns");

    wxSplitterWindow& body = frame->FolderPaneSplitter();
    body.SetSashPosition(frame->FromDIP(420));
    Pump(200);
    EXPECT_NEAR(frame->NavigationBar().GetSize().x, frame->FromDIP(420), 4);
    EXPECT_EQ(frame->NavigationBar().GetCaption(), "Shortcuts");

    frame->OnSwitchReadingPane();
    EXPECT_FALSE(frame->ReadingPaneRight());
    auto* next = new CMainFrame();
    EXPECT_FALSE(next->ReadingPaneRight()) << "the reading pane's place was not kept";
    next->Destroy();
    frame->OnSwitchReadingPane(); // beside again, for the tests after this one
    EXPECT_TRUE(frame->ReadingPaneRight());
}

// The splitter's pane operations on the real window: hide and show by window, maximise a pane and give
// it back, the active pane.
TEST_F(WindowPartsTest, SplitterPaneOperations)
{
    ScanAndLoad(3);
    CBiSplitterWnd& split = frame->Splitter();
    CReadingPaneFormView& pane = frame->ReadingPane();
    EXPECT_TRUE(split.IsSplitterVisible());
    ASSERT_TRUE(split.HidePaneByWindow(&pane));
    EXPECT_FALSE(split.IsPaneShown(1));
    EXPECT_FALSE(pane.IsShown());
    EXPECT_EQ(frame->MailView().GetSize().x, split.GetClientSize().x);
    ASSERT_TRUE(split.ShowPaneByWindow(&pane));
    EXPECT_TRUE(split.IsPaneShown(1));
    EXPECT_TRUE(pane.IsShown());
    EXPECT_FALSE(split.HidePaneByWindow(frame)) << "a window in no pane";

    ASSERT_TRUE(split.ToggleMaximizePane(1));
    EXPECT_EQ(pane.GetSize().x, split.GetClientSize().x);
    EXPECT_FALSE(frame->MailView().IsShown());
    ASSERT_TRUE(split.ToggleMaximizePane(1));
    EXPECT_TRUE(frame->MailView().IsShown());
    EXPECT_LT(pane.GetSize().x, split.GetClientSize().x);

    ASSERT_TRUE(split.SetActivePane(1));
    EXPECT_EQ(split.GetActivePane(), 1);
    ASSERT_TRUE(split.SetPaneStyle(0, 0xFFFF, 264));
    EXPECT_EQ(split.GetPaneStyle(0), 264);
}

// The folders of a profile show sorted by name; a first click on a check box unticks the folder and
// leaves the selection where it was.
TEST_F(WindowPartsTest, TreeIsSortedAndACheckBoxTogglesOnTheFirstClick)
{
    ScanAndLoad(2);
    CLeftTreeCtrl& tree = frame->FolderTreeCtrl();
    const wxTreeItemId inboxItem = tree.ItemOf(inbox);
    const wxTreeItemId local = tree.GetItemParent(inboxItem);
    std::vector<std::string> names;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(local, cookie); child.IsOk();
         child = tree.GetNextSibling(child))
        names.push_back(tree.GetItemText(child).utf8_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Drafts", "Home", "Inbox", "Sent"}));

    const wxTreeItemId sent = tree.GetLastChild(local);
    tree.EnsureVisible(sent);
    Pump(100);
    wxRect text;
    ASSERT_TRUE(tree.GetBoundingRect(sent, text, true));
    // The check box lies left of the folder picture: the first point there that the tree says is on it.
    wxPoint box;
    for (int x = text.x - 1; x >= 0 && box == wxPoint(); --x)
    {
        int flags = 0;
        if (tree.HitTest(wxPoint(x, text.y + text.height / 2), flags) == sent &&
            (flags & wxTREE_HITTEST_ONITEMSTATEICON))
            box = wxPoint(x, text.y + text.height / 2);
    }
    ASSERT_NE(box, wxPoint()) << "no check box found";
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(box);
    click.SetEventObject(&tree);
    click.m_leftDown = true;
    tree.GetEventHandler()->ProcessEvent(click);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(box);
    release.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(release);
    Pump(100);
    EXPECT_EQ(frame->Tree().GetCheck(tree.NodeOf(sent)), CheckState::Unchecked);
    EXPECT_EQ(tree.GetItemState(sent), static_cast<int>(CheckState::Unchecked));
    EXPECT_EQ(tree.NodeOf(tree.GetSelection()), inbox) << "the check click moved the selection";
    SaveScreenshot(&frame->NavigationBar(), "folder-tree-sorted-unticked");
}

// Every attachment row shows (the list grows with them), and a double click on one that nothing on
// this computer opens says so.
TEST_F(WindowPartsTest, AttachmentListShowsEveryRowAndSaysWhenNothingOpensOne)
{
    ScanAndLoad(3);
    MailItemDetail* item = frame->State().m_preview.m_pPreviewItem;
    ASSERT_NE(item, nullptr);
    const fs::path folder = TempFolders::Instance().WorkFolder(kPreviewFolderName);
    std::vector<std::string> paths;
    std::string names;
    for (const char* name : {"a.pdf", "b.txt", "c.zzqq", "d.eml", "e.png"})
    {
        std::ofstream(folder / name) << "x";
        paths.push_back((folder / name).string());
        names += std::string(name) + "/";
    }
    item->nHasAttachment = 1;
    item->strAttachmentNames = names;
    RunAsWorker(
        [&]
        {
            frame->State().m_preview.m_strPreviewText = "Five attachments.";
            frame->State().m_preview.m_arrPreviewAttachmentPaths = paths;
            frame->PreviewReady({item, {}, 0});
        });
    Pump(200);
    CReadingPaneFormView& pane = frame->ReadingPane();
    wxListCtrl& list = pane.AttachmentList();
    ASSERT_EQ(list.GetItemCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        wxRect row;
        ASSERT_TRUE(list.GetItemRect(i, row));
        EXPECT_LE(row.GetBottom(), list.GetClientSize().y) << "attachment row " << i << " is cut off";
    }
    SaveScreenshot(frame, "reading-pane-five-attachments");

    BoxAnswerer boxes(wxID_OK);
    pane.OnAttachmentOpenRequested(2);
    EXPECT_TRUE(PumpUntil([&] { return boxes.Saw("Open Attachment"); }, 5000))
        << "a double click that opened nothing said nothing";
}

// The texts of every static text below window, links included.
void StaticTexts(wxWindow* window, std::vector<std::string>& texts)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text->GetLabel().utf8_string());
        StaticTexts(child, texts);
    }
}

// The three save dialogs that open the filter call the link by one name.
TEST_F(WindowPartsTest, EverySaveDialogNamesTheFilterLinkAlike)
{
    ConversionState& state = frame->State();
    int choice = 0;
    std::vector<std::unique_ptr<wxDialog>> dialogs;
    dialogs.emplace_back(new CMultipleSaveDlg(frame, state, *frame, choice));
    dialogs.emplace_back(new COffice365Login(frame, state, *frame));
    dialogs.emplace_back(new SelectOutlookProfile(frame, state, *frame, {}));
    for (const auto& dialog : dialogs)
    {
        std::vector<std::string> texts;
        StaticTexts(dialog.get(), texts);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Apply Advanced Filter"), 1) << dialog->GetTitle();
    }
}

// The grids' pictures at 200 %: 24 pixels, and the picture columns' headers show theirs.
TEST(GridPictures, BiggerAtHighScale)
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "pictures");
    for (int scale : {100, 125, 150, 200})
    {
        auto* view = new CMailView(window, wxID_ANY, false, scale);
        int w = 0, h = 0;
        ASSERT_TRUE(view->Grid().GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, w, h));
        EXPECT_EQ(w, scale >= 150 ? 24 : 16) << scale;
        EXPECT_EQ(h, w);
        wxListItem header;
        header.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(view->Grid().GetColumn(MailGridModel::kColAttachment, header));
        EXPECT_EQ(header.GetImage(), kHeaderImagePaperClip);
        view->Destroy();
    }
    window->Destroy();
}

// The text fields' menu offers Cut, Copy and Paste as the field allows them; a title drops the line
// break its text begins with; long paths in the file grid lose their middle, not their names.
TEST(WindowTexts, EditMenuTitlesAndPathsInTheFileGrid)
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "texts", wxDefaultPosition, wxSize(600, 400));
    auto* field = new wxTextCtrl(window, wxID_ANY, "some text");
    field->SetSelection(0, 4);
    std::unique_ptr<wxMenu> menu(MakeEditMenu(field));
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Cut");
    EXPECT_TRUE(menu->IsEnabled(wxID_CUT));
    EXPECT_TRUE(menu->IsEnabled(wxID_COPY));
    field->SetEditable(false);
    menu.reset(MakeEditMenu(field));
    EXPECT_FALSE(menu->IsEnabled(wxID_CUT));
    EXPECT_TRUE(menu->IsEnabled(wxID_COPY));

    SingleLineStartStop box(window, "\nSelect MBOX File", "\nText.", 4, true, std::string());
    EXPECT_EQ(box.GetTitle(), "Select MBOX File");

    auto* grid = new CSelectedFilesGridCtrl(window, wxID_ANY, {"File Path", "File Size"});
    grid->SetSize(500, 200);
    const std::string base = "/home/someone/.thunderbird/abcdefgh.default-release/ImapMail/imap.example.org/";
    grid->AddFileRow(base + "Archives/2023/Inbox", "1.00 MB", false);
    grid->AddFileRow(base + "Archives/2024/Inbox", "2.00 MB", false);
    window->Show();
    Pump(300);
    const wxString first = grid->GetItemText(0, 1), second = grid->GetItemText(1, 1);
    EXPECT_NE(first, second) << "two rows read alike";
    EXPECT_TRUE(first.EndsWith("Inbox")) << first;
    wxClientDC dc(grid);
    dc.SetFont(grid->GetFont());
    EXPECT_LE(dc.GetTextExtent(first).x, grid->GetColumnWidth(1)) << "the path is cut by the column";
    EXPECT_TRUE(test::SaveScreenshot(window, "file-grid-long-paths"));
    window->Destroy();
}

} // namespace
} // namespace velquin
