// The background writer: writes land in queue order (a later one over an earlier one wins, as written at
// once), and a failed write is kept, stops the writes after it and reaches the producer's next call; a
// flush made beside the writes that fails is kept for the owner's final check.
#include "platform/BackgroundFileWriter.h"

#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace velquin::test
{
namespace
{

std::unique_ptr<uint8_t[]> Buffer(const std::string& text, size_t capacity)
{
    auto buffer = std::make_unique<uint8_t[]>(capacity);
    std::memcpy(buffer.get(), text.data(), text.size());
    return buffer;
}

TEST(BackgroundFileWriter, WritesInQueueOrderAndHandsBuffersBack)
{
    TempDir dir;
    const auto path = dir / "out.bin";
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    constexpr size_t kCapacity = BackgroundFileWriter::kSpareBytes;
    {
        BackgroundFileWriter writer(fd);
        // Many whole buffers, each overwritten in part by a small write queued after it.
        for (int i = 0; i < 50; ++i)
        {
            const std::string text(8, char('a' + i % 26));
            auto buffer = writer.TakeSpare(kCapacity);
            if (!buffer)
                buffer = Buffer(text, kCapacity);
            std::memcpy(buffer.get(), text.data(), text.size());
            EXPECT_EQ(writer.Write(uint64_t(i) * 8, std::move(buffer), text.size(), kCapacity).error, 0);
            const uint8_t mark = 'Z';
            EXPECT_EQ(writer.Write(uint64_t(i) * 8 + 7, &mark, 1).error, 0);
        }
        EXPECT_EQ(writer.Drain().error, 0);
        EXPECT_TRUE(writer.TakeSpare(kCapacity)) << "a written buffer comes back for reuse";
    }
    ::close(fd);
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += std::string(7, char('a' + i % 26)) + "Z";
    EXPECT_EQ(ReadFileText(path), expected);
}

TEST(BackgroundFileWriter, AFailedWriteReachesTheProducerAndStopsTheRest)
{
    TempDir dir;
    const auto path = dir / "out.bin";
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        const ScopedFileSizeLimit limit(4096);
        BackgroundFileWriter writer(fd);
        const std::string block(4096, 'x');
        EXPECT_EQ(writer.Write(0, Buffer(block, block.size()), block.size(), block.size()).error, 0);
        EXPECT_EQ(writer.Write(8192, Buffer(block, block.size()), block.size(), block.size()).error, 0);
        const BackgroundFileWriter::Failure failure = writer.Drain();
        EXPECT_EQ(failure.error, EFBIG);
        EXPECT_EQ(failure.offset, 8192u);
        // Every later call says so, and nothing more is written.
        EXPECT_EQ(writer.Write(0, Buffer("y", 1), 1, 1).error, EFBIG);
        EXPECT_EQ(writer.Drain().error, EFBIG);
    }
    ::close(fd);
    EXPECT_EQ(ReadFileText(path), std::string(4096, 'x'));
}

// A flush failure is reported once by the system, and the fsync after it may succeed: the failure must
// still reach the file's owner. A pipe cannot be flushed (EINVAL), which stands in for a failing disk.
TEST(WriteBackStarter, AFailedFlushIsKeptForTheOwner)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        WriteBackStarter starter(fds[1]);
        for (unsigned i = 0; i + 1 < WriteBackStarter::kStepsPerFlush; ++i)
            starter.Wrote(WriteBackStarter::kStep);
        EXPECT_EQ(starter.Finish(), 0) << "no flush is made before its step";
        starter.Wrote(WriteBackStarter::kStep);
        EXPECT_EQ(starter.Finish(), EINVAL);
        EXPECT_EQ(starter.Finish(), EINVAL) << "asked again";
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
} // namespace velquin::test
