// How the views write dates and times, the one place that decides it: the user's locale (LC_TIME) gives
// the order of a short date, the 12- or 24-hour clock, the names of days and months and the first day
// of the week, so the planner, the month calendar, the task grid, the contact cards and the preview
// dialogs read alike.
// Times are shown to the minute; a year always has four digits (a locale's two-digit year cannot tell
// 1999 from 2099 in a mailbox that spans decades). Dates that files and other programs read never go
// through it.
#pragma once

#include "platform/OleDate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace velquin
{

class DateTimeStyle
{
public:
    // The style of the process's LC_TIME locale, made on first use (the application takes the user's
    // locale for LC_TIME at start-up; without that it is the C locale's).
    static const DateTimeStyle& User();
    // The style of a named locale ("de_DE.UTF-8"); the C locale's when the system does not have it.
    static DateTimeStyle OfLocale(const char* name);
    // A style from the locale database's formats (D_FMT, T_FMT, T_FMT_AMPM) and first day of the week
    // (0 Sunday); names and AM/PM texts are the C locale's.
    static DateTimeStyle FromFormats(const std::string& dateFormat, const std::string& timeFormat,
                                     const std::string& amPmFormat, int firstWeekday);

    // "05/13/2024", "13.05.2024"; empty for an invalid date.
    std::string Date(const OleDate& date) const;
    // A day of the year without its year, as a birthday without a year is known: the short date's form
    // less its year ("05/13", "13.05", "05-13" of "%Y-%m-%d"); empty for an impossible month or day.
    std::string DayOfYear(int month, int day) const;
    // The date and the clock: "05/13/2024 02:30 PM", "13.05.2024 14:30"; empty for an invalid date.
    std::string DateTime(const OleDate& date) const;
    // The time of day of a planner minute: "02:30 PM", "14:30".
    std::string Clock(int64_t minute) const;
    // 0 Sunday .. 6 Saturday; 1 January .. 12 December.
    const std::string& WeekdayName(int weekday) const;
    const std::string& WeekdayShortName(int weekday) const;
    const std::string& MonthName(int month) const;
    const std::string& MonthShortName(int month) const;
    // The month named by itself, as a calendar's title names it; some languages write it otherwise
    // than beside a day ("мая" but "май").
    const std::string& MonthTitleName(int month) const;
    // The locale's first day of the week, 0 Sunday .. 6 Saturday.
    int FirstWeekday() const { return m_nFirstWeekday; }
    const std::string& DateFormat() const { return m_strDate; }
    const std::string& ClockFormat() const { return m_strClock; }

private:
    struct Locale;
    DateTimeStyle() = default;
    std::string Format(const OleDate& date, const std::string& format) const;

    std::shared_ptr<Locale> m_pLocale;
    std::string m_strDate;
    std::string m_strDayOfYear;
    std::string m_strClock;
    std::array<std::string, 7> m_weekdays, m_shortWeekdays;
    std::array<std::string, 12> m_months, m_shortMonths, m_titleMonths;
    int m_nFirstWeekday = 0;
};

// The strftime format of hours and minutes made from a locale's time format: "%r" and "%T" spelt out,
// the seconds and what joins them taken away ("%H:%M:%S" -> "%H:%M", "%I:%M:%S %p" -> "%I:%M %p",
// "%H時%M分%S秒" -> "%H時%M分"). An empty format gives "%H:%M".
std::string ClockFormatOf(const std::string& timeFormat, const std::string& amPmFormat);
// A date format with every two-digit year ("%y") written with four ("%Y").
std::string FourDigitYears(const std::string& dateFormat);
// A date format without its year and the separator that joins it to the rest: the one before it, or the
// one after it when the year comes first ("%m/%d/%Y" -> "%m/%d", "%Y-%m-%d" -> "%m-%d", "%Y年%m月%d日" ->
// "%m月%d日"). A format without a year stays as it is.
std::string WithoutYear(const std::string& dateFormat);

} // namespace velquin
