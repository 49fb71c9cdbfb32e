// The save's clock: SOURCE_DATE_EPOCH fixes the time and the store ids, anything but a plain number of
// seconds leaves the wall clock in charge.
#include "platform/SaveClock.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace velquin;

namespace
{

// Sets or clears SOURCE_DATE_EPOCH for one scope and always unsets it on exit, so no case's value
// leaks into the next case or test.
class ScopedEpoch
{
public:
    explicit ScopedEpoch(const char* value)
    {
        // A null value means the variable is absent, which is tested apart from the empty string.
        if (value)
            ::setenv("SOURCE_DATE_EPOCH", value, 1);
        else
            ::unsetenv("SOURCE_DATE_EPOCH");
    }
    ~ScopedEpoch() { ::unsetenv("SOURCE_DATE_EPOCH"); }
};

// Fills a zeroed 16-byte id through FillUniqueId with the given salt, so whole ids can be
// compared.
std::array<unsigned char, 16> Id(const char* salt)
{
    std::array<unsigned char, 16> id{};
    FillUniqueId(id.data(), id.size(), salt);
    return id;
}

} // namespace

TEST(SaveClockTest, OnlyAPlainNumberOfSecondsFixesTheClock)
{
    const struct
    {
        const char* value;
        std::optional<std::time_t> fixed;
    } cases[] = {
        {nullptr, std::nullopt}, {"", std::nullopt},   {"1700000000", 1700000000}, {"0", 0},
        {"12abc", std::nullopt}, {"-5", std::nullopt}, {"1e9", std::nullopt},
    };
    for (const auto& c : cases)
    {
        ScopedEpoch epoch(c.value);
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // "12abc", "-5" and "1e9" each start like a number, yet each must leave the clock unfixed.
        EXPECT_EQ(FixedSaveTime(), c.fixed);
        // SaveClockNow can be checked exactly only when the time is fixed; otherwise it follows
        // the wall clock.
        if (c.fixed)
            EXPECT_EQ(SaveClockNow(), *c.fixed);
    }
}

TEST(SaveClockTest, AFixedClockGivesRepeatableIdsThatDifferByStore)
{
    {
        ScopedEpoch epoch("1700000000");
        EXPECT_EQ(Id("Outlook.pst"), Id("Outlook.pst"));
        EXPECT_NE(Id("Outlook.pst"), Id("Outlook1.pst"));
    }
    ScopedEpoch none(nullptr);
    // Without the variable, two ids from the same salt must still differ.
    EXPECT_NE(Id("Outlook.pst"), Id("Outlook.pst"));
}
