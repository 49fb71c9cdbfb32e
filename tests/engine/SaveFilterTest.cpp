// The save filter: date range and excluded senders decide whether a message is left out of a save.
#include "MimeTestFrame.h"
#include "engine/CMailboxEngine.h"
#include "format/CdoMessage.h"
#include "state/ConversionState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sys/stat.h>

using namespace velquin;
using velquin::test::mime::RecordingFrame;

TEST(ApplySaveFilter, DateRangeAndSenders)
{
    test::TempDir dir;
    const std::filesystem::path eml = dir / "Temp.eml";
    std::ofstream(eml) << "From: Bob Builder <BOB@Example.org>\nDate: Tue, 14 Mar 2023 09:30:00 +0000\n\nx\n";
    const std::filesystem::path undated = dir / "undated.eml";
    std::ofstream(undated) << "From: bob@example.org\n\nx\n";
    const OleDate sent = ParseMailDate("Tue, 14 Mar 2023 09:30:00 +0000");
    const OleDate before(sent.Days() - 1), after(sent.Days() + 1);
    const OleDate nan(std::nan(""));

    const struct
    {
        const char* id;
        std::filesystem::path file;
        int apply, dateFilter;
        OleDate from, to;
        std::vector<std::string> senders;
        int skip;
    } cases[] = {
        {"filter off", eml, 0, 1, after, after, {"bob"}, 0},
        {"on, nothing set", eml, 1, 0, {}, {}, {}, 0},
        {"sent exactly at the start", eml, 1, 1, sent, after, {}, 0},
        {"sent exactly at the end", eml, 1, 1, before, sent, {}, 0},
        {"outside the range", eml, 1, 1, after, after, {}, 1},
        {"range not a number", eml, 1, 1, nan, after, {}, 1},
        {"undated outside the range", undated, 1, 1, before, after, {}, 1},
        {"undated, range holding the zero date", undated, 1, 1, OleDate(-1), OleDate(1), {}, 0},
        {"sender in capitals", eml, 1, 0, {}, {}, {"BOB@EXAMPLE"}, 1},
        {"display name matches", eml, 1, 0, {}, {}, {"builder"}, 1},
        {"other sender", eml, 1, 0, {}, {}, {"alice"}, 0},
        {"empty entry is ignored", eml, 1, 0, {}, {}, {"", "  "}, 0},
        {"empty entry before a match", eml, 1, 0, {}, {}, {"", "bob"}, 1},
        {"unreadable file is saved", dir / "missing.eml", 1, 1, after, after, {"bob"}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ConversionState state;
        RecordingFrame frame;
        CMailboxEngine engine(state, frame);
        state.m_filter.m_bSkipItem = 1;
        state.m_filter.m_bApplyFilter = c.apply;
        state.m_filter.m_bDateFilter = c.dateFilter;
        state.m_filter.m_dtFilterFrom = c.from;
        state.m_filter.m_dtFilterTo = c.to;
        state.m_filter.m_arrExcludedSenders = c.senders;
        engine.ApplySaveFilter(c.file);
        EXPECT_EQ(state.m_filter.m_bSkipItem, c.skip);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.eml")); // never created
}

// The message file is only read: a read-only file is filtered like any other and left unchanged.
TEST(ApplySaveFilter, OpensTheFileReadOnly)
{
    test::TempDir dir;
    const std::filesystem::path eml = dir / "Temp.eml";
    std::ofstream(eml) << "From: spam@example.org\n\nx\n";
    ::chmod(eml.c_str(), 0444);
    ConversionState state;
    RecordingFrame frame;
    CMailboxEngine engine(state, frame);
    state.m_filter.m_bApplyFilter = 1;
    state.m_filter.m_arrExcludedSenders = {"spam"};
    engine.ApplySaveFilter(eml);
    EXPECT_EQ(state.m_filter.m_bSkipItem, 1);
}
