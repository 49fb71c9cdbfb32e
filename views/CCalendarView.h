// The calendar view: the planner over the calendar items that the loader of the selected calendar folder
// left in the conversion state, in the day, work week, week or month layout, with Today, Go to Date and
// the double click that opens an item's preview.
#pragma once

#include "frame/FileTypeIcons.h"
#include "frame/PlannerModel.h"
#include "state/ConversionState.h"

#include <functional>
#include <wx/panel.h>

class wxImageList;

namespace velquin
{

class CPlannerCtrl;

class CCalendarView : public wxPanel
{
public:
    CCalendarView(wxWindow* parent, wxWindowID id, ConversionState& state, FileTypeIcons& icons,
                  wxImageList* fileTypeImages);

    // Removes every appointment, then frees the calendar records (the appointments point into them).
    void ClearAppointments();
    // One appointment per record with a start date; the planner opens on the earliest start, or today
    // when no record has one, in the layout of the options.
    void LoadAppointments();
    // Loads the appointments, tells the month calendar its marked days changed, shows the count.
    void RefreshAppointments();
    void ApplyPlannerOptions(const PlannerOptions& options, bool redraw);
    // The layout commands Day, Work Week, Week and Month (PlannerLayout).
    void SetLayout(int layout);
    int Layout() const;
    // Moves the planner to a day (Today, Go to Date, a day chosen in the month calendar).
    void ShowDay(int64_t day);
    int64_t ShownDay() const;
    // The first day of the week of the week and month layouts (0 Sunday).
    int FirstWeekday() const;
    // The count of calendar records in the status bar.
    void ShowItemCount();
    // A double click in the planner: an appointment opens its preview; in the month layout the row of
    // day names and the week bars open nothing.
    void OnPlannerDblClk(const PlannerHit& hit);
    // The calendar item preview of a record, modal.
    void OpenPreview(const CalendarItem* item);

    const PlannerIndex& Index() const { return m_index; }
    CPlannerCtrl& Planner() { return *m_pPlanner; }

    std::function<void(int)> m_onItemCount;
    // The days that hold appointments changed, or the planner moved to other days.
    std::function<void()> m_onMarksChanged;
    std::function<void()> m_onDateMoved;
    // The options gave the weeks another first day: the month calendar follows.
    std::function<void(int)> m_onFirstWeekdayChanged;
    std::function<void(const std::string&, const std::string&)> m_onNotice;

private:
    ConversionState& m_state;
    FileTypeIcons& m_icons;
    wxImageList* m_pFileTypeImages;
    PlannerIndex m_index;
    CPlannerCtrl* m_pPlanner = nullptr;
};

} // namespace velquin
