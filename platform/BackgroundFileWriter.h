// Writes buffers into a file at their offsets on a thread of its own, in the order they were queued, so
// that the thread producing a file's bytes never waits on the system's copy of them into its page cache
// (nor on starting the disk's copy of them: see WriteBackStarter).
//
// The file's content is the one writing every buffer at once would give: writes happen in queue order,
// so a later write over an earlier one's bytes wins as it would. A failed write is kept (the first only)
// and given to the producer at its next call; the writes queued after it are not done.
#pragma once

#include "platform/FileWrite.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velquin
{

class BackgroundFileWriter
{
public:
    struct Failure
    {
        int error = 0; // errno of the failed write; 0: none
        uint64_t offset = 0;
    };

    // fd stays the caller's: it is never closed here, and must stay open until Drain or destruction.
    explicit BackgroundFileWriter(int fd);
    // Finishes the queued writes and joins the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Queues the first size bytes of data (a buffer of capacity bytes) for offset, taking the buffer;
    // waits while kMaxQueued buffers wait already (the producer is then the faster one, and memory stays
    // bounded). Returns the failure of an earlier write, if one failed (nothing is queued then).
    Failure Write(uint64_t offset, std::unique_ptr<uint8_t[]> data, size_t size, size_t capacity);
    // The same for bytes the caller keeps: they are copied.
    Failure Write(uint64_t offset, const uint8_t* data, size_t size);
    // Waits until every queued write is done; returns the first failure.
    Failure Drain();
    // A buffer a finished write gave back, of the capacity given, for the producer's next one (a buffer of
    // a file's size is costly to fault in afresh every time); null when none is free.
    std::unique_ptr<uint8_t[]> TakeSpare(size_t capacity);
    // Forgets the queued writes not started yet (the file is being given up).
    void Cancel();
    // After Drain: waits for the flushes started beside the writes (WriteBackStarter); 0, or the errno
    // of the first that failed, which the file's own fsync may no longer report.
    int FinishWriteBack() { return m_writeBack.Finish(); }

    // A few more than two: the PST writer queues a small write (an allocation map) beside every quarter
    // MiB, and with two places the producer waited for the writing thread about every other buffer.
    static constexpr size_t kMaxQueued = 8;
    static constexpr size_t kSpareBytes = size_t(64) << 10;

private:
    struct Job
    {
        uint64_t offset;
        std::unique_ptr<uint8_t[]> data;
        size_t size;
        size_t capacity;
    };

    void Run();

    const int m_fd;
    WriteBackStarter m_writeBack; // the writing thread's own
    std::mutex m_mutex;
    std::condition_variable m_queued;  // a job was queued, or the writer closes
    std::condition_variable m_written; // a job was done
    std::deque<Job> m_jobs;
    bool m_bBusy = false; // the thread is writing a job taken off m_jobs
    bool m_bClosing = false;
    Failure m_failure;
    std::vector<std::pair<size_t, std::unique_ptr<uint8_t[]>>> m_spares; // capacity, buffer
    std::thread m_thread;
};

} // namespace velquin
