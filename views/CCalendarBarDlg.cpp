// The Calendar page of the navigation pane.
#include "views/CCalendarBarDlg.h"

#include "frame/PlannerDays.h"
#include "res/StringTable.h"

#include <wx/calctrl.h>
#include <wx/sizer.h>

namespace velquin
{
namespace
{

wxDateTime ToDateTime(int64_t day)
{
    int y, m, d;
    CivilOfDay(day, y, m, d);
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(m - 1), y);
}

int64_t ToDay(const wxDateTime& date)
{
    return DayOf(OleDate::FromLocal(date.GetYear(), date.GetMonth() + 1, date.GetDay()));
}

} // namespace

CCalendarBarDlg::CCalendarBarDlg(wxWindow* parent, wxWindowID id, const wxBitmap& icon) : wxPanel(parent, id)
{
    SetBackgroundColour(*wxWHITE);
    // The toolkit takes window ids below 32767 only; nothing looks the calendar up by its id.
    m_pCalendar = new wxCalendarCtrl(this, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                     wxCAL_SHOW_HOLIDAYS | wxCAL_SHOW_SURROUNDING_WEEKS);
    m_pFolders =
        new CFolderListBar(this, 5525, wxString::FromUTF8(std::string(GetResourceString(314))), icon);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCalendar, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, FromDIP(4));
    sizer->Add(m_pFolders, 1, wxEXPAND);
    SetSizer(sizer);
    m_pCalendar->Bind(wxEVT_CALENDAR_SEL_CHANGED,
                      [this](wxCalendarEvent& event)
                      {
                          const int64_t day = ToDay(event.GetDate());
                          if (m_onSelChanged)
                              m_onSelChanged(day, day);
                      });
    m_pCalendar->Bind(wxEVT_CALENDAR_PAGE_CHANGED, [this](wxCalendarEvent&) { MarkShownMonth(); });
}

void CCalendarBarDlg::MarkShownMonth()
{
    const wxDateTime shown = m_pCalendar->GetDate();
    if (!shown.IsValid())
        return;
    const int64_t first = FirstOfMonth(ToDay(shown));
    const int64_t length = FirstOfNextMonth(first) - first;
    for (int64_t i = 0; i < 31; ++i)
        m_pCalendar->Mark(static_cast<size_t>(i + 1), i < length && m_isMarked && m_isMarked(first + i));
}

void CCalendarBarDlg::ShowDay(int64_t day)
{
    m_pCalendar->SetDate(ToDateTime(day));
    MarkShownMonth();
}

void CCalendarBarDlg::ResetMarkedDays()
{
    for (size_t day = 1; day <= 31; ++day)
        m_pCalendar->Mark(day, false);
    m_pFolders->RemoveAll();
}

void CCalendarBarDlg::SelectDay(int64_t day)
{
    ShowDay(day);
    if (m_onSelChanged)
        m_onSelChanged(day, day);
}

} // namespace velquin
