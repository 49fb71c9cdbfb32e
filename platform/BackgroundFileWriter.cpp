// The writing thread of BackgroundFileWriter.
#include "platform/BackgroundFileWriter.h"

#include <cstring>
#include <string_view>

namespace velquin
{

// m_thread is the last member, so Run starts only after the mutex, queue and flags it uses have
// been constructed.
BackgroundFileWriter::BackgroundFileWriter(int fd) : m_fd(fd), m_writeBack(fd), m_thread([this] { Run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter()
{
    {
        std::unique_lock lock(m_mutex);
        // Waits until the queue is empty and no write is in flight, and only then sets m_bClosing,
        // so every queued write is done before the thread is woken and joined.
        m_written.wait(lock, [&] { return m_jobs.empty() && !m_bBusy; });
        m_bClosing = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

BackgroundFileWriter::Failure BackgroundFileWriter::Write(uint64_t offset, std::unique_ptr<uint8_t[]> data,
                                                          size_t size, size_t capacity)
{
    std::unique_lock lock(m_mutex);
    // Blocks while kMaxQueued jobs wait. A recorded failure also ends the wait, so the producer is
    // not stuck behind a writer that has stopped.
    m_written.wait(lock, [&] { return m_failure.error != 0 || m_jobs.size() < kMaxQueued; });
    if (m_failure.error != 0)
        return m_failure;
    m_jobs.push_back({offset, std::move(data), size, capacity});
    lock.unlock();
    m_queued.notify_one();
    return {};
}

BackgroundFileWriter::Failure BackgroundFileWriter::Write(uint64_t offset, const uint8_t* data, size_t size)
{
    // The bytes are left uninitialised because memcpy fills all of them. With size 0 the copy is
    // skipped, so data is never read.
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (size != 0)
        std::memcpy(copy.get(), data, size);
    return Write(offset, std::move(copy), size, size);
}

BackgroundFileWriter::Failure BackgroundFileWriter::Drain()
{
    std::unique_lock lock(m_mutex);
    // Returns only when nothing is queued or in flight. m_failure is then the first failure, or
    // error 0.
    m_written.wait(lock, [&] { return m_jobs.empty() && !m_bBusy; });
    return m_failure;
}

std::unique_ptr<uint8_t[]> BackgroundFileWriter::TakeSpare(size_t capacity)
{
    std::lock_guard lock(m_mutex);
    // Only a spare of exactly the asked capacity is handed out, the first one found.
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it)
        if (it->first == capacity)
        {
            std::unique_ptr<uint8_t[]> spare = std::move(it->second);
            m_spares.erase(it);
            return spare;
        }
    return nullptr;
}

void BackgroundFileWriter::Cancel()
{
    std::lock_guard lock(m_mutex);
    // A job already taken off m_jobs by Run is still written.
    m_jobs.clear();
}

void BackgroundFileWriter::Run()
{
    while (true)
    {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [&] { return m_bClosing || !m_jobs.empty(); });
            // Returns only on closing with an empty queue. Jobs left at closing are still written
            // first.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // m_bBusy is set under the same lock as the pop, so Drain and the destructor never see
            // an empty queue while a write is in flight.
            m_bBusy = true;
        }
        // The write happens outside the lock, so the producer can queue more jobs meanwhile.
        const int error =
            WriteAllToFdAt(m_fd, {reinterpret_cast<const char*>(job.data.get()), job.size}, job.offset);
        if (error == 0)
            m_writeBack.Wrote(job.size);
        {
            std::lock_guard lock(m_mutex);
            m_bBusy = false;
            if (error != 0 && m_failure.error == 0)
            {
                // Only the first failure is kept; later ones cannot occur because the queue is
                // emptied here.
                m_failure = {error, job.offset};
                m_jobs.clear(); // nothing is written after a failed write
            }
            // Only whole buffers are worth keeping: a small write's copy is cheap to make again.
            if (job.capacity >= kSpareBytes && m_spares.size() < kMaxQueued)
                m_spares.emplace_back(job.capacity, std::move(job.data));
        }
        // notify_all, because a producer blocked in Write and a Drain or the destructor may all be
        // waiting on m_written.
        m_written.notify_all();
    }
}

} // namespace velquin
