// Dates and times as the views show them.
#include "platform/DateTimeStyle.h"

#include <algorithm>
#include <clocale>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace velquin
{

struct DateTimeStyle::Locale
{
    explicit Locale(locale_t handle) : m_handle(handle) {}
    ~Locale()
    {
        if (m_handle)
            freelocale(m_handle);
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;
    locale_t m_handle;
};

namespace
{

// The weekday (0 Sunday) of a date written as the number YYYYMMDD.
int WeekdayOfNumber(unsigned number)
{
    int y = static_cast<int>(number / 10000);
    const int m = static_cast<int>(number / 100 % 100), d = static_cast<int>(number % 100);
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return -1;
    // Sakamoto's method.
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    y -= m < 3;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

// The locale's first day of the week: glibc gives the day a week's numbering starts from
// (_NL_TIME_WEEK_1STDAY, a date as a number) and the position of the first day counted from it
// (_NL_TIME_FIRST_WEEKDAY, 1 for that day itself).
int FirstWeekdayOf(locale_t locale)
{
    union
    {
        unsigned int word;
        char* string;
    } first{};
    first.string = nl_langinfo_l(_NL_TIME_WEEK_1STDAY, locale);
    const int base = WeekdayOfNumber(first.word);
    const int position = static_cast<unsigned char>(*nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, locale));
    if (base < 0 || position < 1 || position > 7)
        return 0;
    return (base + position - 1) % 7;
}

// A month's entry of a list of twelve names; empty outside 1-12.
const std::string& MonthOf(const std::array<std::string, 12>& names, int month)
{
    static const std::string kNone;
    return month >= 1 && month <= 12 ? names[static_cast<size_t>(month - 1)] : kNone;
}

std::string Text(nl_item item, locale_t locale)
{
    const char* text = nl_langinfo_l(item, locale);
    return text ? text : "";
}

} // namespace

std::string ClockFormatOf(const std::string& timeFormat, const std::string& amPmFormat)
{
    std::string format;
    for (size_t i = 0; i < timeFormat.size(); ++i)
    {
        if (timeFormat[i] == '%' && i + 1 < timeFormat.size() &&
            (timeFormat[i + 1] == 'r' || timeFormat[i + 1] == 'T'))
        {
            format += timeFormat[i + 1] == 'r' && !amPmFormat.empty() ? amPmFormat : "%H:%M:%S";
            ++i;
            continue;
        }
        format += timeFormat[i];
    }
    if (format.empty())
        return "%H:%M";
    // The seconds: "%S" or its alternative digits "%OS".
    size_t seconds = format.find("%S");
    size_t length = 2;
    if (const size_t alternative = format.find("%OS"); alternative != std::string::npos)
        seconds = alternative, length = 3;
    if (seconds == std::string::npos)
        return format;
    size_t from = seconds, to = seconds + length;
    // A separator before the seconds goes with them ("%M:%S", "%M.%S"); with none, the unit written
    // after them does ("%S秒").
    while (from > 0 && (format[from - 1] == ':' || format[from - 1] == '.'))
        --from;
    if (from == seconds)
        while (to < format.size() && format[to] != '%' && format[to] != ' ')
            ++to;
    format.erase(from, to - from);
    return format;
}

std::string FourDigitYears(const std::string& dateFormat)
{
    std::string format;
    for (size_t i = 0; i < dateFormat.size(); ++i)
    {
        format += dateFormat[i];
        if (dateFormat[i] != '%' || i + 1 >= dateFormat.size())
            continue;
        // A conversion: "%y" becomes "%Y"; "%%" and every other one stays as written.
        format += dateFormat[i + 1] == 'y' ? 'Y' : dateFormat[i + 1];
        ++i;
    }
    return format;
}

std::string WithoutYear(const std::string& dateFormat)
{
    // The format as its pieces: conversions ("%m", "%EY") and the literal text between them; the
    // composite conversions spelt out first, so their year can be taken out like any other.
    std::string format;
    for (size_t i = 0; i < dateFormat.size(); ++i)
    {
        if (dateFormat[i] == '%' && i + 1 < dateFormat.size() &&
            (dateFormat[i + 1] == 'D' || dateFormat[i + 1] == 'F'))
        {
            format += dateFormat[i + 1] == 'D' ? "%m/%d/%Y" : "%Y-%m-%d";
            ++i;
            continue;
        }
        format += dateFormat[i];
    }
    struct Piece
    {
        std::string text;
        bool conversion = false;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < format.size();)
    {
        if (format[i] == '%' && i + 1 < format.size())
        {
            size_t end = i + 2;
            if ((format[i + 1] == 'E' || format[i + 1] == 'O') && end < format.size())
                ++end;
            pieces.push_back({format.substr(i, end - i), true});
            i = end;
            continue;
        }
        if (pieces.empty() || pieces.back().conversion)
            pieces.push_back({});
        pieces.back().text += format[i++];
    }
    const auto isYear = [](const Piece& piece)
    {
        if (!piece.conversion)
            return false;
        const char letter = piece.text.back();
        return letter == 'Y' || letter == 'y' || letter == 'C' || letter == 'G' || letter == 'g';
    };
    const auto year = std::find_if(pieces.begin(), pieces.end(), isYear);
    if (year == pieces.end())
        return format;
    const size_t at = static_cast<size_t>(year - pieces.begin());
    // The joining text goes with the year: after it when the year leads, else before it.
    size_t first = at, last = at;
    if (at == 0 && at + 1 < pieces.size() && !pieces[at + 1].conversion)
        last = at + 1;
    else if (at > 0 && !pieces[at - 1].conversion)
        first = at - 1;
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (i < first || i > last)
            out += pieces[i].text;
    return out;
}

DateTimeStyle DateTimeStyle::OfLocale(const char* name)
{
    locale_t handle = newlocale(LC_TIME_MASK, name ? name : "C", static_cast<locale_t>(0));
    if (!handle)
        handle = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    DateTimeStyle style;
    style.m_pLocale = std::make_shared<Locale>(handle);
    style.m_strDate = FourDigitYears(Text(D_FMT, handle));
    if (style.m_strDate.empty())
        style.m_strDate = "%Y-%m-%d";
    style.m_strDayOfYear = WithoutYear(style.m_strDate);
    style.m_strClock = ClockFormatOf(Text(T_FMT, handle), Text(T_FMT_AMPM, handle));
    for (int i = 0; i < 7; ++i)
    {
        style.m_weekdays[i] = Text(static_cast<nl_item>(DAY_1 + i), handle);
        style.m_shortWeekdays[i] = Text(static_cast<nl_item>(ABDAY_1 + i), handle);
    }
    for (int i = 0; i < 12; ++i)
    {
        style.m_months[i] = Text(static_cast<nl_item>(MON_1 + i), handle);
        style.m_shortMonths[i] = Text(static_cast<nl_item>(ABMON_1 + i), handle);
        style.m_titleMonths[i] = Text(static_cast<nl_item>(ALTMON_1 + i), handle);
        if (style.m_titleMonths[i].empty())
            style.m_titleMonths[i] = style.m_months[i];
    }
    style.m_nFirstWeekday = FirstWeekdayOf(handle);
    return style;
}

DateTimeStyle DateTimeStyle::FromFormats(const std::string& dateFormat, const std::string& timeFormat,
                                         const std::string& amPmFormat, int firstWeekday)
{
    DateTimeStyle style = OfLocale("C");
    style.m_strDate = FourDigitYears(dateFormat);
    style.m_strDayOfYear = WithoutYear(style.m_strDate);
    style.m_strClock = ClockFormatOf(timeFormat, amPmFormat);
    style.m_nFirstWeekday = ((firstWeekday % 7) + 7) % 7;
    return style;
}

const DateTimeStyle& DateTimeStyle::User()
{
    static const DateTimeStyle style = OfLocale(std::setlocale(LC_TIME, nullptr));
    return style;
}

std::string DateTimeStyle::Format(const OleDate& date, const std::string& format) const
{
    std::tm local{};
    if (!date.GetLocal(local))
        return std::string();
    char text[128];
    const size_t n = strftime_l(text, sizeof text, format.c_str(), &local, m_pLocale->m_handle);
    return std::string(text, n);
}

std::string DateTimeStyle::Date(const OleDate& date) const
{
    return Format(date, m_strDate);
}

std::string DateTimeStyle::DayOfYear(int month, int day) const
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::string();
    // A leap year, so that 29 February has its day; the year itself is not written.
    std::tm fields{};
    fields.tm_year = 2000 - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    char text[128];
    const size_t n = strftime_l(text, sizeof text, m_strDayOfYear.c_str(), &fields, m_pLocale->m_handle);
    return std::string(text, n);
}

std::string DateTimeStyle::DateTime(const OleDate& date) const
{
    return Format(date, m_strDate + " " + m_strClock);
}

std::string DateTimeStyle::Clock(int64_t minute) const
{
    const int64_t inDay = ((minute % 1440) + 1440) % 1440;
    return Format(OleDate(static_cast<double>(inDay) / 1440.0), m_strClock);
}

const std::string& DateTimeStyle::WeekdayName(int weekday) const
{
    return m_weekdays[static_cast<size_t>(((weekday % 7) + 7) % 7)];
}

const std::string& DateTimeStyle::WeekdayShortName(int weekday) const
{
    return m_shortWeekdays[static_cast<size_t>(((weekday % 7) + 7) % 7)];
}

const std::string& DateTimeStyle::MonthName(int month) const
{
    return MonthOf(m_months, month);
}

const std::string& DateTimeStyle::MonthShortName(int month) const
{
    return MonthOf(m_shortMonths, month);
}

const std::string& DateTimeStyle::MonthTitleName(int month) const
{
    return MonthOf(m_titleMonths, month);
}

} // namespace velquin
