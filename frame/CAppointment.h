// One appointment of the planner, built from a calendar record: its place on the time axis, its text
// and the ordered list of icons drawn in its box. The record stays the loader's; the appointment only
// points at it and never outlives the clearing of the records.
#pragma once

#include "records/CalendarItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

// Icon numbers drawn in an appointment's box, in list order.
enum AppointmentIcon : int
{
    kIconPrivate = 2,
    kIconRecurring = 3,
    kIconHighImportance = 6,
    kIconLowImportance = 7,
};

class CAppointment
{
public:
    // Start and end in minutes (PlannerDays); an end before the start becomes the start.
    CAppointment(const CalendarItem* item, int64_t start, int64_t end);

    // -1 low, 0 normal, 1 high: replaces the importance icon (6 high, 7 low, none for normal).
    void SetImportance(int importance);
    // Private: icon 2, kept before the importance icon.
    void SetPrivate(bool isPrivate);
    // Recurring: icon 3 at the head of the list.
    void SetRecurring();

    int Importance() const { return m_nImportance; }
    bool IsPrivate() const { return m_bPrivate != 0; }
    const std::vector<int>& Icons() const { return m_icons; }
    const CalendarItem* Item() const { return m_pItem; }
    int64_t Start() const { return m_nStart; }
    int64_t End() const { return m_nEnd; }
    // The last day the appointment covers: an end at midnight ends on the day before.
    int64_t LastDay() const;

    std::string m_strLocation;
    std::string m_strMemo;

private:
    void RemoveIcon(int icon);

    const CalendarItem* m_pItem = nullptr;
    int64_t m_nStart = 0, m_nEnd = 0;
    int m_nImportance = 0;
    int m_bPrivate = 0;
    std::vector<int> m_icons;
};

// The minutes an appointment of a record covers: its start, and an end never before it (an end that is
// not a date is the start).
struct AppointmentSpan
{
    int64_t start = 0;
    int64_t end = 0;
    // The last day covered: an end at midnight ends on the day before.
    int64_t LastDay() const;
};
AppointmentSpan SpanOf(const CalendarItem& item);

// The appointment the calendar view builds for a record: the record's start and end, high importance
// and the recurring mark when the record recurs. An end that is not a date becomes the start.
CAppointment MakeAppointment(const CalendarItem& item);
// The same for one occurrence of a recurring record, at the occurrence's span.
CAppointment MakeAppointment(const CalendarItem& item, const AppointmentSpan& span);

// The record as an appointment shows it, for its preview: an occurrence of a series carries its own
// start and end (an end only where the record has one).
CalendarItem ItemAsShown(const CAppointment& appointment);

} // namespace velquin
