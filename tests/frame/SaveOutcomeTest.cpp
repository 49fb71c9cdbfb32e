// The save's record of what became of each item, and the state after a job that ended on an exception.
#include "records/SaveOutcome.h"
#include "frame/ConversionLog.h"
#include "frame/JobFailure.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>

using namespace velquin;

// Each fate counts where it should, lines carry the items they stand for, and only a save without a
// failure, an unsupported item or an early end is complete; repairs and the filter leave it complete.
TEST(SaveOutcome, FatesCountAndDecideCompleteness)
{
    struct Case
    {
        const char* id;
        void (*record)(SaveOutcome&);
        int64_t written, failed, unsupported;
        bool complete;
    };
    const Case cases[] = {
        {"saved", [](SaveOutcome& o) { o.ItemSaved(); }, 1, 0, 0, true},
        {"saved, no repairs", [](SaveOutcome& o) { o.ItemSaved("mail", {}); }, 1, 0, 0, true},
        {"repaired",
         [](SaveOutcome& o) {
             o.ItemSaved("mail", {{RepairCode::PartLimit, "x"}, {RepairCode::BadDate, "y"}});
         },
         1, 0, 0, true},
        {"filtered", [](SaveOutcome& o) { o.ItemFiltered(); }, 0, 0, 0, true},
        {"failed", [](SaveOutcome& o) { o.ItemFailed("contact", "Ann", "Contacts", "disk full"); }, 0, 1, 0,
         false},
        {"folder failed", [](SaveOutcome& o) { o.ItemsFailed("Inbox: 40 messages not saved", 40); }, 0, 40, 0,
         false},
        {"unsupported", [](SaveOutcome& o) { o.ItemsUnsupported("address book \"A\""); }, 0, 0, 1, false},
        {"ended", [](SaveOutcome& o) { o.EndOnError("the PST x could not be opened"); }, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SaveOutcome outcome;
        c.record(outcome);
        EXPECT_TRUE(outcome.IsConsistent()) << c.id;
        EXPECT_EQ(outcome.Written(), c.written) << c.id;
        EXPECT_EQ(outcome.nFailed, c.failed) << c.id;
        EXPECT_EQ(outcome.nUnsupported, c.unsupported) << c.id;
        EXPECT_EQ(outcome.Complete(), c.complete) << c.id;
    }

    SaveOutcome outcome;
    const std::vector<ItemRepair> repairs = {{RepairCode::PartLimit, "more than 10000 MIME parts"},
                                             {RepairCode::BadDate, "someday"}};
    outcome.ItemSaved("mail \"x\"", repairs);
    outcome.ItemFailed("contact", "Zoë", "Contacts", "disk full");
    outcome.ItemsUnsupported("calendar \"Home\" (/p/local.sqlite): it cannot be saved yet");
    EXPECT_EQ(
        outcome.Lines(ItemFate::Repaired),
        std::vector<std::string>{"mail \"x\": part-limit: more than 10000 MIME parts; bad-date: someday"});
    std::vector<std::string> log;
    for (const SaveOutcomeLine& line : outcome.arrLines)
        log.push_back(SaveOutcomeLogLine(line));
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "Saved with repairs: mail \"x\": part-limit: more than 10000 MIME parts; bad-date: someday",
                  "Not saved: contact \"Zoë\" in folder \"Contacts\": disk full",
                  "Not saved (not supported): calendar \"Home\" (/p/local.sqlite): it cannot be saved yet"}));
    // The repaired line keeps its repairs by code, for whoever needs more than the text.
    EXPECT_EQ(outcome.arrLines[0].arrRepairs, repairs);

    // The first reason that ended the save is the one kept.
    outcome.EndOnError("first");
    outcome.EndOnError("second");
    EXPECT_EQ(outcome.strError, "first");
}

// A store that could not be completed takes with it everything written since it was opened, repaired
// items included, and nothing written before.
TEST(SaveOutcome, LosingAStoreTurnsWhatItHeldIntoFailures)
{
    SaveOutcome outcome;
    outcome.ItemSaved();                                           // into an earlier, completed part
    outcome.ItemSaved("mail \"a\"", {{RepairCode::BadDate, "x"}}); // likewise
    const SaveOutcome::Mark mark = outcome.MarkNow();
    outcome.ItemSaved();
    outcome.ItemSaved();
    outcome.ItemSaved("mail \"b\"", {{RepairCode::CharsetFallback, "y"}});
    outcome.ItemFailed("mail", "c", "Inbox", "bad MIME");
    outcome.ItemFiltered();

    outcome.LoseSince(mark, "the PST /o/Outlook1.pst", "No space left on device");

    EXPECT_TRUE(outcome.IsConsistent());
    EXPECT_EQ(outcome.nSaved, 1);
    EXPECT_EQ(outcome.nRepaired, 1);
    EXPECT_EQ(outcome.nFailed, 4) << "two saved, one repaired, and the one that had failed already";
    EXPECT_EQ(outcome.nFiltered, 1);
    const std::vector<std::string> failed = outcome.Lines(ItemFate::Failed);
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0], "mail \"b\": charset-fallback: y (lost with the PST /o/Outlook1.pst)");
    EXPECT_EQ(failed[2],
              "2 items written into the PST /o/Outlook1.pst lost with it: No space left on device");
    EXPECT_EQ(outcome.Lines(ItemFate::Repaired), std::vector<std::string>{"mail \"a\": bad-date: x"});

    // Nothing written since the mark: nothing changes.
    const SaveOutcome before = outcome;
    outcome.LoseSince(outcome.MarkNow(), "the PST /o/Outlook2.pst", "gone");
    EXPECT_EQ(outcome.arrLines.size(), before.arrLines.size());
    EXPECT_EQ(outcome.nFailed, before.nFailed);
}

// A job that ended on an exception leaves no job running and no stop request, enables Save again after a
// scan or save, and a save is recorded as incomplete with its lines and the error in the log.
TEST(JobFailure, TheStateIsPutRightAndTheSaveIsNotCalledComplete)
{
    struct Case
    {
        const char* id;
        std::exception_ptr failure;
        int mode;
        const char* text;
        int hasItemsToSave;
    };
    const Case cases[] = {
        {"save out of memory", std::make_exception_ptr(std::bad_alloc()), kModeSave, "out of memory", 1},
        {"scan error", std::make_exception_ptr(std::runtime_error("bad block")), kModeScan, "bad block", 1},
        {"load, not a standard exception", std::make_exception_ptr(42), kModeLoadFolder, "an unknown error",
         0},
    };
    for (const Case& c : cases)
    {
        ConversionState state;
        state.m_job.m_nRunningMode = c.mode;
        state.m_job.m_bStopProcess = true;
        state.m_outcome.m_saveOutcome.ItemSaved();
        state.m_outcome.m_saveOutcome.ItemsFailed("/m/Inbox at offset 0 (10 bytes): bad MIME");
        EXPECT_EQ(SettleFailedJob(state, c.mode, c.failure), c.text) << c.id;
        EXPECT_EQ(state.m_job.m_nRunningMode, kModeNone) << c.id;
        EXPECT_FALSE(state.m_job.m_bStopProcess) << c.id;
        EXPECT_EQ(state.m_outcome.m_bHasItemsToSave, c.hasItemsToSave) << c.id;
        const std::vector<std::string> lines = LogReportLines(state);
        const bool save = c.mode == kModeSave;
        EXPECT_EQ(state.m_outcome.m_saveOutcome.bEndedOnError, save) << c.id;
        EXPECT_EQ(state.m_outcome.m_strSaveState, save ? "SaveIncomplete" : "") << c.id;
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "Not saved: /m/Inbox at offset 0 (10 bytes): bad MIME"),
            save ? 1 : 0)
            << c.id;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Save ended: ") + c.text), save ? 1 : 0)
            << c.id;
    }
    EXPECT_EQ(JobFailureText(nullptr), "");
}

// Every code has a name of its own, so no two kinds of repair read alike in a log; a card's repair from a
// file issue is worded with its offset, a mail's with its detail only.
TEST(ItemRepair, EveryCodeHasItsOwnNameAndWording)
{
    std::set<std::string> names;
    for (int code = 0; code <= int(RepairCode::MoreIssues); ++code)
    {
        const std::string name = RepairCodeName(RepairCode(code));
        EXPECT_NE(name, "Unknown") << code;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(RepairText({RepairCode::EmlxShort, "the file declares 9 message bytes but holds 3", 0}),
              "emlx-short: the file declares 9 message bytes but holds 3");
    EXPECT_EQ(RepairText({RepairCode::StrayQuote, "a quote read as text", 120}),
              "StrayQuote at byte 120: a quote read as text");
    EXPECT_EQ(RepairText({RepairCode::MoreIssues, "", 0}), "MoreIssues at byte 0");
}
