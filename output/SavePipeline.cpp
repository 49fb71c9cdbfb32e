// The worker threads of a save, the byte budget between them and the writer, and the in-order delivery.
#include "output/SavePipeline.h"

#include <algorithm>

namespace velquin
{

SavePipeline::SavePipeline(unsigned workers, const std::atomic<bool>* pStop, size_t budgetBytes)
    : m_pStop(pStop), m_nBudget(budgetBytes ? budgetBytes : kBudgetBytesPerWorker * std::max(workers, 1u))
{
    m_threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { Run(); });
}

SavePipeline::~SavePipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_bClosing = true;
        m_queue.clear();
    }
    m_workQueued.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void SavePipeline::Submit(size_t bytes, Work work, Deliver deliver)
{
    if (m_threads.empty())
    {
        // Invariant 4: the work and its delivery at once, on this thread.
        Item item{m_nSubmitted++, bytes, std::move(work), std::move(deliver), {}, StopRequested()};
        if (!item.bAbandoned && item.work)
        {
            try
            {
                item.work();
            }
            catch (...)
            {
                item.error = std::current_exception();
            }
        }
        m_nPeakBytes = std::max(m_nPeakBytes, bytes);
        ++m_nNextDelivered;
        DeliverOne(item);
        return;
    }
    std::unique_lock lock(m_mutex);
    while (m_nInFlightBytes != 0 && m_nInFlightBytes + bytes > m_nBudget)
    {
        // Invariant 2: only delivery gives bytes back, and this thread is the one that delivers.
        Item ready;
        if (TakeNextFinishedLocked(ready))
        {
            lock.unlock();
            DeliverOne(ready);
            lock.lock();
            continue;
        }
        m_workFinished.wait(lock);
    }
    m_nInFlightBytes += bytes;
    m_nPeakBytes = std::max(m_nPeakBytes, m_nInFlightBytes);
    m_queue.push_back({m_nSubmitted++, bytes, std::move(work), std::move(deliver), {}, false});
    lock.unlock();
    m_workQueued.notify_one();
    DeliverReady();
}

bool SavePipeline::TakeNextFinishedLocked(Item& item)
{
    const auto it = m_finished.find(m_nNextDelivered);
    if (it == m_finished.end())
        return false;
    item = std::move(it->second);
    m_finished.erase(it);
    ++m_nNextDelivered;
    return true;
}

void SavePipeline::DeliverReady()
{
    while (true)
    {
        Item ready;
        {
            std::lock_guard lock(m_mutex);
            if (!TakeNextFinishedLocked(ready))
                return;
        }
        DeliverOne(ready);
    }
}

void SavePipeline::Finish()
{
    std::unique_lock lock(m_mutex);
    while (m_nNextDelivered < m_nSubmitted)
    {
        Item ready;
        if (!TakeNextFinishedLocked(ready))
        {
            m_workFinished.wait(lock);
            continue;
        }
        lock.unlock();
        DeliverOne(ready);
        lock.lock();
    }
}

void SavePipeline::DeliverOne(Item& item)
{
    const size_t bytes = item.nBytes;
    // Invariant 3: an item a worker abandoned was started after the stop, and so was every item after
    // it; once a stop was seen at a delivery, nothing after it is delivered either.
    if (item.bAbandoned)
        m_bStopLatched = true;
    if (!m_bStopLatched && item.deliver)
        item.deliver(item.error);
    if (StopRequested())
        m_bStopLatched = true;
    // What the item held goes before its bytes are given back, so the budget counts it until then.
    item = Item{};
    if (m_threads.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_nInFlightBytes -= std::min(m_nInFlightBytes, bytes);
}

void SavePipeline::Run()
{
    while (true)
    {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            m_workQueued.wait(lock, [&] { return m_bClosing || !m_queue.empty(); });
            if (m_bClosing)
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Invariant 3: work that would start after the stop is not done at all.
        item.bAbandoned = StopRequested();
        if (!item.bAbandoned && item.work)
        {
            try
            {
                item.work();
            }
            catch (...)
            {
                item.error = std::current_exception();
            }
        }
        item.work = nullptr; // what the work held goes now, not at delivery
        {
            std::lock_guard lock(m_mutex);
            const size_t sequence = item.nSequence;
            m_finished.emplace(sequence, std::move(item));
        }
        m_workFinished.notify_all();
    }
}

} // namespace velquin
