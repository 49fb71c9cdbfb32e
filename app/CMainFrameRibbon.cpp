// The ribbon's customisation: the Options sheet, the ribbon's customise request, the quick access
// toolbar above the ribbon, the minimised ribbon and the hidden tabs; and the one dispatcher of the
// ribbon's plain commands, which the toolbar's tools use too.
#include "app/CMainFrame.h"
#include "app/CRibbonCustomizeDialog.h"
#include "app/RibbonCommands.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/toolbar.h>

namespace velquin
{
namespace
{

// The quick access toolbar's arrow, which opens its menu; and that menu's own entries.
enum QuickAccessMenuId : int
{
    // The ids run on from 32900 in order. The frame's menu binding covers the range from
    // kIdMoreCommands to kIdMinimizeRibbon, so any new entry must stay inside it.
    kIdQuickAccessMenu = 32900,
    kIdMoreCommands,
    kIdCustomizeRibbon,
    kIdMinimizeRibbon,
};

} // namespace

void CMainFrame::CreateQuickAccessBar()
{
    m_pQuickAccessBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    m_pQuickAccessBar->SetName("QuickAccessToolbar");
    m_pQuickAccessBar->SetToolBitmapSize(FromDIP(wxSize(16, 16)));
    // The arrow tool opens the menu; every other tool's id is a ribbon command and goes to
    // ExecuteCommand.
    m_pQuickAccessBar->Bind(wxEVT_TOOL,
                            [this](wxCommandEvent& event)
                            {
                                if (event.GetId() == kIdQuickAccessMenu)
                                    ShowRibbonMenu(true);
                                else
                                    ExecuteCommand(event.GetId());
                            });
    m_pQuickAccessBar->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { ShowRibbonMenu(true); });
    // The menu's own entries: the sheet's two pages and the minimised ribbon.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event)
        {
            // The change is made to a copy, so CustomizeRibbon both applies and stores it.
            RibbonCustomization changed = m_ribbonCustom;
            switch (event.GetId())
            {
            case kIdMoreCommands:
                // The dialog is deferred until the popup menu has closed.
                CallAfter([this] { OnRibbonCustomize(0); });
                return;
            case kIdCustomizeRibbon:
                CallAfter([this] { OnRibbonCustomize(1); });
                return;
            // Inside the bound range only kIdMinimizeRibbon reaches here; it flips the minimised
            // state.
            default:
                changed.m_bMinimized = !changed.m_bMinimized;
                CustomizeRibbon(changed);
                return;
            }
        },
        kIdMoreCommands, kIdMinimizeRibbon);
}

void CMainFrame::ShowRibbonMenu(bool quickAccessCommands)
{
    wxMenu menu;
    if (quickAccessCommands)
    {
        // Each candidate command appears ticked when it is already on the toolbar.
        for (const RibbonCommandInfo& info : QuickAccessCandidates())
            menu.AppendCheckItem(info.nCommand, Text(info.nLabel))
                ->Check(m_ribbonCustom.HasQuickAccess(info.nCommand));
        menu.AppendSeparator();
        menu.Append(kIdMoreCommands, "More Commands...");
    }
    else
    {
        menu.Append(kIdMoreCommands, "Customize Quick Access Toolbar...");
        menu.Append(kIdCustomizeRibbon, "Customize the Ribbon...");
    }
    menu.AppendSeparator();
    menu.AppendCheckItem(kIdMinimizeRibbon, "Minimize the Ribbon")->Check(m_ribbonCustom.m_bMinimized);
    // A command's entry ticks it on or off the toolbar; the entries of the frame's own ids go on to the
    // frame's handler.
    menu.Bind(wxEVT_MENU,
              [this](wxCommandEvent& event)
              {
                  RibbonCustomization changed = m_ribbonCustom;
                  // ToggleQuickAccess refuses ids that are not toolbar commands. Skip then passes
                  // the event on to the frame's binding for the menu's own entries.
                  if (!changed.ToggleQuickAccess(event.GetId()))
                  {
                      event.Skip();
                      return;
                  }
                  CustomizeRibbon(changed);
              });
    // PopupMenu returns when the menu closes, so the local menu and its binding live long enough.
    PopupMenu(&menu);
}

void CMainFrame::FillQuickAccessBar()
{
    m_pQuickAccessBar->ClearTools();
    const int size = FromDIP(16);
    for (int command : m_ribbonCustom.m_arrQuickAccess)
    {
        const wxString label = Text(QuickAccessLabel(command));
        m_pQuickAccessBar->AddTool(command, label, CommandArt(command, size), label);
    }
    // The arrow tool always comes last, after the chosen commands.
    m_pQuickAccessBar->AddTool(kIdQuickAccessMenu, "Customize Quick Access Toolbar", Art(wxART_GO_DOWN, size),
                               "Customize Quick Access Toolbar");
    m_pQuickAccessBar->Realize();
    // Enabling happens after Realize, so every command tool starts in its current enabled state.
    for (int command : m_ribbonCustom.m_arrQuickAccess)
        m_pQuickAccessBar->EnableTool(command, CommandEnabled(command));
    // An empty toolbar takes no room: the ribbon's context menu still offers to fill it.
    m_pQuickAccessBar->Show(!m_ribbonCustom.m_arrQuickAccess.empty());
}

void CMainFrame::ApplyRibbonCustomization(const RibbonCustomization& customization)
{
    m_ribbonCustom = customization;
    // Page i of the ribbon is taken to be m_arrCategories[i], so the list must keep the ribbon's
    // page order.
    for (size_t i = 0; i < m_arrCategories.size(); ++i)
        m_pRibbon->ShowPage(i, m_ribbonCustom.IsCategoryShown(m_arrCategories[i].first));
    // A tab the user hid gives the ribbon back to Home.
    const int active = m_pRibbon->GetActivePage();
    if (active >= 0 && !m_pRibbon->IsPageShown(static_cast<size_t>(active)))
        m_pRibbon->SetActivePage(m_pHomeCategory);
    // Panels are toggled only when their state differs from the stored one.
    if (m_pRibbon->ArePanelsShown() == m_ribbonCustom.m_bMinimized)
        m_pRibbon->ShowPanels(!m_ribbonCustom.m_bMinimized);
    m_pRibbon->Realize();
    FillQuickAccessBar();
    Layout();
}

void CMainFrame::CustomizeRibbon(const RibbonCustomization& customization)
{
    ApplyRibbonCustomization(customization);
    // Writes m_ribbonCustom, which the apply above has just set to this customisation.
    WriteRibbonCustomization(m_ribbonCustom);
}

void CMainFrame::ActivateCategory(wxRibbonPage* category)
{
    // A hidden tab is never activated; the call then leaves the ribbon where it is.
    for (size_t i = 0; i < m_arrCategories.size(); ++i)
        if (m_arrCategories[i].second == category && m_pRibbon->IsPageShown(i))
            m_pRibbon->SetActivePage(category);
}

void CMainFrame::ShowOptions(int page)
{
    CRibbonCustomizeDialog sheet(this, m_ribbonCustom, page);
    if (sheet.ShowModal() == wxID_OK)
        CustomizeRibbon(sheet.Customization());
}

void CMainFrame::ShowRibbonOptions()
{
    ShowOptions(CRibbonCustomizeDialog::kPageRibbon);
}

void CMainFrame::OnRibbonCustomize(int request)
{
    // Request 0 opens the quick access page; any other value opens the ribbon page.
    ShowOptions(request == 0 ? CRibbonCustomizeDialog::kPageQuickAccess
                             : CRibbonCustomizeDialog::kPageRibbon);
}

bool CMainFrame::CommandEnabled(int command) const
{
    switch (command)
    {
    case kCmdSave:
        return m_state.m_outcome.m_bHasItemsToSave != 0;
    case kCmdSwitchReadingPane:
        return m_bReadingPaneSwitchable != 0;
    case kCmdLogReport:
        return m_state.m_outcome.m_bLogAvailable != 0;
    default:
        // Any other command counts as enabled exactly when it has a quick access label; an unknown
        // id yields 0 and is disabled.
        return QuickAccessLabel(command) != 0;
    }
}

bool CMainFrame::ExecuteCommand(int command)
{
    struct Entry
    {
        int nCommand;
        void (CMainFrame::*handler)();
        bool bQueued; // run after the click, not inside it: the command runs modal dialogs
    };
    static const Entry kEntries[] = {
        {kCmdSelectMailbox, &CMainFrame::OnSelectMailbox, true}, // and a whole scan
        {kCmdSave, &CMainFrame::OnSaveConvertedFile, false},
        {kCmdExit, &CMainFrame::OnExit, true},
        {kCmdSwitchReadingPane, &CMainFrame::OnSwitchReadingPane, false},
        {kCmdLogReport, &CMainFrame::OnViewLogReport, false},
        {kCmdUpdateWizard, &CMainFrame::OnUpdateWizard, true},
        {kCmdHelpTopics, &CMainFrame::OnHelpTopics, true},
        {kCmdKnowledgeBase, &CMainFrame::OnKnowledgeBase, true},
        {kCmdSupport, &CMainFrame::OnSupport, true},
        {kCmdAbout, &CMainFrame::OnAppAbout, true},
        {kCmdOptions, &CMainFrame::ShowRibbonOptions, true},
    };
    for (const Entry& entry : kEntries)
    {
        if (entry.nCommand != command)
            continue;
        // A disabled command is still reported as handled, but it does nothing.
        if (!CommandEnabled(command))
            return true;
        if (entry.bQueued)
            CallAfter([this, handler = entry.handler] { (this->*handler)(); });
        else
            (this->*entry.handler)();
        return true;
    }
    // false tells the caller that the id is not a command of this table.
    return false;
}

} // namespace velquin
