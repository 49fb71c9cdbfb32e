// The local time zone's offsets and daylight-time rule of one year, found by asking the C library where
// its daylight flag changes.
#include "mapi/LocalTimeZone.h"

#include "platform/LittleEndian.h"
#include "platform/TextConv.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace velquin
{
namespace
{

struct LocalInfo
{
    long offset; // seconds east of UTC
    bool dst;
};

LocalInfo InfoAt(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_gmtoff, tm.tm_isdst > 0};
}

// The first second at which the daylight flag is that of `after`, between a and b (a has the other).
std::time_t FindChange(std::time_t a, std::time_t b)
{
    const bool before = InfoAt(a).dst;
    while (b - a > 1)
    {
        const std::time_t mid = a + (b - a) / 2;
        (InfoAt(mid).dst == before ? a : b) = mid;
    }
    return b;
}

// The wall-clock moment of the change, shown in the time that was in force until then.
ZoneTransition TransitionAt(std::time_t change, long offsetBefore)
{
    const std::time_t wall = change + offsetBefore;
    std::tm tm{};
    gmtime_r(&wall, &tm);
    ZoneTransition z;
    z.month = uint16_t(tm.tm_mon + 1);
    z.dayOfWeek = uint16_t(tm.tm_wday);
    z.week = uint16_t((tm.tm_mday - 1) / 7 + 1);
    // A day in the month's last seven is "the last such weekday", as Windows rules say.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = tm.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int daysInMonth = kDays[tm.tm_mon] + (tm.tm_mon == 1 && leap ? 1 : 0);
    if (tm.tm_mday + 7 > daysInMonth)
        z.week = 5;
    z.hour = uint16_t(tm.tm_hour);
    z.minute = uint16_t(tm.tm_min);
    return z;
}

std::string ZoneName()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink("/etc/localtime", ec).string();
    const size_t at = target.find("zoneinfo/");
    if (!ec && at != std::string::npos)
        return target.substr(at + 9);
    return "UTC";
}

// SYSTEMTIME: year, month, weekday, day (here the week of the month), hour, minute, second, ms.
void PutTransition(Bytes& b, const ZoneTransition& z)
{
    Append16(b, 0);
    Append16(b, z.month);
    Append16(b, z.dayOfWeek);
    Append16(b, z.week);
    Append16(b, z.hour);
    Append16(b, z.minute);
    Append16(b, 0);
    Append16(b, 0);
}

} // namespace

LocalTimeZone LocalTimeZone::ForYear(int year)
{
    tzset();
    LocalTimeZone zone;
    zone.m_nYear = year;
    zone.m_strName = ZoneName();

    std::tm noon{};
    noon.tm_year = year - 1900;
    noon.tm_mon = 0;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::time_t first = timegm(&noon) - 14 * 3600; // before local noon in every zone
    long standard = InfoAt(first).offset, daylight = standard;
    bool sawStandard = false, sawDaylight = false;
    // One look a day finds both changes of the year; the exact second is then searched.
    for (int day = 1; day <= 366; ++day)
    {
        const std::time_t a = first + std::time_t(day - 1) * 86400, b = a + 86400;
        const LocalInfo ia = InfoAt(a), ib = InfoAt(b);
        if (ib.dst)
            daylight = ib.offset, sawDaylight = true;
        else
            standard = ib.offset, sawStandard = true;
        if (ia.dst == ib.dst)
            continue;
        const std::time_t change = FindChange(a, b);
        if (ib.dst)
            zone.m_toDaylight = TransitionAt(change, ia.offset);
        else
            zone.m_toStandard = TransitionAt(change, ia.offset);
    }
    zone.m_nBias = int32_t(-standard / 60);
    if (sawDaylight && sawStandard && zone.m_toDaylight.month && zone.m_toStandard.month)
        zone.m_nDaylightBias = int32_t(-(daylight - standard) / 60);
    else
        zone.m_toDaylight = zone.m_toStandard = ZoneTransition();
    return zone;
}

Bytes LocalTimeZone::TimeZoneStruct() const
{
    Bytes b;
    Append32(b, uint32_t(m_nBias));
    Append32(b, 0); // lStandardBias
    Append32(b, uint32_t(m_nDaylightBias));
    Append16(b, 0); // wStandardYear: the rule holds for every year
    PutTransition(b, m_toStandard);
    Append16(b, 0);
    PutTransition(b, m_toDaylight);
    return b;
}

Bytes LocalTimeZone::Definition(bool recurring) const
{
    const std::u16string key = Utf8ToUtf16(m_strName);
    Bytes b;
    b.push_back(0x02);                         // MajorVersion
    b.push_back(0x01);                         // MinorVersion
    Append16(b, uint32_t(6 + 2 * key.size())); // cbHeader: Reserved, cchKeyName, KeyName, cRules
    Append16(b, 0x0002);                       // Reserved
    Append16(b, uint32_t(key.size()));
    for (char16_t c : key)
        Append16(b, c);
    Append16(b, 1); // cRules
    // TZRule: versions, reserved 0x003E, flags (0x0002 effective, 0x0001 the recurring series' rule).
    b.push_back(0x02);
    b.push_back(0x01);
    Append16(b, 0x003E);
    Append16(b, recurring ? 0x0003 : 0x0002);
    Append16(b, uint32_t(m_nYear));
    b.insert(b.end(), 14, 0); // X: reserved
    Append32(b, uint32_t(m_nBias));
    Append32(b, 0);
    Append32(b, uint32_t(m_nDaylightBias));
    PutTransition(b, m_toStandard);
    PutTransition(b, m_toDaylight);
    return b;
}

std::string LocalTimeZone::Description() const
{
    const int32_t east = -m_nBias;
    char text[32];
    std::snprintf(text, sizeof text, "(UTC%c%02d:%02d) ", east < 0 ? '-' : '+', std::abs(east) / 60,
                  std::abs(east) % 60);
    return text + m_strName;
}

} // namespace velquin
