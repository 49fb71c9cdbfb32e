// Writing whole buffers to descriptors, with the fault hook of the tests.
#include "platform/FileWrite.h"

#include "platform/MemoryTuning.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velquin
{
namespace
{

constexpr int64_t kNoFault = -1;
std::atomic<int64_t> g_faultBudget{kNoFault};
std::atomic<int> g_faultError{0};
std::atomic<uint64_t> g_bytesWritten{0};

// How many of the wanted bytes the next write may take: all of them, unless an armed fault's budget
// is smaller. 0 means the fault strikes now.
size_t TakeFromBudget(size_t wanted)
{
    int64_t budget = g_faultBudget.load(std::memory_order_relaxed);
    while (budget != kNoFault)
    {
        const int64_t take = std::min<int64_t>(budget, static_cast<int64_t>(wanted));
        if (g_faultBudget.compare_exchange_weak(budget, budget - take, std::memory_order_relaxed))
            return static_cast<size_t>(take);
    }
    return wanted;
}

// One write loop for both forms: offset < 0 writes at the descriptor's position.
int WriteLoop(int fd, std::string_view bytes, int64_t offset)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const size_t allowed = TakeFromBudget(left);
        if (allowed == 0)
            return g_faultError.load(std::memory_order_relaxed);
        const ssize_t n = offset < 0 ? ::write(fd, p, allowed) : ::pwrite(fd, p, allowed, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        g_bytesWritten.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        p += n;
        left -= static_cast<size_t>(n);
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

} // namespace

void WriteFault::Arm(uint64_t budget, int error)
{
    g_faultError.store(error, std::memory_order_relaxed);
    g_faultBudget.store(static_cast<int64_t>(std::min<uint64_t>(budget, INT64_MAX)),
                        std::memory_order_relaxed);
}

void WriteFault::Disarm()
{
    g_faultBudget.store(kNoFault, std::memory_order_relaxed);
}

uint64_t WriteFault::BytesWritten()
{
    return g_bytesWritten.load(std::memory_order_relaxed);
}

bool IsOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

int OpenForWriting(const std::filesystem::path& file, bool exclusive, int mode)
{
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    if (exclusive)
        flags |= O_EXCL;
    return ::open(file.c_str(), flags, mode);
}

int WriteAllToFd(int fd, std::string_view bytes)
{
    return WriteLoop(fd, bytes, -1);
}

namespace
{

// Pieces gathered before a write; a piece at least this large is written as it stands.
constexpr size_t kGatherBytes = size_t(256) << 10;

class FdSink final : public ByteSink
{
public:
    FdSink(int fd, std::string& buffer) : m_fd(fd), m_buffer(buffer) { m_buffer.clear(); }

    void Write(std::string_view bytes) override
    {
        if (m_error != 0)
            return;
        if (m_buffer.size() + bytes.size() <= kGatherBytes)
        {
            m_buffer.append(bytes);
            return;
        }
        Flush();
        if (bytes.size() >= kGatherBytes)
        {
            if (m_error == 0)
                m_error = WriteAllToFd(m_fd, bytes);
        }
        else
            m_buffer.append(bytes);
    }

    int Finish()
    {
        Flush();
        return m_error;
    }

private:
    void Flush()
    {
        if (m_error == 0 && !m_buffer.empty())
            m_error = WriteAllToFd(m_fd, m_buffer);
        m_buffer.clear();
    }

    int m_fd;
    std::string& m_buffer;
    int m_error = 0;
};

} // namespace

int WriteProducedToFd(int fd, const ByteProducer& produce)
{
    // One gathering buffer per thread, kept for every file it writes: a save writes many small files.
    thread_local std::string buffer;
    buffer.reserve(kGatherBytes);
    FdSink sink(fd, buffer);
    produce(sink);
    return sink.Finish();
}

int WriteAllToFdAt(int fd, std::string_view bytes, uint64_t offset)
{
    return WriteLoop(fd, bytes, static_cast<int64_t>(offset));
}

WriteBackStarter::~WriteBackStarter()
{
    Finish();
}

void WriteBackStarter::Wrote(size_t bytes)
{
    m_sinceStart += bytes;
    if (m_sinceStart < kStep)
        return;
    m_sinceStart = 0;
#ifdef SYNC_FILE_RANGE_WRITE
    // Pages already on their way are passed over; a failure shows at the flush or the final fsync.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    // One flush at a time: while one runs, the next step's bytes wait for the one after it.
    if (++m_nSteps % kStepsPerFlush != 0 || m_bFlushing.load(std::memory_order_acquire))
        return;
    if (m_flusher.joinable())
        m_flusher.join();
    m_bFlushing.store(true, std::memory_order_relaxed);
    try
    {
        m_flusher = std::thread(
            [this]
            {
                if (::fdatasync(m_fd) != 0)
                {
                    int none = 0;
                    m_error.compare_exchange_strong(none, errno);
                }
                m_bFlushing.store(false, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had (a process limit): the file's final fsync flushes all of it, as without
        // this. Thrown on, it would end the writing thread that calls here, and the program with it.
        m_bFlushing.store(false, std::memory_order_relaxed);
    }
}

int WriteBackStarter::Finish()
{
    if (m_flusher.joinable())
        m_flusher.join();
    return m_error.load();
}

bool WriteWholeFile(const std::filesystem::path& file, const void* data, size_t size)
{
    const int fd = OpenForWriting(file, false);
    if (fd < 0)
        return false;
    if (WriteAllToFd(fd, std::string_view(static_cast<const char*>(data), size)) != 0)
    {
        ::close(fd);
        ::unlink(file.c_str());
        return false;
    }
    if (::close(fd) != 0)
    {
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

int ReadSmallFile(const std::filesystem::path& file, size_t maxBytes, std::string& bytes, bool followLink)
{
    bytes.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return errno;
    struct stat st
    {
    };
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        error = EFBIG;
    else
    {
        bytes.reserve(static_cast<size_t>(st.st_size));
        AdviseLargeBuffer(bytes.data(), bytes.capacity());
    }
    char buffer[65536];
    while (error == 0)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else if (bytes.size() + static_cast<size_t>(n) > maxBytes)
            error = EFBIG; // grew while being read
        else
            bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (error != 0)
        bytes.clear();
    return error;
}

} // namespace velquin
