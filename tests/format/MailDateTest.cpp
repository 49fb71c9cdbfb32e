// Dates of messages as text: Date headers with zone names in any letter case, and the separator line a
// mailbox keeps in front of each message.
#include "format/MailDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velquin;

// A zone name counts in any letter case: "cst" is six hours west, as "CST" is.
TEST(MailDate, ZoneNamesInAnyCase)
{
    const struct
    {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"Tue, 1 Jul 2003 10:52:37 CST", 1057078357}, {"Tue, 1 Jul 2003 10:52:37 cst", 1057078357},
        {"Tue, 1 Jul 2003 10:52:37 Cst", 1057078357}, {"tue, 1 jul 2003 10:52:37 pdt", 1057081957},
        {"Tue, 1 Jul 2003 10:52:37 gmt", 1057056757}, {"Tue, 1 Jul 2003 10:52:37 -0500 (cst)", 1057074757},
        {"1 Jul 03 10:52 est", 1057074720},           {"no date at all", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailDateSeconds(c.text), c.seconds) << c.text;
}

// The separator line's date: asctime after the sender, UTC unless a numeric zone is given; lines that
// carry no date, or are no separator, give none.
TEST(MailDate, SeparatorLineDate)
{
    const struct
    {
        const char* id;
        std::string message;
        std::optional<int64_t> seconds;
        std::string rest; // what SkipSeparatorLine leaves
    } cases[] = {
        {"classic", "From sender@example.com Wed Jul  2 10:52:37 2003\nSubject: s\n", 1057143157,
         "Subject: s\n"},
        {"mozilla", "From - Wed Jul 02 10:52:37 2003\r\nSubject: s\r\n", 1057143157, "Subject: s\r\n"},
        {"trailing_text", "From MAILER-DAEMON Sun Aug  7 11:40:37 2022 extra info\nX: y\n", 1659872437,
         "X: y\n"},
        {"zone_before_year", "From a@b Wed Jul 2 10:52:37 +0200 2003\n", 1057135957, ""},
        {"named_zone_before_year", "From a@b Wed Jul 2 10:52:37 PDT 2003\n", 1057143157, ""},
        {"zone_after_year", "From a@b Wed Jul 2 10:52:37 2003 -0100\n", 1057146757, ""},
        {"no_seconds", "From a@b Wed Jul 2 10:52 2003\n", 1057143120, ""},
        {"byte_order_mark",
         "\xEF\xBB\xBF"
         "From - Wed Jul  2 10:52:37 2003\nS: 1\n",
         1057143157, "S: 1\n"},
        {"gmail_id_only", "From 1844347792267117879@xxx\nS: 1\n", std::nullopt, "S: 1\n"},
        {"bare_marker", "From -\nS: 1\n", std::nullopt, "S: 1\n"},
        {"header_not_separator", "From: a@b\nS: 1\n", std::nullopt, "From: a@b\nS: 1\n"},
        {"no_weekday", "From a@b Jul 2 10:52:37 2003\n", std::nullopt, ""},
        {"impossible_time", "From a@b Wed Jul 2 25:52:37 2003\n", std::nullopt, ""},
        {"line_without_end", "From a@b Wed Jul  2 10:52:37 2003", 1057143157, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SeparatorLineSeconds(c.message), c.seconds) << c.id;
        EXPECT_EQ(SkipSeparatorLine(c.message), c.rest) << c.id;
    }
}
