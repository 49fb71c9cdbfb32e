// The spool a document waits in: whatever its size, it gives back exactly the bytes it took, in order,
// moving into a temporary file of the run's private folder only past its memory limit, and leaving
// nothing there.
#include "platform/DocumentSpool.h"

#include "platform/TempFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <random>

using namespace velquin;
namespace fs = std::filesystem;

TEST(DocumentSpool, GivesBackEveryByteInOrderOnEitherSideOfItsLimit)
{
    struct Case
    {
        const char* id;
        size_t total;
        size_t piece;
        bool inFile;
    };
    const Case cases[] = {
        {"empty", 0, 1, false},
        {"up to the limit", 1000, 100, false},
        {"one byte past it", 1001, 1001, true},
        {"many pieces past it", 50'000, 37, true},
        {"more than one read-back chunk", (size_t(1) << 20) * 2 + 5, 65'536, true},
    };
    test::TempDir base;
    TempFolders::Instance().SetBase(base.Path());
    std::mt19937 rng(7);
    for (const Case& c : cases)
    {
        std::string bytes(c.total, '\0');
        for (char& b : bytes)
            b = char(rng());
        DocumentSpool spool(1000);
        for (size_t at = 0; at < bytes.size(); at += c.piece)
            spool.Append(bytes.data() + at, std::min(c.piece, bytes.size() - at));
        EXPECT_EQ(spool.IsInFile(), c.inFile) << c.id;
        std::string back;
        StringSink sink(back);
        spool.WriteTo(sink);
        EXPECT_EQ(back, bytes) << c.id;
        // Reading back does not end the document: it goes on where it was.
        spool.Append("tail", 4);
        back.clear();
        spool.WriteTo(sink);
        EXPECT_EQ(back, bytes + "tail") << c.id;
        spool.Clear();
        EXPECT_FALSE(spool.IsInFile()) << c.id;
        for (const auto& entry : fs::recursive_directory_iterator(base.Path()))
            if (entry.path().filename() != kRunLockName && !entry.is_directory())
                ADD_FAILURE() << c.id << ": left behind " << entry.path();
    }
    TempFolders::Instance().SetBase({});
}
