// The machine's local time zone for one year, in the forms Outlook keeps beside a recurring item's
// local times: the TZSTRUCT of PidLidTimeZoneStruct and the TZDEFINITION of the PidLidTimeZoneDefinition*
// properties ([MS-OXOCAL] 2.2.1.39 and 2.2.1.41).
#pragma once

#include "mapi/MapiMessage.h"

#include <cstdint>
#include <string>

namespace velquin
{

// A transition as Windows writes it: month, weekday, week of the month (5 = the last), local time.
struct ZoneTransition
{
    uint16_t month = 0; // 0: the zone keeps no daylight time
    uint16_t dayOfWeek = 0;
    uint16_t week = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
};

class LocalTimeZone
{
public:
    // The zone of the TZ setting (or the system's) in that year, read through the C library.
    static LocalTimeZone ForYear(int year);

    int32_t m_nBias = 0;         // minutes: UTC = local standard time + bias
    int32_t m_nDaylightBias = 0; // minutes added to the bias in daylight time (-60 in most zones)
    ZoneTransition m_toStandard, m_toDaylight;
    int m_nYear = 0;
    std::string m_strName; // the zone's name, "Europe/Berlin" or "UTC"

    // 48 bytes: lBias, lStandardBias, lDaylightBias, wStandardYear, stStandardDate, wDaylightYear,
    // stDaylightDate, all little-endian.
    Bytes TimeZoneStruct() const;
    // A TZDEFINITION with one rule; recurring marks the rule as the one a recurring series uses.
    Bytes Definition(bool recurring) const;
    // "(UTC+01:00) Europe/Berlin".
    std::string Description() const;
};

} // namespace velquin
