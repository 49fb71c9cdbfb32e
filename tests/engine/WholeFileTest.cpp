// The whole-file read of message, book and calendar files: its cap and the reason it gives on failure.
#include "engine/WholeFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace velquin::test
{

// A file is read whole up to the cap; past it, missing, or no regular file (a pipe planted among the
// message files, which must not be waited on) it is refused with the system's reason and nothing read.
TEST(WholeFile, ReadsUpToTheCapAndSaysWhyNot)
{
    TempDir dir;
    const auto file = dir.Path() / "message.eml";
    std::ofstream(file, std::ios::binary) << "Subject: s\n\nbody\n";
    const auto fifo = dir.Path() / "planted";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        const char* id;
        std::filesystem::path path;
        size_t cap;
        const char* reason; // empty: read
        size_t bytes;
    };
    const Case cases[] = {
        {"read", file, kMaxWholeFileBytes, "", 17},
        {"exactly the cap", file, 17, "", 17},
        {"past the cap", file, 16, "File too large", 0},
        {"missing", dir.Path() / "gone.eml", kMaxWholeFileBytes, "No such file or directory", 0},
        {"a pipe", fifo, kMaxWholeFileBytes, "not a regular file", 0},
        {"a folder", dir.Path(), kMaxWholeFileBytes, "not a regular file", 0},
    };
    for (const Case& c : cases)
    {
        std::string out = "stale";
        const WholeFileRead read = ReadWholeFile(c.path, out, true, c.cap);
        EXPECT_EQ(bool(read), !*c.reason) << c.id;
        EXPECT_EQ(read.Reason(), c.reason) << c.id;
        EXPECT_EQ(out.size(), c.bytes) << c.id;
    }
}

} // namespace velquin::test
