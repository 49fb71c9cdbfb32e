// The main window. It owns the conversion state and the folder tree model, and serves the worker
// threads through IFrameServices by handing every call to the UI thread.
#pragma once

#include "app/AppSettings.h"
#include "frame/FileTypeIcons.h"
#include "frame/RibbonCustomization.h"
#include "frame/ScanFinishedPlan.h"
#include "scan/WorkerSources.h"
#include "state/ConversionState.h"
#include "state/FolderTreeModel.h"
#include "state/IFrameServices.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <wx/frame.h>

class wxRibbonBar;
class wxRibbonPage;
class wxRibbonButtonBar;
class wxToolBar;
class wxButton;
class wxImageList;
class wxSplitterWindow;
class wxHtmlHelpController;

namespace velquin
{

class CProgressControl;
class CStartRecovery;
class CBiSplitterWnd;
class COutlookBar;
class CLeftTreeCtrl;
class CMailView;
class CReadingPaneFormView;
class CScanListFormView;
class CCalendarView;
class CContactFormView;
class CTasksView;
class CAutoUpdater;
class CUpdatePropertySheet;

class CMainFrame : public wxFrame, public IFrameServices
{
public:
    // The visual style (AppTheme index) and calendar view come from the settings read at start.
    explicit CMainFrame(const AppSettings& settings = {});
    ~CMainFrame() override;
    bool Destroy() override;

    ConversionState& State() { return m_state; }
    FolderTreeModel& Tree() { return m_tree; }

    // IFrameServices
    TreeItem AddFolderToTree(const stParentChildRelationShip& folder) override;
    TreeItem AddScanRootItem() override;
    void AddLogLine(const std::string& text) override;
    void AddLogWarning(const std::string& text) override;
    void AddLogItemsLine(const LogItemsRow& row) override;
    void UpdateProgress() override;
    void AddMailRow(std::unique_ptr<MailItemDetail> item, int index) override;
    void PreviewReady(const PreviewResult& result) override;
    int ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                       bool singleButton) override;
    void ShowMessageDialog(const std::string& caption, const std::string& text, MessageIcon icon) override;
    void JobFinished(JobEnd end) override;
    // The model is safe to use from any thread; the tree control mirrors it on the UI thread.
    FolderTreeModel* FolderTree() override { return &m_tree; }
    void StepProgress() override;
    void FindFilesDone(int foundFiles, bool alreadyListed) override;

    // Runs a scan, folder load or save (a WorkerMode) behind the modal progress dialog. Returns once the
    // job has ended and its dialog is closed; the job's end notice has been handled by then.
    void RunProgressJob(int mode, const WorkerSourceTable& sources = DefaultWorkerSources());
    // Prepares the state's preview item behind the progress dialog in its preview form.
    void RunPreviewJob(const WorkerSourceTable& sources = DefaultWorkerSources());
    // A job ended on an exception that escaped its worker: the state is put right and the user told.
    void ReportJobFailure(int mode, std::exception_ptr failure);
    // Checks the chosen mailbox files behind the check's wait dialog; returns the answer (0: refuse).
    int RunFileCheck();

    // Rows the mail grid has received from the last folder loads.
    size_t MailRowCount() const;

    // The end notice of the last scan, load or save.
    std::optional<JobEnd> LastJobEnd() const { return m_lastJobEnd; }
    // Who hears of an ended mailbox file search (the dialog that started it).
    void SetFindFilesDoneHandler(std::function<void(int, bool)> handler)
    {
        m_onFindFilesDone = std::move(handler);
    }

    // --- views (CMainFrameWindow.cpp) ---
    // Shows view 0 (scan list), 1 (mail grid and reading pane), 2 calendar, 3 contacts or 4 tasks.
    void SwitchView(int view);
    // Makes page 1-4 of the navigation pane active.
    void SelectNavPage(int page);
    // "Items:N" in the status bar.
    void ShowItemCount(int count);
    // Applies a visual-style command.
    void OnAppLook(int command);
    // The user's choice of a visual style: applied and kept as AppTheme for the next start.
    void OnChooseAppLook(int command);
    // Command 113: the reading pane goes below the grid, or back beside it.
    void OnSwitchReadingPane();
    // Enables the ribbon commands that depend on the state.
    void UpdateCommandStates();

    // --- the ribbon's customisation (CMainFrameRibbon.cpp) ---
    // Command 32866 (Options): the customisation sheet on page 0 (the ribbon) or 1 (the quick access
    // toolbar); what the user changes holds at once and at the next start.
    void ShowOptions(int page);
    // Command 32866 itself: the sheet on the ribbon's page.
    void ShowRibbonOptions();
    // The ribbon's customise request (its context menu and the toolbar's "More Commands..."): request 0
    // asks for the quick access toolbar (page 1), any other for the ribbon (page 0).
    void OnRibbonCustomize(int request);
    // The user's change: applied to the ribbon and the quick access toolbar and kept in the settings.
    void CustomizeRibbon(const RibbonCustomization& customization);
    const RibbonCustomization& RibbonCustomizationInUse() const { return m_ribbonCustom; }
    // Runs a ribbon command by its id, as a click on its button does; nothing while it is disabled.
    // False for a command that is not the dispatcher's (the calendar's layouts, say).
    bool ExecuteCommand(int command);
    // Whether the command's button is enabled now.
    bool CommandEnabled(int command) const;
    wxRibbonBar& Ribbon() { return *m_pRibbon; }
    // The quick access toolbar; hidden while it holds no command.
    wxToolBar& QuickAccessBar() { return *m_pQuickAccessBar; }

    // --- worker notices and selection (CMainFrameNotify.cpp) ---
    void OnFolderSelected(TreeItem node);
    void StartFolderLoad(TreeItem node);
    void StartItemPreview(MailItemDetail* item);
    // The end notice of a job, once its dialog is gone.
    void OnJobEnd(JobEnd end);
    void OnSelectNextFolder();
    void OnActivateNavPage(int show);

    // --- Select Mailbox, the resume file and the end of the run (CMainFrameSelect.cpp) ---
    // The start of the run: the window shown maximised, then Select Mailbox once the main loop runs, so
    // the window is up and drawn behind the start dialog.
    void StartUp();
    // The window a message box belongs to: the topmost modal dialog shown over this window, else this
    // window. A box over the start dialog must come back to the dialog, not put the window above it.
    wxWindow* MessageBoxParent();
    // Command 104, also run once at start: takes up a resume file, else runs the start dialog; then the
    // file check and the scan. Closing the start dialog leaves the session as it was.
    void OnSelectMailbox();
    // Scans the files ticked in "Select Files" (m_arrSelectedFiles); nothing when none is ticked.
    void OnStartScanSelected();
    // Writes the resume file Setting.xml with the text; false when it cannot be written.
    bool WriteSettingsFile(const std::string& text);
    // The folder of Setting.xml: m_strInstallPath when given, else the user's settings folder.
    std::filesystem::path ResumeFolder() const;
    // Command 108: asks, then ends the run in order (without the close-time report).
    void OnExit();
    // The close-time report: the feedback address stored as UninstallURL.
    void ReportOnClose();
    // The start dialog while Select Mailbox shows it; null otherwise.
    CStartRecovery* StartDialog() const { return m_pStartDialog; }
    const std::string& FeedbackUrl() const { return m_strFeedbackUrl; }
    // --- saving and the log report (CMainFrameSave.cpp) ---
    // Command 106: the save dialogs, then the save job behind the progress dialog.
    void OnSaveConvertedFile();
    // The completion dialog of a save that ran to its end or was stopped (which leaves the ticks of the
    // folders it did not reach).
    void OnSaveCompleted(bool stopped = false);
    // Command 114.
    void OnViewLogReport();

    // --- calendar, contact and task views and their folder panes (CMainFrameItemViews.cpp) ---
    // A click on a folder of the Calendar, Contacts or Tasks page: loads it and fills the view.
    void OnCalendarFolderClick(TreeItem folder);
    void OnContactFolderClick(TreeItem folder);
    void OnTaskFolderClick(TreeItem folder);
    // Commands 2001-2004: the planner's layout, kept for the rest of the run.
    void OnCalendarLayout(int layout);
    // Command 32882: the planner moves to today; only while the calendar is shown.
    void OnCalendarToday();
    // Command 32883: Go to Date; only while the calendar is shown.
    void OnGoToDate();
    // Today is offered while the calendar is shown on another day than today.
    bool TodayEnabled() const;
    CCalendarView& CalendarView() { return *m_pCalendarView; }
    CContactFormView& ContactView() { return *m_pContactView; }
    CTasksView& TasksView() { return *m_pTasksView; }

    // --- help, product links, About and the update wizard (CMainFrameHelp.cpp) ---
    // The install folder, update page, help type and start-up check of the settings.
    void ReadProductLinks();
    // Commands 125, 127, 130: the help book or page, the knowledge-base and support pages.
    void OnHelpTopics();
    void OnKnowledgeBase();
    void OnSupport();
    // Command 57664.
    void OnAppAbout();
    // Command 117: the update wizard; returns when it has closed.
    void OnUpdateWizard();
    // At start, with AutoUpdate 1: the wizard when the check finds a newer version.
    void CheckForUpdateAtStart();
    // The help viewer once Help Topics opened the book; null before.
    wxHtmlHelpController* HelpController() const { return m_pHelp.get(); }

    // --- session reset (CMainFrameReset.cpp) ---
    void ResetSession();
    void ResetViewsForScan();
    void CleanupOnExit();

    int CurrentView() const { return m_nCurrentView; }
    int MailPaneStyle() const { return m_nMailPaneStyle; }
    wxString StatusText(int field) const;
    bool SaveElementShown() const;
    CMailView& MailView() { return *m_pMailView; }
    CReadingPaneFormView& ReadingPane() { return *m_pReadingPane; }
    CLeftTreeCtrl& FolderTreeCtrl();
    COutlookBar& NavigationBar() { return *m_pNavigationBar; }
    CBiSplitterWnd& Splitter() { return *m_pSplitter; }
    // The sash between the folder pane and the views.
    wxSplitterWindow& FolderPaneSplitter() { return *m_pBody; }
    bool ReadingPaneRight() const { return m_bReadingPaneRight != 0; }

private:
    // Handles the end notice once the job's dialog is closed.
    void HandleJobEnd();

    // Runs the call on the UI thread and waits for it; on the UI thread it runs at once. When the window
    // is gone before the call runs, the call is dropped and the caller does not wait forever.
    void RunOnUiThread(std::function<void()> call);
    // Runs the call on the UI thread later; dropped safely when the window is gone by then.
    void PostToUiThread(std::function<void()> call);

    // Reads and deletes the resume file; true when it gave a selection.
    bool TakeResumeFile();
    // The start dialog of Select Mailbox; true when it chose Convert. Its Scan Selected runs the scan of
    // the ticked files here and ends the command as a close does.
    bool RunStartDialog();
    // The chosen selection as a new session: the views emptied, the file check, then the scan (or the
    // box naming the files that cannot be read).
    void ScanNewSelection();
    // The Save command's destination dialog for the chosen output kind; false when it was cancelled or
    // the kind has none.
    bool ChooseSaveDestination();
    // "Are you sure you want to exit?"; true on Yes.
    bool ConfirmExit();

    void CreateRibbon();
    // A category of the ribbon with one panel of buttons (buttons), whose plain commands go to
    // ExecuteCommand.
    wxRibbonPage* AddRibbonPage(int labelId, wxRibbonButtonBar** buttons);
    void AddRibbonPages();
    // The visual-style menu of the View category.
    void BindStyleMenu();
    // The calendar's layouts and its Today and Go to Date menu.
    void BindCalendarCommands();
    void CreateQuickAccessBar();
    // Shows the ribbon and the quick access toolbar as the customisation says.
    void ApplyRibbonCustomization(const RibbonCustomization& customization);
    // The toolbar's tools drawn again from the customisation in use.
    void FillQuickAccessBar();
    // The menu of the quick access toolbar's arrow and of a right click on the ribbon's tabs.
    void ShowRibbonMenu(bool quickAccessCommands);
    // Makes the category the active one unless the user has hidden its tab.
    void ActivateCategory(wxRibbonPage* category);
    void CreateStatusBarPanes();
    void CreateClient();
    // The folder pane, the splitter and the six views in it, hidden.
    void CreateViews();
    // The folder pane beside the views, under the quick access toolbar and the ribbon.
    void ArrangeClient();
    // What the folder tree, the grid, the reading pane and the navigation pane report to the frame.
    void WireFolderTree();
    void WireMailViews();
    void WireNavigationBar();
    // The reading pane's place (beside or below the grid) and the bar's, as the user left them.
    void ReadReadingPanePlace();
    // The calendar, contact and task views and the wiring of their folder panes.
    void CreateItemViews();
    // The month calendar of the Calendar page and the planner follow each other.
    void WireCalendarBar();
    // The folder list of the view's page rebuilt (views 2-4); the first folder loads when the page was
    // just changed.
    void FillFolderPane(int view);
    // Empties the three views and frees their records.
    void ClearItemViews();
    void UpdateCalendarButtons();
    // SwitchView's steps: the view's windows into the splitter, then what the view shows (the item count,
    // or the folder pane of views 2-4).
    void ShowViewPanes(int view);
    void ShowViewContent(int view);
    void LayoutStatusBar();
    void OnClose(wxCloseEvent& event);
    void OnFrameSize(wxSizeEvent& event);
    void RunSteps(const std::vector<FrameStep>& steps);
    int LoadFileTypeIcon(const std::string& extension);

    ConversionState m_state;
    FolderTreeModel m_tree;
    CProgressControl* m_pProgressDlg = nullptr; // the dialog of the running job; reports go there
    bool m_bInModalJob = false;
    std::mutex m_jobEndMutex; // the end notice arrives on the job's thread
    std::optional<JobEnd> m_pendingJobEnd;
    std::optional<JobEnd> m_lastJobEnd;
    std::function<void(int, bool)> m_onFindFilesDone;
    CStartRecovery* m_pStartDialog = nullptr;
    bool m_bExitConfirmed = false; // the Exit command asked already
    bool m_bReportOnClose = true;  // the window's close writes the report; the Exit command does not
    std::string m_strFeedbackUrl;

    // --- the window's parts ---
    wxRibbonBar* m_pRibbon = nullptr;
    wxRibbonPage* m_pHomeCategory = nullptr;
    wxRibbonPage* m_pViewCategory = nullptr;
    wxRibbonPage* m_pCalendarCategory = nullptr;
    wxRibbonButtonBar* m_pHomeButtons = nullptr;
    wxRibbonButtonBar* m_pViewButtons = nullptr;
    wxRibbonButtonBar* m_pCalendarButtons = nullptr;
    std::vector<std::pair<int, wxRibbonPage*>> m_arrCategories; // by the label string, in ribbon order
    wxToolBar* m_pQuickAccessBar = nullptr;
    RibbonCustomization m_ribbonCustom;
    wxButton* m_pSaveStatusButton = nullptr;
    wxSplitterWindow* m_pBody = nullptr;
    COutlookBar* m_pNavigationBar = nullptr;
    CBiSplitterWnd* m_pSplitter = nullptr;
    CScanListFormView* m_pScanListView = nullptr;
    CMailView* m_pMailView = nullptr;
    CReadingPaneFormView* m_pReadingPane = nullptr;
    CCalendarView* m_pCalendarView = nullptr;
    CContactFormView* m_pContactView = nullptr;
    CTasksView* m_pTasksView = nullptr;
    wxImageList* m_pFileTypeImages = nullptr;
    std::unique_ptr<FileTypeIcons> m_pFileTypes;
    int m_nLastJobMode = kModeNone; // the mode of the scan, load or save that ran last
    AppSettings m_settings;         // the window's copy: the style and the grouping change here for the run
    int m_nAppLookCmd = 0;
    int m_nCalendarView = 3;
    int m_nCurrentView = 0;
    int m_nMailPaneStyle = 49; // 49 grid and reading pane side by side, 50 reading pane below
    int m_bReadingPaneRight = 1;
    int m_bReadingPaneSwitchable = 0;
    int m_nBarPermille[2] = {333, 500}; // the bar's place below (0) and beside (1) the grid
    bool m_bWasMaximized = false;
    std::string m_strUpdateLink; // the Update value: the release page
    int m_nHelpType = 0;
    int m_bAutoUpdate = 0; // "Check updates at startup"
    std::unique_ptr<wxHtmlHelpController> m_pHelp;
    std::filesystem::path m_helpBook; // the book m_pHelp shows
    std::unique_ptr<CAutoUpdater> m_pAutoUpdater;
    CUpdatePropertySheet* m_pUpdateSheet = nullptr; // the wizard while it is open
    bool m_bRestoredOnce = false;

    // Shared with pending calls so that a call meant for a closed window sees it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velquin
