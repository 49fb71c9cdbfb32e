// The Calendar page of the navigation pane: the month calendar above the list of calendar folders. The
// calendar shows in bold the days that hold appointments, follows the planner's date, and a day chosen
// in it moves the planner there. The toolkit's month calendar selects one day at a time, so the chosen
// range is always that one day.
#pragma once

#include "views/CFolderListBar.h"

#include <functional>
#include <wx/calctrl.h>
#include <wx/panel.h>

namespace velquin
{

class CCalendarBarDlg : public wxPanel
{
public:
    CCalendarBarDlg(wxWindow* parent, wxWindowID id, const wxBitmap& icon);

    CFolderListBar& FolderList() { return *m_pFolders; }
    wxCalendarCtrl& Calendar() { return *m_pCalendar; }
    // Bolds the days of the shown month that hold appointments, by asking isMarked for each.
    void MarkShownMonth();
    // Shows the day (the planner moved) without reporting a choice.
    void ShowDay(int64_t day);
    // Clears the marks and the folder entries.
    void ResetMarkedDays();
    // Chooses a day as a click does.
    void SelectDay(int64_t day);

    // Whether a day holds appointments.
    std::function<bool(int64_t)> m_isMarked;
    // The user chose days: the first and the last of them.
    std::function<void(int64_t, int64_t)> m_onSelChanged;

private:
    wxCalendarCtrl* m_pCalendar = nullptr;
    CFolderListBar* m_pFolders = nullptr;
};

} // namespace velquin
