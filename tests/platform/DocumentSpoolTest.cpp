// The spool a document waits in: whatever its size, it gives back exactly the bytes it took, in order,
// moving into a temporary file only past its memory limit.
#include "platform/DocumentSpool.h"

#include <gtest/gtest.h>
#include <random>

using namespace velquin;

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
    }
}
