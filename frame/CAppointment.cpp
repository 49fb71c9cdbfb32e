// Planner appointments.
#include "frame/CAppointment.h"

#include "frame/PlannerDays.h"
#include "records/ShownDate.h"

#include <algorithm>

namespace velquin
{

// The end is clamped to the start, so a span never runs backwards; an end before the start gives a
// zero-length appointment.
CAppointment::CAppointment(const CalendarItem* item, int64_t start, int64_t end)
    : m_pItem(item), m_nStart(start), m_nEnd(std::max(start, end))
{
}

// Removes only the first matching icon; a missing icon leaves the list unchanged.
void CAppointment::RemoveIcon(int icon)
{
    const auto it = std::find(m_icons.begin(), m_icons.end(), icon);
    if (it != m_icons.end())
        m_icons.erase(it);
}

// Removes at most one importance icon: the high one if present, otherwise the low one. Any
// negative value becomes -1 and any positive value becomes 1.
void CAppointment::SetImportance(int importance)
{
    if (std::find(m_icons.begin(), m_icons.end(), kIconHighImportance) != m_icons.end())
        RemoveIcon(kIconHighImportance);
    else
        RemoveIcon(kIconLowImportance);
    m_nImportance = importance < 0 ? -1 : (importance > 0 ? 1 : 0);
    if (m_nImportance == 1)
        m_icons.push_back(kIconHighImportance);
    else if (m_nImportance == -1)
        m_icons.push_back(kIconLowImportance);
}

void CAppointment::SetPrivate(bool isPrivate)
{
    RemoveIcon(kIconPrivate);
    // Any earlier private icon is already gone, so setting it twice never duplicates it.
    m_bPrivate = isPrivate ? 1 : 0;
    if (!isPrivate)
        return;
    // The private icon stands before the importance icon.
    const int importanceIcon = m_nImportance == 1 ? kIconHighImportance : kIconLowImportance;
    // The importance icon is taken out and appended again after the private icon. This keeps the
    // private icon ahead of it in the list.
    const bool hadImportance =
        m_nImportance != 0 && std::find(m_icons.begin(), m_icons.end(), importanceIcon) != m_icons.end();
    if (hadImportance)
        RemoveIcon(importanceIcon);
    m_icons.push_back(kIconPrivate);
    if (hadImportance)
        m_icons.push_back(importanceIcon);
}

void CAppointment::SetRecurring()
{
    RemoveIcon(kIconRecurring);
    // The recurring icon always goes first, ahead of the private and importance icons.
    m_icons.insert(m_icons.begin(), kIconRecurring);
}

int64_t CAppointment::LastDay() const
{
    return AppointmentSpan{m_nStart, m_nEnd}.LastDay();
}

int64_t AppointmentSpan::LastDay() const
{
    // The end is exclusive, so the last day is the day of minute end - 1. A zero-length span falls
    // on its start's day.
    return DayOfMinute(end > start ? end - 1 : start);
}

AppointmentSpan SpanOf(const CalendarItem& item)
{
    const int64_t start = MinutesOf(item.dtStart);
    // An end that is not a shown date gives a zero-length span at the start.
    const int64_t end = IsShownDate(item.dtEnd) ? MinutesOf(item.dtEnd) : start;
    return {start, std::max(start, end)};
}

CAppointment MakeAppointment(const CalendarItem& item)
{
    return MakeAppointment(item, SpanOf(item));
}

CAppointment MakeAppointment(const CalendarItem& item, const AppointmentSpan& span)
{
    CAppointment appointment(&item, span.start, span.end);
    appointment.SetImportance(1);
    // The recurring icon is added after the importance icon, so it ends up first in the list.
    if (item.nRecurring != 0)
        appointment.SetRecurring();
    appointment.m_strLocation = item.strLocation;
    return appointment;
}

CalendarItem ItemAsShown(const CAppointment& appointment)
{
    CalendarItem item = *appointment.Item();
    const AppointmentSpan span = SpanOf(item);
    // When the start is unchanged, the stored dates are kept as they are. Otherwise the minutes
    // are converted back to fractional days for OleDate.
    if (span.start == appointment.Start())
        return item;
    item.dtStart = OleDate(static_cast<double>(appointment.Start()) / kMinutesPerDay);
    if (IsShownDate(item.dtEnd))
        item.dtEnd = OleDate(static_cast<double>(appointment.End()) / kMinutesPerDay);
    return item;
}

} // namespace velquin
