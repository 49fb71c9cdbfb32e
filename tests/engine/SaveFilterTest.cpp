// The save filter: date range and excluded senders decide whether a message is left out of a save.
#include "engine/CMailboxEngine.h"
#include "format/CdoMessage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velquin;

TEST(ApplySaveFilter, DateRangeAndSenders)
{
    const std::string dated =
        "From: Bob Builder <BOB@Example.org>\nDate: Tue, 14 Mar 2023 09:30:00 +0000\n\nx\n";
    const std::string undated = "From: bob@example.org\n\nx\n";
    const OleDate sent = ParseMailDate("Tue, 14 Mar 2023 09:30:00 +0000");
    const OleDate before(sent.Days() - 1), after(sent.Days() + 1);
    const OleDate nan(std::nan(""));

    const struct
    {
        const char* id;
        std::string message;
        bool apply, dateFilter;
        OleDate from, to;
        std::vector<std::string> senders;
        bool skip;
    } cases[] = {
        {"filter off", dated, false, true, after, after, {"bob"}, false},
        {"on, nothing set", dated, true, false, {}, {}, {}, false},
        {"sent exactly at the start", dated, true, true, sent, after, {}, false},
        {"sent exactly at the end", dated, true, true, before, sent, {}, false},
        {"outside the range", dated, true, true, after, after, {}, true},
        {"range not a number", dated, true, true, nan, after, {}, true},
        {"undated outside the range", undated, true, true, before, after, {}, true},
        {"undated, range holding the zero date", undated, true, true, OleDate(-1), OleDate(1), {}, false},
        {"sender in capitals", dated, true, false, {}, {}, {"BOB@EXAMPLE"}, true},
        {"display name matches", dated, true, false, {}, {}, {"builder"}, true},
        {"other sender", dated, true, false, {}, {}, {"alice"}, false},
        {"empty entry is ignored", dated, true, false, {}, {}, {"", "  "}, false},
        {"empty entry before a match", dated, true, false, {}, {}, {"", "bob"}, true},
        {"no message in the bytes is kept", "", true, true, after, after, {"bob"}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        SaveFilter filter;
        filter.m_bApplyFilter = c.apply;
        filter.m_bDateFilter = c.dateFilter;
        filter.m_dtFilterFrom = c.from;
        filter.m_dtFilterTo = c.to;
        filter.m_arrExcludedSenders = c.senders;
        EXPECT_EQ(CMailboxEngine::ApplySaveFilter(filter, c.message), c.skip);
    }
}
