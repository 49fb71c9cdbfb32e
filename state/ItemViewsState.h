// The part of the conversion state that the calendar, contact and task views show: the records the loader
// of the selected calendar, address book or task folder leaves here, the planner settings and the dates
// the month calendar and the Go to Date dialog chose. The views clear the records; nothing else frees
// them.
#pragma once

#include "platform/OleDate.h"
#include "records/CalendarItem.h"
#include "records/ContactsDetailsData.h"
#include "records/PlannerOptions.h"
#include "records/TasksItem.h"

#include <memory>
#include <vector>

namespace velquin
{

struct ItemViewsState
{
    // The items of the folder just loaded, in source order. A loader appends; a null entry is skipped.
    std::vector<std::unique_ptr<CalendarItem>> m_arrCalendarItems;
    std::vector<std::unique_ptr<TasksItem>> m_arrTasks;
    std::vector<ContactsDetailsData> m_arrContacts; // the cards of the address book just loaded

    PlannerOptions m_plannerOptions;
    bool m_bSelectFirstPaneFolder =
        false; // the page just changed: the pane filled next loads its first folder
    OleDate m_dtFirstSelected, m_dtLastSelected; // the month calendar's selection; zero when none
    OleDate m_dtGotoDate;                        // the date chosen in Go to Date
};

} // namespace velquin
