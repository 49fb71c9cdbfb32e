// The writer threads of the file save, their bounded queue, the naming turn and the in-order results.
#include "output/ParallelItemWriter.h"

#include <algorithm>
#include <exception>

namespace velquin
{

bool ItemNamingTurn::Take()
{
    if (m_bTaken)
        return m_bGranted;
    m_bTaken = true;
    if (!m_pWriter)
        return m_bGranted;
    ParallelItemWriter& w = *m_pWriter;
    std::unique_lock lock(w.m_mutex);
    w.m_turnChanged.wait(lock, [&] { return w.m_nNextTurn == m_nSequence; });
    if (m_bStartedAfterStop || w.m_bStopLatched)
    {
        // Every later job is abandoned too, so no name is chosen after a stop was seen in order.
        w.m_bStopLatched = true;
        m_bGranted = false;
    }
    return m_bGranted;
}

void ItemNamingTurn::Pass()
{
    if (!m_bTaken)
        Take();
    if (m_bPassed)
        return;
    m_bPassed = true;
    if (!m_pWriter)
        return;
    ParallelItemWriter& w = *m_pWriter;
    {
        std::lock_guard lock(w.m_mutex);
        // A stop that came while this job was on its way ends the save after it (invariant 3).
        if (w.m_pStop && w.m_pStop->load())
            w.m_bStopLatched = true;
        ++w.m_nNextTurn;
    }
    w.m_turnChanged.notify_all();
}

unsigned ParallelItemWriter::DefaultThreadCount()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

ParallelItemWriter::ParallelItemWriter(unsigned threads, Work work, const std::atomic<bool>* pStop)
    : m_work(std::move(work)), m_pStop(pStop)
{
    threads = std::max(threads, 1u);
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Run(); });
}

ParallelItemWriter::~ParallelItemWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bClosing = true;
        m_queue.clear();
        m_nQueuedBytes = 0;
    }
    m_queueChanged.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void ParallelItemWriter::Submit(ItemWriteJob job)
{
    std::unique_lock lock(m_mutex);
    const size_t bytes = job.message.size();
    m_queueChanged.wait(lock,
                        [&]
                        {
                            return m_queue.empty() || (m_queue.size() < kMaxQueuedJobs &&
                                                       m_nQueuedBytes + bytes <= kMaxQueuedBytes);
                        });
    m_queue.push_back(std::move(job));
    m_nQueuedBytes += bytes;
    ++m_nSubmitted;
    lock.unlock();
    m_queueChanged.notify_all();
}

std::vector<ItemWriteResult> ParallelItemWriter::TakeReadyLocked()
{
    std::vector<ItemWriteResult> ready;
    for (auto it = m_finished.find(m_nNextDelivered); it != m_finished.end();
         it = m_finished.find(m_nNextDelivered))
    {
        ready.push_back(std::move(it->second));
        m_finished.erase(it);
        ++m_nNextDelivered;
    }
    return ready;
}

std::vector<ItemWriteResult> ParallelItemWriter::TakeReady()
{
    std::lock_guard lock(m_mutex);
    return TakeReadyLocked();
}

std::vector<ItemWriteResult> ParallelItemWriter::Finish()
{
    std::vector<ItemWriteResult> all;
    std::unique_lock lock(m_mutex);
    while (m_nNextDelivered < m_nSubmitted)
    {
        m_resultAdded.wait(lock, [&] { return m_finished.count(m_nNextDelivered) != 0; });
        for (ItemWriteResult& r : TakeReadyLocked())
            all.push_back(std::move(r));
    }
    return all;
}

void ParallelItemWriter::Run()
{
    while (true)
    {
        ItemWriteJob job;
        ItemNamingTurn turn;
        {
            std::unique_lock lock(m_mutex);
            m_queueChanged.wait(lock, [&] { return m_bClosing || !m_queue.empty(); });
            if (m_bClosing)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_nQueuedBytes -= job.message.size();
            turn.m_pWriter = this;
            turn.m_nSequence = m_nNextToStart++;
            turn.m_bStartedAfterStop = m_pStop && m_pStop->load();
        }
        m_queueChanged.notify_all();
        ItemWriteResult result = RunJob(job, turn);
        // Invariant 1: the turn is passed whatever the job did, and a job that never took it is
        // abandoned when its turn says so (a failure after a stop is not counted, as in a one-thread save).
        if (!turn.Take())
            result = ItemWriteResult{ItemWriteResult::Status::Abandoned, std::move(job.extent), {}, {}, {}};
        turn.Pass();
        {
            std::lock_guard lock(m_mutex);
            m_finished.emplace(turn.m_nSequence, std::move(result));
        }
        m_resultAdded.notify_all();
    }
}

ItemWriteResult ParallelItemWriter::RunJob(ItemWriteJob& job, ItemNamingTurn& turn)
{
    if (turn.m_bStartedAfterStop)
        return {}; // abandoned; its turn is still taken and passed in order by Run
    try
    {
        return m_work(job, turn);
    }
    catch (const std::exception& e)
    {
        return {
            ItemWriteResult::Status::Failed, job.extent, {}, {}, std::string("write failed: ") + e.what()};
    }
    catch (...)
    {
        return {ItemWriteResult::Status::Failed, job.extent, {}, {}, "write failed: unknown error"};
    }
}

} // namespace velquin
