// The Calendar page of the navigation pane: the month calendar above the list of calendar folders. The
// calendar begins its weeks on the planner's first day of the week, shows in bold the days on which
// appointments (or occurrences of recurring ones) start, follows the planner's date, and the days chosen
// in it move the planner to the first of them.
#pragma once

#include "views/CCalendarBar.h"
#include "views/CFolderListBar.h"

#include <functional>
#include <vector>
#include <wx/panel.h>

namespace velquin
{

class CCalendarBarDlg : public wxPanel
{
public:
    CCalendarBarDlg(wxWindow* parent, wxWindowID id, const wxBitmap& icon);

    CFolderListBar& FolderList() { return *m_pFolders; }
    CCalendarBar& Calendar() { return *m_pCalendar; }
    // The first day of the week (0 Sunday), the planner's.
    void SetFirstWeekday(int weekday);
    // Bolds the days of the shown weeks on which appointments start, as m_markedIn gives them.
    void MarkShownMonth();
    bool IsMarked(int64_t day) const { return m_pCalendar->Model().IsMarked(day); }
    // Shows the day (the planner moved) without reporting a choice.
    void ShowDay(int64_t day);
    // Clears the marks, the choice and the folder entries.
    void ResetMarkedDays();
    // Chooses a day as a click does.
    void SelectDay(int64_t day);

    // The days of firstDay..lastDay on which appointments start, sorted.
    std::function<std::vector<int64_t>(int64_t, int64_t)> m_markedIn;
    // The user chose days: the first and the last of them.
    std::function<void(int64_t, int64_t)> m_onSelChanged;

private:
    CCalendarBar* m_pCalendar = nullptr;
    CFolderListBar* m_pFolders = nullptr;
};

} // namespace velquin
