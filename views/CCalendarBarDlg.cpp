// The Calendar page of the navigation pane.
#include "views/CCalendarBarDlg.h"

#include "res/StringTable.h"

#include <wx/sizer.h>

namespace velquin
{

CCalendarBarDlg::CCalendarBarDlg(wxWindow* parent, wxWindowID id, const wxBitmap& icon) : wxPanel(parent, id)
{
    SetBackgroundColour(*wxWHITE);
    // The toolkit takes window ids below 32767 only; nothing looks the calendar up by its id.
    m_pCalendar = new CCalendarBar(this, wxID_ANY);
    m_pFolders =
        new CFolderListBar(this, 5525, wxString::FromUTF8(std::string(GetResourceString(314))), icon);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCalendar, 0, wxALL | wxEXPAND, FromDIP(4));
    sizer->Add(m_pFolders, 1, wxEXPAND);
    SetSizer(sizer);
    // The calendar's choice is forwarded through the panel's own callback, which is read at call
    // time, so it may be set after construction.
    m_pCalendar->m_onSelChanged = [this](int64_t first, int64_t last)
    {
        if (m_onSelChanged)
            m_onSelChanged(first, last);
    };
    // Turning the month gives new weeks on screen, so their marks are fetched again.
    m_pCalendar->m_onPageChanged = [this] { MarkShownMonth(); };
}

void CCalendarBarDlg::SetFirstWeekday(int weekday)
{
    MonthCalendarModel& model = m_pCalendar->Model();
    // An unchanged first weekday returns early and spares a new query for the marks.
    if (model.FirstWeekday() == weekday)
        return;
    model.SetFirstWeekday(weekday);
    MarkShownMonth();
}

void CCalendarBarDlg::MarkShownMonth()
{
    MonthCalendarModel& model = m_pCalendar->Model();
    // Marks are asked for the whole shown span, the neighbouring months' days included; with no
    // m_markedIn set, every mark is cleared.
    model.SetMarkedDays(m_markedIn ? m_markedIn(model.FirstShownDay(), model.LastShownDay())
                                   : std::vector<int64_t>());
    m_pCalendar->Rearrange();
}

void CCalendarBarDlg::ShowDay(int64_t day)
{
    MonthCalendarModel& model = m_pCalendar->Model();
    // Select may change the shown month, so MarkShownMonth follows it to mark the new weeks and
    // rearrange; no choice is reported.
    model.Select(day);
    MarkShownMonth();
}

void CCalendarBarDlg::ResetMarkedDays()
{
    MonthCalendarModel& model = m_pCalendar->Model();
    model.SetMarkedDays({});
    model.ClearSelection();
    m_pCalendar->Rearrange();
    m_pFolders->RemoveAll();
}

void CCalendarBarDlg::SelectDay(int64_t day)
{
    ShowDay(day);
    // A single day is reported as both the first and the last day chosen.
    if (m_onSelChanged)
        m_onSelChanged(day, day);
}

} // namespace velquin
