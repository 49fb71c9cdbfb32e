// Decoding of the times and iCalendar fragments a calendar database stores (RFC 5545 syntax).
#include "calendar/CalendarValues.h"

#include "calendar/AlarmMapping.h"
#include "calendar/ICalZoneResolver.h"
#include "platform/AsciiText.h"

// Defined before the include so that the date library reads the zone database installed with the
// operating system, where locate_zone below looks names up.
#define USE_OS_TZDB 1
#include <date/tz.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

namespace velquin
{
namespace
{

// Blanks around a value, line ends included (a value may be cut from a folded line).
std::string Trim(std::string_view text)
{
    return TrimAscii(text, " \t\r\n");
}

// Seconds of a stored time, rounded down (the microseconds never show).
int64_t SecondsOf(const CalendarTime& time)
{
    // Rounds toward negative infinity, so times before 1970 land on the second that holds them: -1
    // microsecond gives -((1 + 999999) / 1000000) = -1, and 1500000 gives 1.
    const int64_t micros = time.nMicros;
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

// A date, a time without a zone or a "floating" time is read as wall clock: its seconds are turned
// into calendar fields as if UTC, with no zone offset applied.
bool IsWallClock(const CalendarTime& time)
{
    return time.bDate || time.strZone.empty() || time.strZone == "floating";
}

// Calendar fields of an instant in the named zone; false when the zone is unknown.
bool ZoneFields(int64_t seconds, const std::string& zone, std::tm& out)
{
    // The spellings of UTC give no fields here, so each caller takes its own branch for them.
    if (zone == "UTC" || zone == "utc" || zone == "Z")
        return false;
    try
    {
        // locate_zone throws for an unknown name, which the catch turns into false; to_local
        // applies the offset in force at that instant. For example, seconds 0 in America/New_York
        // read as 1969-12-31 19:00:00.
        const auto* tz = date::locate_zone(zone);
        const auto local = tz->to_local(date::sys_seconds{std::chrono::seconds{seconds}});
        // floor, not a cast, so an instant before 1970 still falls in its own day and the time of
        // day stays positive.
        const auto day = date::floor<date::days>(local);
        const date::year_month_day ymd{day};
        const date::hh_mm_ss<std::chrono::seconds> hms{local - day};
        // Cleared first so the fields not set below (weekday, day of year, DST flag) are zero.
        out = std::tm{};
        out.tm_year = int(ymd.year()) - 1900;
        out.tm_mon = int(unsigned(ymd.month())) - 1;
        out.tm_mday = int(unsigned(ymd.day()));
        out.tm_hour = int(hms.hours().count());
        out.tm_min = int(hms.minutes().count());
        out.tm_sec = int(hms.seconds().count());
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::string FormatTm(const std::tm& tm)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

// The pieces of a comma-separated list, each trimmed; an empty text is one empty piece.
std::vector<std::string> SplitList(const std::string& text)
{
    // Runs while from <= size, so a trailing comma yields a last empty piece: "MO,,TU," gives
    // "MO", "", "TU", "". from ends at size + 1, which stops the loop.
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from <= text.size())
    {
        const size_t comma = std::min(text.find(',', from), text.size());
        pieces.push_back(Trim(text.substr(from, comma - from)));
        from = comma + 1;
    }
    return pieces;
}

// "20240105" or "20240105T093000[Z]" as "%Y-%m-%d %H:%M:%S"; empty when it does not read.
std::string ICalDateText(const std::string& value, bool& utc)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    utc = false;
    // Any value of 8 or more characters whose first eight read as numbers counts as a date. The
    // fields are printed as read, without range checks: "20240105T093000Z" gives "2024-01-05
    // 09:30:00" with utc set, and "20240105" gives "2024-01-05 00:00:00".
    if (value.size() >= 8 && std::sscanf(value.c_str(), "%4d%2d%2d", &y, &mo, &d) == 3)
    {
        if (value.size() >= 15 && value[8] == 'T')
        {
            if (std::sscanf(value.c_str() + 9, "%2d%2d%2d", &h, &mi, &s) != 3)
                return std::string();
            // UTC only when a sixteenth character follows the seconds and is Z in either case.
            utc = value.size() > 15 && (value[15] == 'Z' || value[15] == 'z');
        }
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        return FormatTm(tm);
    }
    return std::string();
}

int32_t Saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t Number(const std::ssub_match& group)
{
    // An optional group that did not match counts as 0, so a duration without that part adds
    // nothing.
    if (!group.matched)
        return 0;
    const std::string digits = group.str().substr(0, 12); // beyond this the result saturates anyway
    return std::stoll(digits);
}

// An address with a scheme (RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":"). A
// single letter is no scheme here: "C:" begins a path of the system the calendar was written on.
bool HasUriScheme(const std::string& uri)
{
    const size_t colon = uri.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(uri[0])))
        return false;
    return std::all_of(uri.begin(), uri.begin() + colon,
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

} // namespace

// The rule is split on ';', each key is trimmed and compared without case, and the first match
// wins: key "byday" in "FREQ=WEEKLY;BYDAY=MO,WE" gives "MO,WE". An absent key and an empty value
// both give an empty text.
std::string ICalRuleValue(std::string_view rule, std::string_view key)
{
    size_t from = 0;
    while (from <= rule.size())
    {
        const size_t semi = std::min(rule.find(';', from), rule.size());
        const std::string_view part = rule.substr(from, semi - from);
        const size_t eq = part.find('=');
        if (eq != std::string_view::npos && EqualsAsciiNoCase(Trim(part.substr(0, eq)), key))
            return Trim(part.substr(eq + 1));
        from = semi + 1;
    }
    return std::string();
}

// Unset gives a default OleDate; an instant goes through FromTimeT; a wall-clock time keeps the
// fields its seconds show in UTC. For example, an all-day 2024-01-05 stored as Europe/Berlin
// midnight is 2024-01-04 23:00 UTC, so gmtime alone would give the 4th.
OleDate CalendarWallTime(const CalendarTime& time)
{
    if (!time.bSet)
        return OleDate();
    const int64_t seconds = SecondsOf(time);
    if (!IsWallClock(time))
        return OleDate::FromTimeT(std::time_t(seconds));
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    // A date in a named zone was stored as that zone's midnight: its day is the zone's, not UTC's.
    const bool zoned = time.bDate && !time.strZone.empty() && time.strZone != "floating" &&
                       ZoneFields(seconds, time.strZone, tm);
    // Only when gmtime_r cannot give fields is the result invalid.
    if (!zoned && !gmtime_r(&t, &tm))
        return OleDate::Invalid();
    if (time.bDate)
        return OleDate::FromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return OleDate::FromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Returns the time as read on the clock of its zone, encoded as seconds counted as if UTC, and
// names that zone in zone. A known named zone is re-encoded with timegm: 2024-01-05 14:30 UTC in
// America/New_York gives the seconds of 09:30 that day, with zone set to that name. An unknown
// zone is read on this machine's clock and leaves zone empty.
int64_t ClockReading(const CalendarTime& time, std::string& zone)
{
    // Cleared first so every early return, wall-clock times and dates included, reports no zone.
    zone.clear();
    if (!time.bSet)
        return 0;
    const int64_t seconds = SecondsOf(time);
    std::tm tm{};
    if (time.bDate)
    {
        // A date in a named zone was stored as that zone's midnight.
        const std::time_t t = std::time_t(seconds);
        const bool zoned =
            !time.strZone.empty() && time.strZone != "floating" && ZoneFields(seconds, time.strZone, tm);
        if (!zoned && !gmtime_r(&t, &tm))
            return seconds;
        // A date keeps only its day: the result is midnight of that day, counted as if UTC.
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
        return int64_t{timegm(&tm)};
    }
    if (IsWallClock(time))
        return seconds;
    if (time.strZone == "UTC" || time.strZone == "utc" || time.strZone == "Z")
    {
        zone = "UTC";
        return seconds;
    }
    if (ZoneFields(seconds, time.strZone, tm))
    {
        zone = time.strZone;
        return int64_t{timegm(&tm)};
    }
    const std::time_t t = std::time_t(seconds);
    if (!localtime_r(&t, &tm))
        return seconds;
    return int64_t{timegm(&tm)};
}

// An unset time gives the text "NULL". Wall-clock times and "UTC" are printed in UTC fields,
// except a date whose named zone is known, which is printed in that zone like any other named
// zone; a zone the database does not know is printed on this machine's clock.
std::string FormatStorageTime(const CalendarTime& time)
{
    if (!time.bSet)
        return "NULL";
    const std::time_t t = std::time_t(SecondsOf(time));
    std::tm tm{};
    if ((IsWallClock(time) && !(time.bDate && ZoneFields(t, time.strZone, tm))) || time.strZone == "UTC")
        gmtime_r(&t, &tm);
    else if (!ZoneFields(t, time.strZone, tm))
        localtime_r(&t, &tm);
    if (time.bDate)
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return FormatTm(tm);
}

// Empty when the time is unset or gives no local fields.
std::string CalendarWallText(const CalendarTime& time)
{
    std::tm tm{};
    return CalendarWallTime(time).GetLocal(tm) ? FormatTm(tm) : std::string();
}

// A line break (CRLF or a lone LF) followed by a blank or tab marks a fold: "ab\r\n cd" becomes
// "abcd". A CR without an LF, and a break at the very end, are kept.
std::string UnfoldICalText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const size_t next = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2
                            : text[i] == '\n'                                             ? i + 1
                                                                                          : 0;
        if (next != 0 && next < text.size() && (text[next] == ' ' || text[next] == '\t'))
        {
            // The loop's ++i then steps past the fold's blank as well.
            i = next; // the break and the one blank that marks the fold are dropped
            continue;
        }
        out += text[i];
    }
    return out;
}

ICalProperty ParseICalLine(const std::string& text)
{
    const std::string unfolded = UnfoldICalText(text);
    // The first line only: a stored property holds one content line.
    const std::string content = Trim(unfolded.substr(0, unfolded.find_first_of("\r\n")));
    ICalProperty line;
    ParseICalContentLine(content, line);
    return line;
}

void ParseRecurrenceRule(const std::string& text, CalendarRecurrenceRecord& record)
{
    ParseRecurrenceProperty(ParseICalLine(text), record);
}

// Only EXDATE and RRULE lines change the record; any other property is ignored. Fields are set
// only when the rule gives a value, so values already in the record stay otherwise.
void ParseRecurrenceProperty(const ICalProperty& line, CalendarRecurrenceRecord& record)
{
    if (line.strName == "EXDATE")
    {
        // A resolver of its own for this one line.
        ICalZoneResolver zones;
        AddExceptionDates(line, zones, record.ExceptionDates);
        return;
    }
    if (line.strName != "RRULE")
        return;
    const std::string& rule = line.strValue;
    auto take = [&](const char* key, std::string& field)
    {
        const std::string value = ICalRuleValue(rule, key);
        if (!value.empty())
            field = value;
    };
    take("FREQ", record.Frequency);
    take("COUNT", record.Count);
    take("INTERVAL", record.Interval);
    take("BYMONTHDAY", record.ByMonthDay);
    take("BYMONTH", record.ByMonth);
    take("BYSETPOS", record.BySetPos);
    take("WKST", record.WeekStart);
    // UNTIL is kept only when it reads as a date; a value that does not read leaves Until and
    // bUntilUtc as they were.
    const std::string until = ICalRuleValue(rule, "UNTIL");
    if (!until.empty())
    {
        bool utc = false;
        const std::string date = ICalDateText(until, utc);
        if (!date.empty())
        {
            record.Until = date;
            record.bUntilUtc = utc;
        }
    }
    const std::string byDay = ICalRuleValue(rule, "BYDAY");
    if (!byDay.empty())
    {
        record.ByDay = SplitList(byDay);
    }
}

void AddExceptionDates(const ICalProperty& exdate, ICalZoneResolver& zones, std::vector<std::string>& dates,
                       const std::function<void(const std::string&)>& report)
{
    // Each value of the list the resolver reads adds one wall-clock start; a value it cannot read
    // adds none. A problem is reported whenever the resolver names one, even when the value was
    // read.
    for (const std::string& value : SplitICalList(exdate.strValue))
    {
        CalendarTime time;
        std::string problem;
        if (zones.TimeOf(exdate, value, time, problem))
            dates.push_back(CalendarWallText(time));
        if (!problem.empty() && report)
            report(problem);
    }
}

void ParseAttendeeText(const std::string& text, CalendarAttendeeRecord& record)
{
    ParseAttendeeProperty(ParseICalLine(text), record);
}

void ParseAttendeeProperty(const ICalProperty& line, CalendarAttendeeRecord& record)
{
    if (line.strName != "ATTENDEE" && line.strName != "ORGANIZER")
        return;
    record.bOrganizer = line.strName == "ORGANIZER";
    auto take = [&](const char* name, std::string& field)
    {
        const std::string value = line.Param(name);
        if (!value.empty())
            field = value;
    };
    take("CN", record.CommonName);
    take("PARTSTAT", record.ParticipationStatus);
    take("CUTYPE", record.UserType);
    take("ROLE", record.Role);
    // The "mailto:" prefix is stripped in any case; an empty address leaves MailAddress as it was.
    std::string address = Trim(line.strValue);
    if (UpperAscii(address.substr(0, 7)) == "MAILTO:")
        address = address.substr(7);
    if (!address.empty())
        record.MailAddress = address;
}

void ParseAlarmText(const std::string& text, CalendarAlarmRecord& record)
{
    // The stored block is read line by line, as it is kept: one alarm, without nesting.
    const std::string unfolded = UnfoldICalText(text);
    std::vector<ICalProperty> lines;
    size_t from = 0;
    // Stops at the end of the text, so a trailing line end adds no empty line. A CR left at a
    // line's end is dropped by ParseICalLine's cut.
    while (from < unfolded.size())
    {
        const size_t end = std::min(unfolded.find('\n', from), unfolded.size());
        lines.push_back(ParseICalLine(unfolded.substr(from, end - from)));
        from = end + 1;
    }
    MapAlarm(lines, AlarmMapping::StoredBlock(), record);
}

bool ParseAttachmentText(const std::string& text, CalendarAttachmentRecord& record)
{
    return ParseAttachmentProperty(ParseICalLine(text), record);
}

bool ParseAttachmentProperty(const ICalProperty& line, CalendarAttachmentRecord& record)
{
    std::string uri = Trim(line.strValue);
    // False, with the record untouched, for any other property, an empty value or an inline binary
    // value.
    if (line.strName != "ATTACH" || uri.empty() || line.Param("VALUE") == "BINARY")
        return false;
    record.FileName = line.Param("FILENAME");
    record.bLocalFile = false;
    if (UpperAscii(uri.substr(0, 5)) == "FILE:")
    {
        // file:///path or file://localhost/path, percent-escapes decoded; another host is no local file.
        std::string rest = uri.substr(5);
        if (rest.rfind("//", 0) == 0)
        {
            const size_t slash = rest.find('/', 2);
            const std::string host =
                rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && host != "localhost")
                rest.clear();
            else
                rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        std::string path;
        for (size_t i = 0; i < rest.size(); ++i)
        {
            int value = 0;
            // A '%' is decoded only when two hex digits follow it; otherwise it is copied as it
            // is.
            if (rest[i] == '%' && i + 2 < rest.size() &&
                std::sscanf(rest.substr(i + 1, 2).c_str(), "%2x", &value) == 1)
            {
                path += char(value);
                i += 2;
            }
            else
                path += rest[i];
        }
        // Only a non-empty decoded path without a NUL byte replaces the address.
        if (!path.empty() && path.find('\0') == std::string::npos)
        {
            uri = path;
            record.bLocalFile = true;
        }
    }
    else if (!HasUriScheme(uri))
        record.bLocalFile = true; // a plain path ("/home/me/doc.pdf", "C:\\Mail\\doc.pdf", "doc.pdf")
    record.Uri = uri;
    if (record.FileName.empty())
    {
        std::string base = uri;
        while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
            base.pop_back();
        const size_t cut = base.find_last_of(record.bLocalFile ? "/\\" : "/");
        record.FileName = cut == std::string::npos ? base : base.substr(cut + 1);
        if (!record.bLocalFile)
            record.FileName = record.FileName.substr(0, record.FileName.find_first_of("?#"));
    }
    return true;
}

int32_t ParseIso8601(const std::string& text)
{
    // Texts over 64 characters give 0 without being matched.
    if (text.size() > 64)
        return 0;
    static const std::regex duration(
        R"(^([-+]?)P(?:(\d+)Y)?(?:(\d+)M)?(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?$)");
    static const std::regex dateTime(
        R"(^(\d{4})-?(\d{2})-?(\d{2})T(\d{2}):?(\d{2}):?(?:(\d{2}))?(Z|([+-]\d{2}):?(\d{2}))?$)");
    std::smatch m;
    if (std::regex_match(text, m, duration))
    {
        // A year counts as 365 days and a month as 30, and seconds are cut to whole minutes:
        // "-PT30M" gives -30, "P1DT2H" gives (1 * 24 + 2) * 60 = 1560, "PT90S" gives 1, and a bare
        // "P" gives 0.
        const int64_t days = Number(m[2]) * 365 + Number(m[3]) * 30 + Number(m[4]) * 7 + Number(m[5]);
        const int64_t minutes = (days * 24 + Number(m[6])) * 60 + Number(m[7]) + Number(m[8]) / 60;
        return Saturate(m[1].str() == "-" ? -minutes : minutes);
    }
    if (std::regex_match(text, m, dateTime))
    {
        // Of a date-time, only the time of day and the offset count; the date is ignored:
        // "20240105T093000Z" gives 570, and "2024-01-05T09:30:00-05:00" gives 570 - 300 = 270.
        int64_t minutes = Number(m[4]) * 60 + Number(m[5]);
        if (m[8].matched)
        {
            const std::string hours = m[8].str();
            const int64_t offset = std::stoll(hours.substr(1)) * 60 + Number(m[9]);
            minutes += hours[0] == '-' ? -offset : offset;
        }
        return Saturate(minutes);
    }
    return 0;
}

int32_t DayOfWeekMask(const std::vector<std::string>& byDay)
{
    static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    int32_t mask = 0;
    for (const std::string& entry : byDay)
    {
        // Only the last two letters count, in any case, so "1MO" and "-1FR" name Monday and
        // Friday. Bit 0 is Sunday and bit 6 Saturday: {"MO", "-1FR"} gives 2 | 32 = 34. Unknown
        // entries add nothing, and repeated ones set the same bit.
        const std::string day = UpperAscii(entry.size() >= 2 ? entry.substr(entry.size() - 2) : entry);
        for (int i = 0; i < 7; ++i)
            if (day == kDays[i])
                mask |= 1 << i;
    }
    return mask;
}

OleDate ParseWallTimeText(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // Only a date alone (3 fields) or a full date-time (6 fields) reads: "2024-01-05 09:30" reads
    // 5 fields and gives an invalid date. The values read are passed on without range checks.
    if (read != 3 && read != 6)
        return OleDate::Invalid();
    return OleDate::FromLocal(y, mo, d, h, mi, s);
}

} // namespace velquin
