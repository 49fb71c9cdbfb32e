// The calendar view.
#include "views/CCalendarView.h"

#include "frame/PlannerDays.h"
#include "views/CCalendarPreviewDlg.h"
#include "views/CPlannerCtrl.h"

#include <wx/sizer.h>

namespace velquin
{
CCalendarView::CCalendarView(wxWindow* parent, wxWindowID id, ConversionState& state, FileTypeIcons& icons,
                             wxImageList* fileTypeImages)
    : wxPanel(parent, id), m_state(state), m_icons(icons), m_pFileTypeImages(fileTypeImages)
{
    // The planner is given m_index, a member already constructed before this body runs, and draws
    // the appointments held in it.
    m_pPlanner = new CPlannerCtrl(this, wxID_ANY, m_index);
    // Until options say otherwise, the weeks begin on the user's locale first weekday.
    m_pPlanner->Model().SetLocaleFirstWeekday(DateTimeStyle::User().FirstWeekday());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPlanner, 1, wxEXPAND);
    SetSizer(sizer);
    m_pPlanner->m_onDoubleClick = [this](const PlannerHit& hit) { OnPlannerDblClk(hit); };
    m_pPlanner->m_onDateMoved = [this]
    {
        if (m_onDateMoved)
            m_onDateMoved();
    };
    // The stored options are applied without an immediate repaint because the window is not shown
    // yet; the view then scrolls to the start of the working day.
    ApplyPlannerOptions(m_state.m_views.m_plannerOptions, false);
    m_pPlanner->Model().ScrollToHour(m_state.m_views.m_plannerOptions.dWorkStart);
}

void CCalendarView::ClearAppointments()
{
    // The index and the planner are emptied before the records are freed, because the appointments
    // point into those records.
    m_index.Clear();
    m_pPlanner->Rearrange();
    m_state.m_views.m_arrCalendarItems.clear();
    // shrink_to_fit releases the records' memory as well, not only their contents.
    m_state.m_views.m_arrCalendarItems.shrink_to_fit();
    if (m_onMarksChanged)
        m_onMarksChanged();
}

void CCalendarView::LoadAppointments()
{
    // The opening date is taken from the records themselves, falling back to now when no record
    // has a start.
    const OleDate first = FirstPlannerDate(m_state.m_views.m_arrCalendarItems, OleDate::Now());
    m_index.Build(m_state.m_views.m_arrCalendarItems);
    PlannerModel& model = m_pPlanner->Model();
    model.SetLayout(m_state.m_views.m_plannerOptions.nViewType);
    model.SetDate(DayOf(first));
    // Today is set again at each load, so the today mark stays current across midnight for a
    // long-running session.
    model.SetToday(DayOf(OleDate::Now()));
    m_pPlanner->Rearrange();
}

void CCalendarView::RefreshAppointments()
{
    // With no records, the planner keeps what it showed; the marks and the count, 0 here, are
    // still reported.
    if (!m_state.m_views.m_arrCalendarItems.empty())
        LoadAppointments();
    if (m_onMarksChanged)
        m_onMarksChanged();
    ShowItemCount();
}

void CCalendarView::ApplyPlannerOptions(const PlannerOptions& options, bool redraw)
{
    PlannerModel& model = m_pPlanner->Model();
    // The first weekday is remembered before SetOptions, so a change is reported only when the
    // options actually moved it.
    const int firstWeekday = model.FirstWeekday();
    model.SetOptions(options);
    // The layout is set only when it differs from the one the planner already has.
    if (model.Layout() != options.nViewType)
        model.SetLayout(options.nViewType);
    // The planner's own colour stays, whatever the options' background says.
    m_pPlanner->SetPlannerColour(wxColour(255, 223, 134));
    m_pPlanner->Rearrange();
    if (redraw)
        m_pPlanner->Update();
    if (model.FirstWeekday() != firstWeekday && m_onFirstWeekdayChanged)
        m_onFirstWeekdayChanged(model.FirstWeekday());
}

void CCalendarView::SetLayout(int layout)
{
    // The layout is stored in the options so it outlasts this view; a new layout shows other days,
    // hence m_onDateMoved.
    m_state.m_views.m_plannerOptions.nViewType = layout;
    m_pPlanner->Model().SetLayout(layout);
    m_pPlanner->Rearrange();
    if (m_onDateMoved)
        m_onDateMoved();
}

int CCalendarView::Layout() const
{
    return m_pPlanner->Model().Layout();
}

void CCalendarView::ShowDay(int64_t day)
{
    m_pPlanner->Model().SetDate(day);
    m_pPlanner->Rearrange();
}

int64_t CCalendarView::ShownDay() const
{
    return m_pPlanner->Model().Date();
}

int CCalendarView::FirstWeekday() const
{
    return m_pPlanner->Model().FirstWeekday();
}

void CCalendarView::ShowItemCount()
{
    if (m_onItemCount)
        m_onItemCount(static_cast<int>(m_state.m_views.m_arrCalendarItems.size()));
}

void CCalendarView::OnPlannerDblClk(const PlannerHit& hit)
{
    // In the month layout the day-name row and the week bars open nothing on a double click.
    if (Layout() == kLayoutMonth &&
        (hit.kind == PlannerHitKind::Header || hit.kind == PlannerHitKind::WeekBar))
        return;
    // An appointment hit without a calendar item behind it opens nothing.
    if (hit.kind == PlannerHitKind::Appointment && hit.appointment && hit.appointment->Item())
    {
        // An occurrence of a series shows its own times.
        const CalendarItem shown = ItemAsShown(*hit.appointment);
        // The copy on the stack lives until the modal dialog closes, so the pointer stays valid
        // throughout.
        OpenPreview(&shown);
    }
}

void CCalendarView::OpenPreview(const CalendarItem* item)
{
    // The dialog is parented to the top-level window so it is modal for the whole frame.
    CCalendarPreviewDlg dialog(wxGetTopLevelParent(this), item, m_icons, m_pFileTypeImages);
    dialog.m_onNotice = m_onNotice;
    dialog.ShowModal();
}

} // namespace velquin
