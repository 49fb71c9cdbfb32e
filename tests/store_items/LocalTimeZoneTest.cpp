// The local zone's rule as the recurring items carry it: bias, daylight bias and the two changes of the
// year in Windows' "n-th weekday of the month" form, north and south of the equator and without daylight
// time.
#include "mapi/LocalTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace velquin
{
namespace
{

class LocalTimeZoneTest : public ::testing::Test
{
protected:
    LocalTimeZoneTest()
    {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
    }
    ~LocalTimeZoneTest() override
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> m_saved;
};

TEST_F(LocalTimeZoneTest, RulesOfTheYear)
{
    struct Case
    {
        const char* zone;
        int32_t bias, daylightBias;
        ZoneTransition toDaylight, toStandard; // month, weekday, week, hour, minute
    };
    const Case cases[] = {
        {"Europe/Berlin", -60, -60, {3, 0, 5, 2, 0}, {10, 0, 5, 3, 0}},
        {"America/New_York", 300, -60, {3, 0, 2, 2, 0}, {11, 0, 1, 2, 0}},
        {"Australia/Sydney", -600, -60, {10, 0, 1, 2, 0}, {4, 0, 1, 3, 0}},
        {"Asia/Kolkata", -330, 0, {}, {}},
        {"UTC", 0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        const LocalTimeZone zone = LocalTimeZone::ForYear(2024);
        EXPECT_EQ(zone.m_strName, c.zone);
        EXPECT_EQ(zone.m_nBias, c.bias);
        EXPECT_EQ(zone.m_nDaylightBias, c.daylightBias);
        for (const auto& [got, want] :
             {std::pair{zone.m_toDaylight, c.toDaylight}, {zone.m_toStandard, c.toStandard}})
        {
            EXPECT_EQ(got.month, want.month);
            EXPECT_EQ(got.dayOfWeek, want.dayOfWeek);
            EXPECT_EQ(got.week, want.week);
            EXPECT_EQ(got.hour, want.hour);
            EXPECT_EQ(got.minute, want.minute);
        }
        const Bytes tz = zone.TimeZoneStruct();
        ASSERT_EQ(tz.size(), 48u);
        EXPECT_EQ(int32_t(tz[0] | tz[1] << 8 | tz[2] << 16 | tz[3] << 24), c.bias);
        EXPECT_EQ(zone.Definition(true)[0], 0x02);
    }
}

} // namespace
} // namespace velquin
