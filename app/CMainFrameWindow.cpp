// The main window's parts: ribbon, status bar, navigation pane, splitter with the six views, view
// switching and the visual style.
#include "app/AppLook.h"
#include "app/CBiSplitterWnd.h"
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "app/RibbonCommands.h"
#include "frame/WorkspaceSettings.h"
#include "platform/CRegistry.h"
#include "platform/TempFolders.h"
#include "res/StringTable.h"
#include "update/CAutoUpdater.h"
#include "views/CLeftTreeCtrl.h"
#include "views/CMailView.h"
#include "views/CReadingPaneFormView.h"
#include "views/CScanListFormView.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/html/helpctrl.h>
#include <wx/iconloc.h>
#include <wx/imaglist.h>
#include <wx/mimetype.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

namespace velquin
{
namespace
{

// Status bar fields: the item count (2526), the status text (2525), the Save element (106).
enum StatusField
{
    kFieldItemCount = 0,
    kFieldStatusText = 1,
    kFieldSave = 2,
};

// The splitter's view ids, in creation order.
enum ViewId
{
    kViewScanList = 0,
    kViewMail = 1,
    kViewReadingPane = 2,
    kViewCalendar = 3,
    kViewContacts = 4,
    kViewTasks = 5,
};

// Where the bar between the grid and the reading pane starts, in thousandths of the splitter's extent:
// beside the grid the pane takes half, so the grid keeps From, Subject and Date readable; below it the
// grid keeps the top third.
constexpr uint32_t kBarSideBySide = 500, kBarBelow = 333;

} // namespace

CMainFrame::CMainFrame(const AppSettings& settings)
    : wxFrame(nullptr, wxID_ANY, "Velquin", wxDefaultPosition, wxSize(1200, 800)), m_settings(settings),
      m_nCalendarView(settings.m_nCalendarView)
{
    // Restore-down gives the window this size back (the maximised start leaves the toolkit none of its
    // own), and no smaller one than the minimum.
    SetSizeHints(FromDIP(wxSize(800, 560)));
    SetSize(FromDIP(wxSize(1200, 800)));
    Bind(wxEVT_SIZE, &CMainFrame::OnFrameSize, this);
    CreateQuickAccessBar();
    CreateRibbon();
    CreateStatusBarPanes();
    CreateClient();
    ReadProductLinks();
    OnAppLook(AppLookCommand(m_settings.m_nAppLook));
    // The ribbon as the user customised it in an earlier run.
    ApplyRibbonCustomization(ReadRibbonCustomization());
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
}

void CMainFrame::OnFrameSize(wxSizeEvent& event)
{
    event.Skip();
    const bool maximized = IsMaximized();
    // The window manager restores a window that was maximised as it was first shown to whatever size
    // it recorded then, which may be the minimum: the first restore-down gets the window's own size.
    if (m_bWasMaximized && !maximized && !m_bRestoredOnce)
    {
        m_bRestoredOnce = true;
        const wxSize wanted = FromDIP(wxSize(1200, 800));
        const wxRect area = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                          ? 0u
                                          : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
                                .GetClientArea();
        const wxSize size(std::min(wanted.x, area.width), std::min(wanted.y, area.height));
        if (GetSize().x < size.x || GetSize().y < size.y)
            CallAfter(
                [this, size]
                {
                    if (!IsMaximized())
                    {
                        SetSize(size);
                        CentreOnScreen();
                    }
                });
    }
    m_bWasMaximized = maximized;
}

void CMainFrame::CreateRibbon()
{
    // The toggle button on the tab row minimises the ribbon to its tabs, and back.
    m_pRibbon = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                    wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS | wxRIBBON_BAR_SHOW_TOGGLE_BUTTON);
    AddRibbonPages();
    m_pRibbon->Realize();
    BindStyleMenu();
    BindCalendarCommands();
    // A right click on a tab offers the customisation, as the toolbar's arrow does.
    m_pRibbon->Bind(wxEVT_RIBBONBAR_TAB_RIGHT_UP, [this](wxRibbonBarEvent&) { ShowRibbonMenu(false); });
    m_pRibbon->Bind(wxEVT_RIBBONBAR_TOGGLED,
                    [this](wxRibbonBarEvent&)
                    {
                        RibbonCustomization changed = m_ribbonCustom;
                        changed.m_bMinimized = !m_pRibbon->ArePanelsShown();
                        CustomizeRibbon(changed);
                    });
}

wxRibbonPage* CMainFrame::AddRibbonPage(int labelId, wxRibbonButtonBar** buttons)
{
    auto* page = new wxRibbonPage(m_pRibbon, wxID_ANY, Text(labelId));
    auto* panel = new wxRibbonPanel(page, wxID_ANY, Text(labelId));
    *buttons = new wxRibbonButtonBar(panel);
    m_arrCategories.emplace_back(labelId, page);
    // The plain commands of every category run through the one dispatcher the quick access toolbar uses
    // too.
    (*buttons)->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED,
                     [this](wxRibbonButtonBarEvent& event)
                     {
                         if (!ExecuteCommand(event.GetId()))
                             event.Skip();
                     });
    return page;
}

void CMainFrame::AddRibbonPages()
{
    const auto add = [](wxRibbonButtonBar* buttons, int command, int label, const wxString& tooltip)
    { buttons->AddButton(command, Text(label), CommandArt(command), tooltip); };
    wxRibbonButtonBar* bar = nullptr;
    m_pHomeCategory = AddRibbonPage(109, &m_pHomeButtons);
    add(m_pHomeButtons, kCmdSelectMailbox, 103, Tooltip(kCmdSelectMailbox));
    add(m_pHomeButtons, kCmdSave, 105, Tooltip(kCmdSave));
    add(m_pHomeButtons, kCmdExit, 175, Text(175));

    m_pViewCategory = AddRibbonPage(110, &m_pViewButtons);
    add(m_pViewButtons, kCmdSwitchReadingPane, 111, Tooltip(kCmdSwitchReadingPane));
    add(m_pViewButtons, kCmdLogReport, 112, Tooltip(kCmdLogReport));
    m_pViewButtons->AddDropdownButton(kCmdStyle, Text(132), Art(wxART_TIP), Text(170));

    AddRibbonPage(115, &bar);
    add(bar, kCmdUpdateWizard, 116, Tooltip(kCmdUpdateWizard));
    add(bar, kCmdOptions, 60125, Tooltip(kCmdOptions));

    m_pCalendarCategory = AddRibbonPage(306, &m_pCalendarButtons);
    m_pCalendarButtons->AddToggleButton(2001, Text(307), Art(wxART_GO_DOWN), Text(307));
    m_pCalendarButtons->AddToggleButton(2002, Text(308), Art(wxART_GO_FORWARD), Text(308));
    m_pCalendarButtons->AddToggleButton(2003, Text(309), Art(wxART_GO_UP), Text(309));
    m_pCalendarButtons->AddToggleButton(2004, Text(310), Art(wxART_LIST_VIEW), Text(310));
    m_pCalendarButtons->AddDropdownButton(kCmdGoTo, Text(311), Art(wxART_FIND), Text(311));

    AddRibbonPage(123, &bar);
    add(bar, kCmdHelpTopics, 124, Tooltip(kCmdHelpTopics));
    add(bar, kCmdKnowledgeBase, 126, Tooltip(kCmdKnowledgeBase));
    add(bar, kCmdSupport, 129, Tooltip(kCmdSupport));
    add(bar, kCmdAbout, 131, Tooltip(kCmdAbout));
}

void CMainFrame::BindStyleMenu()
{
    m_pViewButtons->Bind(
        wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED,
        [this](wxRibbonButtonBarEvent& event)
        {
            wxMenu menu;
            menu.AppendRadioItem(kAppLookColorful, "Office 2016 Colorful Theme")
                ->Check(m_nAppLookCmd == kAppLookColorful);
            menu.AppendRadioItem(kAppLookWhite, "Office 2016 White Theme")
                ->Check(m_nAppLookCmd == kAppLookWhite);
            event.PopupMenu(&menu);
        },
        kCmdStyle);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { OnChooseAppLook(e.GetId()); }, kAppLookWhite,
        kAppLookColorful);
}

void CMainFrame::BindCalendarCommands()
{
    // The calendar's layouts are its own commands, not the dispatcher's.
    m_pCalendarButtons->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED,
                             [this](wxRibbonButtonBarEvent& e)
                             {
                                 if (e.GetId() >= 2001 && e.GetId() <= 2004)
                                     OnCalendarLayout(e.GetId() - 2001);
                             });
    m_pCalendarButtons->Bind(
        wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED,
        [this](wxRibbonButtonBarEvent& event)
        {
            wxMenu menu;
            menu.Append(kCmdToday, "Today")->Enable(TodayEnabled());
            menu.Append(kCmdGoToDate, "Go to Date")->Enable(m_nCurrentView == 2);
            event.PopupMenu(&menu);
        },
        kCmdGoTo);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnCalendarToday(); }, kCmdToday);
    // Queued: the command runs a modal dialog.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CallAfter([this] { OnGoToDate(); }); }, kCmdGoToDate);
}

void CMainFrame::CreateStatusBarPanes()
{
    wxStatusBar* status = CreateStatusBar(3);
    const int widths[] = {FromDIP(120), -1, FromDIP(170)};
    status->SetStatusWidths(3, widths);
    // The Save element shows only once a scan has ended well.
    m_pSaveStatusButton =
        new wxButton(status, kCmdSave, Text(105), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_pSaveStatusButton->SetBitmap(wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_BUTTON));
    m_pSaveStatusButton->Hide();
    m_pSaveStatusButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveConvertedFile(); });
    status->Bind(wxEVT_SIZE,
                 [this](wxSizeEvent& e)
                 {
                     LayoutStatusBar();
                     e.Skip();
                 });
}

void CMainFrame::LayoutStatusBar()
{
    wxStatusBar* status = GetStatusBar();
    wxRect field;
    if (status && m_pSaveStatusButton && status->GetFieldRect(kFieldSave, field))
        m_pSaveStatusButton->SetSize(field);
}

void CMainFrame::CreateClient()
{
    CreateViews();
    ArrangeClient();
    WireFolderTree();
    WireMailViews();
    ReadReadingPanePlace();
    WireNavigationBar();

    m_pSplitter->SetPaneWindow(0, m_pMailView);
    m_pSplitter->SetPaneWindow(1, m_pReadingPane);
    SwitchView(0);
    // The bar starts at a third of the client height.
    m_pSplitter->SetBarWidth(5);
    Layout();
    m_pSplitter->SetBarPosition(GetClientSize().y / 3);
    // The preview folder exists from the start (inside the run's private folder).
    TempFolders::Instance().WorkFolder(kPreviewFolderName);
    UpdateCommandStates();
}

void CMainFrame::CreateViews()
{
    // The folder pane and the views with a sash between them that the user drags to widen the folders.
    m_pBody = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxSP_LIVE_UPDATE | wxSP_3DSASH | wxSP_NO_XP_THEME);
    m_pBody->SetMinimumPaneSize(FromDIP(120));
    m_pNavigationBar = new COutlookBar(m_pBody, 135, m_tree);
    m_pNavigationBar->FolderTree().Initialize(m_settings.m_nDisplayScale);

    m_pSplitter = new CBiSplitterWnd(m_pBody, wxID_ANY, 50);
    m_pScanListView = new CScanListFormView(m_pSplitter, kViewScanList, m_settings.m_nDisplayScale);
    m_pMailView =
        new CMailView(m_pSplitter, kViewMail, m_settings.m_bShowInGroup, m_settings.m_nDisplayScale);
    m_pMailView->m_onShowInGroupsChanged = [this](bool on) { m_settings.m_bShowInGroup = on; };

    // File-type icons of the attachments: the generic file image first, the desktop's icons as met.
    m_pFileTypeImages = new wxImageList(16, 16, true, 8);
    const int generic =
        m_pFileTypeImages->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(16, 16)));
    m_pFileTypes = std::make_unique<FileTypeIcons>(
        [this](const std::string& ext) { return LoadFileTypeIcon(ext); }, generic);
    m_pReadingPane =
        new CReadingPaneFormView(m_pSplitter, kViewReadingPane, m_state, *m_pFileTypes, m_pFileTypeImages);
    CreateItemViews();
    for (wxWindow* view : {(wxWindow*)m_pScanListView, (wxWindow*)m_pMailView, (wxWindow*)m_pReadingPane,
                           (wxWindow*)m_pCalendarView, (wxWindow*)m_pContactView, (wxWindow*)m_pTasksView})
        view->Hide();
}

void CMainFrame::ArrangeClient()
{
    m_pBody->SplitVertically(m_pNavigationBar, m_pSplitter, FromDIP(250));
    // The frame's own growth goes to the views; the folder pane keeps the width the user gave it.
    m_pBody->SetSashGravity(0.0);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_pQuickAccessBar, 0, wxEXPAND);
    frameSizer->Add(m_pRibbon, 0, wxEXPAND);
    frameSizer->Add(m_pBody, 1, wxEXPAND);
    SetSizer(frameSizer);
}

void CMainFrame::WireFolderTree()
{
    CLeftTreeCtrl& tree = m_pNavigationBar->FolderTree();
    tree.m_onSelectionChanging = [this]
    {
        m_state.m_job.m_bStopProcess = false;
        if (!FolderTreeCtrl().m_bCheckClick)
            m_pReadingPane->OnClearReadingPane();
    };
    tree.m_onFolderChosen = [this](TreeItem node)
    {
        m_state.m_scan.m_hSelectedFolderItem = node;
        OnFolderSelected(node);
    };
}

void CMainFrame::WireMailViews()
{
    m_pReadingPane->m_onNotice = [this](const std::string& caption, const std::string& text)
    { ShowMessageDialog(caption, text, MessageIcon::Information); };
    m_pMailView->m_onRowSelected = [this](MailItemDetail* item)
    {
        // A row chosen while a folder still loads starts no preview.
        if (m_state.m_job.m_nRunningMode == kModeNone)
            StartItemPreview(item);
    };
    m_pMailView->m_onCountChanged = [this](size_t rows)
    {
        if (m_nCurrentView == 1)
            ShowItemCount(static_cast<int>(rows));
    };
    m_pSplitter->m_onBarMoved = [this]
    {
        // The bar's place beside or below the grid is kept for the next start.
        if (m_nCurrentView != 1)
            return;
        const wxSize size = m_pSplitter->GetClientSize();
        const int extent = m_bReadingPaneRight ? size.x : size.y;
        if (extent <= 0)
            return;
        m_nBarPermille[m_bReadingPaneRight ? 1 : 0] =
            static_cast<int>(int64_t{m_pSplitter->Layout().BarPosition()} * 1000 / extent);
        WriteWorkspaceDword(m_bReadingPaneRight ? "MailBarBeside" : "MailBarBelow",
                            static_cast<uint32_t>(m_nBarPermille[m_bReadingPaneRight ? 1 : 0]));
    };
}

void CMainFrame::ReadReadingPanePlace()
{
    // The reading pane stands where the user left it (beside the grid the first time).
    m_bReadingPaneRight = ReadWorkspaceDword("ReadingPaneRight", 1) != 0 ? 1 : 0;
    m_nMailPaneStyle = m_bReadingPaneRight ? 49 : 50;
    m_nBarPermille[0] =
        static_cast<int>(std::min<uint32_t>(ReadWorkspaceDword("MailBarBelow", kBarBelow), 1000));
    m_nBarPermille[1] =
        static_cast<int>(std::min<uint32_t>(ReadWorkspaceDword("MailBarBeside", kBarSideBySide), 1000));
}

void CMainFrame::WireNavigationBar()
{
    m_pNavigationBar->m_canChangePage = [this] { return m_state.m_outcome.m_bNavPagesEnabled != 0; };
    m_pNavigationBar->m_onPageChanged = [this](int page)
    {
        // The pane filled next opens its first folder by itself.
        m_state.m_views.m_bSelectFirstPaneFolder = 1;
        SwitchView(page);
        if (page == COutlookBar::kPageCalendar)
            ActivateCategory(m_pCalendarCategory);
        if (page == COutlookBar::kPageMail)
            FolderTreeCtrl().ReselectCurrentFolder(m_state.m_scan.m_hInitialFolderItem);
    };
}

int CMainFrame::LoadFileTypeIcon(const std::string& extension)
{
    std::unique_ptr<wxFileType> type(
        wxTheMimeTypesManager->GetFileTypeFromExtension(wxString::FromUTF8(extension)));
    wxIconLocation location;
    if (!type || !type->GetIcon(&location) || !location.IsOk())
        return -1;
    wxIcon icon(location);
    if (!icon.IsOk())
        return -1;
    wxBitmap bitmap(icon);
    if (bitmap.GetWidth() != 16 || bitmap.GetHeight() != 16)
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(16, 16, wxIMAGE_QUALITY_HIGH));
    return m_pFileTypeImages->Add(bitmap);
}

CLeftTreeCtrl& CMainFrame::FolderTreeCtrl()
{
    return m_pNavigationBar->FolderTree();
}

size_t CMainFrame::MailRowCount() const
{
    return m_pMailView->RowCount();
}

void CMainFrame::SwitchView(int view)
{
    if (view < 0 || view > 4)
        return;
    if (view != 2)
    {
        // The View category stays in front while the user works with its commands.
        const bool keepView = (view == 1 || view == 3) && m_pRibbon->GetActivePage() == 1;
        if (!keepView)
            ActivateCategory(m_pHomeCategory);
    }
    ShowViewPanes(view);
    m_nCurrentView = view;
    m_pSplitter->RecalcLayout();
    ShowViewContent(view);
    UpdateCalendarButtons();
}

void CMainFrame::ShowViewPanes(int view)
{
    wxWindow* alone[] = {m_pScanListView, nullptr, (wxWindow*)m_pCalendarView, (wxWindow*)m_pContactView,
                         (wxWindow*)m_pTasksView};
    for (wxWindow* w : {(wxWindow*)m_pScanListView, (wxWindow*)m_pMailView, (wxWindow*)m_pReadingPane,
                        (wxWindow*)m_pCalendarView, (wxWindow*)m_pContactView, (wxWindow*)m_pTasksView})
        w->Hide();
    if (view == 1)
    {
        m_pSplitter->SetPaneWindow(0, m_pMailView);
        m_pSplitter->SetPaneWindow(1, m_pReadingPane);
        m_pSplitter->ShowPane(0);
        m_pSplitter->ShowPane(1);
        SelectNavPage(COutlookBar::kPageMail);
        m_pSplitter->SetSplitterStyle(0x3F, m_nMailPaneStyle);
        m_pSplitter->SetBarProportion(m_nBarPermille[m_bReadingPaneRight ? 1 : 0]);
    }
    else
    {
        m_pSplitter->SetPaneWindow(0, alone[view]);
        m_pSplitter->ShowPane(0);
        m_pSplitter->HidePane(1);
    }
}

void CMainFrame::ShowViewContent(int view)
{
    switch (view)
    {
    case 1:
        ShowItemCount(static_cast<int>(m_pMailView->ShownRowCount()));
        break;
    case 2:
    case 3:
    case 4:
        FillFolderPane(view);
        break;
    default:
        ShowItemCount(0);
        break;
    }
}

void CMainFrame::SelectNavPage(int page)
{
    m_pNavigationBar->SetActivePage(page);
}

void CMainFrame::ShowItemCount(int count)
{
    if (wxStatusBar* status = GetStatusBar())
        status->SetStatusText(wxString::Format("Items:%d", count), kFieldItemCount);
}

wxString CMainFrame::StatusText(int field) const
{
    const wxStatusBar* status = GetStatusBar();
    return status ? status->GetStatusText(field) : wxString();
}

bool CMainFrame::SaveElementShown() const
{
    return m_pSaveStatusButton && m_pSaveStatusButton->IsShown();
}

void CMainFrame::OnAppLook(int command)
{
    const int index = AppLookIndex(command);
    if (index < 0)
        return;
    m_nAppLookCmd = command;
    ApplyAppLook(m_pRibbon, index);
    m_settings.m_nAppLook = index;
    Layout();
    // The window layout's workspace keeps the style's command as ApplicationLook; nothing reads it back,
    // the next start takes AppTheme.
    WriteWorkspaceDword("ApplicationLook", static_cast<uint32_t>(command));
}

void CMainFrame::OnChooseAppLook(int command)
{
    const int index = AppLookIndex(command);
    if (index < 0)
        return;
    OnAppLook(command);
    // The style the user chose is kept as AppTheme, which the next start reads. The program's key is
    // made when it is missing (no installer made it here); a settings file that cannot be written keeps
    // the style for this run only.
    CRegistry key;
    if (key.Create(RegRoot::LocalMachine, kProductKey))
        key.WriteDword("AppTheme", static_cast<uint32_t>(index));
}

void CMainFrame::OnSwitchReadingPane()
{
    if (m_nCurrentView != 1)
        return;
    if (m_bReadingPaneRight)
    {
        m_nMailPaneStyle = 50;
        m_bReadingPaneRight = 0;
    }
    else
    {
        m_nMailPaneStyle = 49;
        m_bReadingPaneRight = 1;
    }
    WriteWorkspaceDword("ReadingPaneRight", static_cast<uint32_t>(m_bReadingPaneRight));
    SwitchView(1);
}

void CMainFrame::UpdateCommandStates()
{
    m_pHomeButtons->EnableButton(kCmdSave, CommandEnabled(kCmdSave));
    m_pViewButtons->EnableButton(kCmdSwitchReadingPane, CommandEnabled(kCmdSwitchReadingPane));
    m_pViewButtons->EnableButton(kCmdLogReport, CommandEnabled(kCmdLogReport));
    for (int command : m_ribbonCustom.m_arrQuickAccess)
        m_pQuickAccessBar->EnableTool(command, CommandEnabled(command));
}

} // namespace velquin
