// The main window's side of the calendar, contact and task views: creating them, the folder lists of
// the Calendar, Contacts and Tasks pages (a click loads the folder and fills the view), the planner's
// layout commands, Today and Go to Date, and the month calendar that follows the planner.
#include "app/CBiSplitterWnd.h"
#include "app/CMainFrame.h"
#include "app/COutlookBar.h"
#include "frame/PlannerDays.h"
#include "views/CCalendarBarDlg.h"
#include "views/CCalendarView.h"
#include "views/CContactFormView.h"
#include "views/CFolderListBar.h"
#include "views/CGotoDayDialog.h"
#include "views/CPlannerCtrl.h"
#include "views/CTasksView.h"

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

namespace velquin
{
namespace
{

// The splitter's ids of the three views.
enum ItemViewId
{
    // These are the child ids given to the views' constructors. The page numbers that
    // m_nCurrentView, FillFolderPane and the count callbacks compare against (2 for calendar, 3
    // for contacts, 4 for tasks) are a separate numbering, one lower.
    kViewCalendar = 3,
    kViewContacts = 4,
    kViewTasks = 5,
};

} // namespace

void CMainFrame::CreateItemViews()
{
    const auto notice = [this](const std::string& caption, const std::string& text)
    { ShowMessageDialog(caption, text, MessageIcon::Information); };
    // Builds one item-count callback per page. A view's count reaches the status bar only while
    // its page is current, so a background view refilling cannot overwrite the visible page's
    // count. For example, count(3) reporting 12 contacts while m_nCurrentView is 2 shows nothing.
    const auto count = [this](int view)
    {
        return [this, view](int items)
        {
            if (m_nCurrentView == view)
                ShowItemCount(items);
        };
    };
    // The planner layout is stored in the shared state before the calendar view is built over that
    // state.
    m_state.m_views.m_plannerOptions.nViewType = m_nCalendarView;
    m_pCalendarView =
        new CCalendarView(m_pSplitter, kViewCalendar, m_state, *m_pFileTypes, m_pFileTypeImages);
    m_pCalendarView->m_onItemCount = count(2);
    m_pCalendarView->m_onNotice = notice;
    m_pContactView = new CContactFormView(m_pSplitter, kViewContacts, m_state);
    m_pContactView->m_onItemCount = count(3);
    m_pTasksView = new CTasksView(m_pSplitter, kViewTasks, m_state, *m_pFileTypes, m_pFileTypeImages);
    m_pTasksView->m_onItemCount = count(4);
    m_pTasksView->m_onNotice = notice;
    // Must follow the calendar view's creation, because the wiring dereferences m_pCalendarView.
    WireCalendarBar();
    m_pNavigationBar->ContactBar().m_onEntryClick = [this](TreeItem folder) { OnContactFolderClick(folder); };
    m_pNavigationBar->TasksBar().m_onEntryClick = [this](TreeItem folder) { OnTaskFolderClick(folder); };
}

void CMainFrame::WireCalendarBar()
{
    // The month calendar begins its weeks where the planner does, bolds the days on which appointments
    // start and follows the planner; a day chosen in it moves the planner there.
    CCalendarBarDlg& bar = m_pNavigationBar->CalendarBar();
    // The month calendar asks the calendar view's index which days in its shown range to bold.
    bar.m_markedIn = [this](int64_t first, int64_t last)
    { return m_pCalendarView->Index().MarkedDaysIn(first, last); };
    // The starting weekday is copied once here; later changes reach the bar through
    // m_onFirstWeekdayChanged.
    bar.SetFirstWeekday(m_pCalendarView->FirstWeekday());
    m_pCalendarView->m_onFirstWeekdayChanged = [this](int weekday)
    { m_pNavigationBar->CalendarBar().SetFirstWeekday(weekday); };
    // A selection dragged backwards can arrive with first after last. min and max put the range in
    // order, and the planner opens at its earlier day.
    bar.m_onSelChanged = [this](int64_t first, int64_t last)
    {
        m_state.m_views.m_dtFirstSelected = DateOfDay(std::min(first, last));
        m_state.m_views.m_dtLastSelected = DateOfDay(std::max(first, last));
        m_pCalendarView->ShowDay(std::min(first, last));
        UpdateCalendarButtons();
    };
    m_pCalendarView->m_onMarksChanged = [this] { m_pNavigationBar->CalendarBar().MarkShownMonth(); };
    m_pCalendarView->m_onDateMoved = [this]
    {
        m_pNavigationBar->CalendarBar().ShowDay(m_pCalendarView->ShownDay());
        UpdateCalendarButtons();
    };
    bar.FolderList().m_onEntryClick = [this](TreeItem folder) { OnCalendarFolderClick(folder); };
}

void CMainFrame::FillFolderPane(int view)
{
    // The flag is read and then cleared, so only the first fill after a page change loads a folder
    // on its own.
    const bool selectFirst = m_state.m_views.m_bSelectFirstPaneFolder != 0;
    // One automatic load per change of page.
    m_state.m_views.m_bSelectFirstPaneFolder = 0;
    switch (view)
    {
    case 2:
        m_state.m_views.m_plannerOptions.nViewType = m_nCalendarView;
        // The layout is re-applied only when it differs, so a matching planner is not rebuilt.
        if (m_pCalendarView->Layout() != m_nCalendarView)
            m_pCalendarView->SetLayout(m_nCalendarView);
        m_pNavigationBar->CalendarBar().FolderList().FillFolders(m_state.m_scan.m_arrCalendarFolders,
                                                                 selectFirst);
        m_pCalendarView->ShowItemCount();
        break;
    case 3:
        m_pNavigationBar->ContactBar().FillFolders(m_state.m_scan.m_arrContactFolders, selectFirst);
        // The contacts count comes from the shared contact list, not from the view, unlike the
        // other two pages.
        ShowItemCount(static_cast<int>(m_state.m_views.m_arrContacts.size()));
        break;
    case 4:
        m_pNavigationBar->TasksBar().FillFolders(m_state.m_scan.m_arrTaskFolders, selectFirst);
        m_pTasksView->ShowItemCount();
        break;
    default:
        break;
    }
}

void CMainFrame::OnCalendarFolderClick(TreeItem folder)
{
    // A zero item means no folder; clicks on empty space are ignored.
    if (folder == 0)
        return;
    m_state.m_views.m_plannerOptions.nViewType = m_nCalendarView;
    m_state.m_scan.m_hSelectedFolderItem = folder;
    // The order matters: old appointments go first, StartFolderLoad runs the load job, and only
    // then does the view refresh from what was loaded.
    m_pCalendarView->ClearAppointments();
    StartFolderLoad(folder);
    m_pCalendarView->RefreshAppointments();
    m_pNavigationBar->CalendarBar().ShowDay(m_pCalendarView->ShownDay());
    UpdateCalendarButtons();
}

void CMainFrame::OnContactFolderClick(TreeItem folder)
{
    if (folder == 0)
        return;
    m_pContactView->ClearContacts();
    m_state.m_scan.m_pSelectedFolder.reset();
    m_state.m_scan.m_hSelectedFolderItem = folder;
    StartFolderLoad(folder);
    m_pContactView->ShowContacts();
}

void CMainFrame::OnTaskFolderClick(TreeItem folder)
{
    if (folder == 0)
        return;
    m_state.m_scan.m_hSelectedFolderItem = folder;
    m_pTasksView->ClearTasks();
    StartFolderLoad(folder);
    m_pTasksView->FillTasks();
}

void CMainFrame::ClearItemViews()
{
    m_pCalendarView->ClearAppointments();
    m_pContactView->ClearContacts();
    m_pTasksView->ClearTasks();
}

void CMainFrame::OnCalendarLayout(int layout)
{
    // Any value outside the day-to-month range is ignored, leaving layout and buttons untouched.
    if (layout < kLayoutDay || layout > kLayoutMonth)
        return;
    // The layout lasts for the run; nothing writes it to the settings.
    m_nCalendarView = layout;
    m_pCalendarView->SetLayout(layout);
    UpdateCalendarButtons();
}

bool CMainFrame::TodayEnabled() const
{
    // Today is offered only on the calendar page, and only when the planner is not already on
    // today's date.
    return m_nCurrentView == 2 && m_pCalendarView->ShownDay() != DayOf(OleDate::Now());
}

void CMainFrame::OnCalendarToday()
{
    if (m_nCurrentView != 2)
        return;
    m_pCalendarView->ShowDay(DayOf(OleDate::Now()));
    m_pNavigationBar->CalendarBar().ShowDay(m_pCalendarView->ShownDay());
    UpdateCalendarButtons();
}

void CMainFrame::OnGoToDate()
{
    if (m_nCurrentView != 2)
        return;
    CGotoDayDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_state.m_views.m_dtGotoDate = dialog.ChosenDate();
    // A date the dialog returns as invalid is still stored, but the planner does not move.
    if (!m_state.m_views.m_dtGotoDate.IsValid())
        return;
    m_pCalendarView->ShowDay(DayOf(m_state.m_views.m_dtGotoDate));
    // The planner is redrawn after the move, and the month calendar then follows the planner's
    // shown day.
    m_pCalendarView->Planner().Update();
    m_pNavigationBar->CalendarBar().ShowDay(m_pCalendarView->ShownDay());
    UpdateCalendarButtons();
}

void CMainFrame::UpdateCalendarButtons()
{
    // This can run before the ribbon buttons or the calendar view exist; it then does nothing.
    if (!m_pCalendarButtons || !m_pCalendarView)
        return;
    // Each layout's button id is 2001 plus the layout number. The button matching Layout() is
    // pressed and the rest are released.
    for (int layout = kLayoutDay; layout <= kLayoutMonth; ++layout)
        m_pCalendarButtons->ToggleButton(2001 + layout, m_pCalendarView->Layout() == layout);
}

} // namespace velquin
