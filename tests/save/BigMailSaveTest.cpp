// A mail larger than the workers' whole budget goes alone, and the writer puts it straight into the store
// instead of a worker encoding it first (its encoded blocks held beside its import would take about twice
// its size once more): the store is still byte for byte the one a one-thread save writes.
#include "SaveTestFrame.h"
#include "output/SavePipeline.h"
#include "support/MailFixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

TEST(BigMailSave, LargeMailPastTheBudgetIsStoredAsOnOneThread)
{
    const ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    constexpr unsigned kWorkers = 4;
    std::string body;
    const std::string line = "A line of the long report, written out again and again.\n";
    while (body.size() <= kWorkers * SavePipeline::kBudgetBytesPerWorker + (1 << 20))
        body += line;
    const std::string mailbox =
        FixtureMessage("ann@example.org", "Before", "Mon, 4 Mar 2024 10:00:00 +0000", "Short.") +
        FixtureMessage("bob@example.org", "Big", "Mon, 4 Mar 2024 11:00:00 +0000", body) +
        FixtureMessage("cy@example.org", "After", "Mon, 4 Mar 2024 12:00:00 +0000", "Short too.");
    std::string stores[2];
    for (const unsigned threads : {1u, kWorkers})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const ScopedEnv workers("VELQUIN_SAVE_THREADS", std::to_string(threads).c_str());
        TempDir dir;
        WriteFixtureFile(dir / "in" / "Mail" / "Local Folders" / "Inbox", mailbox);
        fs::create_directories(dir / "out");
        ConversionState state;
        RecordingFrame frame;
        ScanAndSaveIntoNewPst(state, frame, kClientThunderbird, dir / "in", dir / "out");
        EXPECT_EQ(state.m_outcome.m_saveOutcome.Written(), 3);
        EXPECT_FALSE(state.m_outcome.m_saveOutcome.bEndedOnError) << state.m_outcome.m_saveOutcome.strError;
        stores[threads == 1 ? 0 : 1] = ReadFileText(dir / "out" / "Outlook.pst");
    }
    ASSERT_GT(stores[0].size(), body.size());
    EXPECT_TRUE(stores[0] == stores[1]) << "one thread wrote " << stores[0].size() << " bytes, " << kWorkers
                                        << " workers " << stores[1].size();
}

} // namespace
} // namespace velquin::test::save
