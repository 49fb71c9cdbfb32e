// Hand-made hostile PSTs (fuzz/corpus/pst, written by fuzz/craft_pst_fixtures.py): structures that name
// one another so that a reader without limits walks a small file for ever or reads gigabytes from it.
// Each is refused at once, as damaged, with the structure named.
#include "pst/PstLtpReader.h"
#include "pst/PstProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace velquin;

namespace
{
const std::filesystem::path kFixtures = std::filesystem::path(VELQUIN_SOURCE_DIR) / "fuzz/corpus/pst";
} // namespace

TEST(PstHostileFiles, StructuresNamedOverAndOverAreRefusedAtOnce)
{
    struct Case
    {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"shared-btree-pages.pst", "is reached twice"},
        {"data-tree-fanout.pst", "is larger than the file"},
        {"shared-bth-records.pst", "names one allocation twice"},
        {"shared-subnode-blocks.pst", "names one subnode tree twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto start = std::chrono::steady_clock::now();
        const PstProbe probe = ProbePstFile(kFixtures / c.file, "");
        EXPECT_EQ(probe.result, PstProbeResult::Invalid);
        EXPECT_NE(probe.reason.find(c.reason), std::string::npos) << probe.reason;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A table whose every row names one large value: reading it stops once its values outgrow the file.
TEST(PstHostileFiles, TableValuesAddingUpPastTheFileAreRefused)
{
    CPstFileReader file(kFixtures / "table-values-fanout.pst");
    const auto node = file.FindNode(pst::kNidMessageStore);
    ASSERT_TRUE(node);
    try
    {
        ReadTableContext(file, node->bidData, node->bidSub);
        ADD_FAILURE() << "read";
    }
    catch (const PstReadError& e)
    {
        EXPECT_EQ(e.GetKind(), PstReadError::Kind::Damaged);
        EXPECT_NE(std::string(e.what()).find("add up to more than the file"), std::string::npos) << e.what();
    }
}
