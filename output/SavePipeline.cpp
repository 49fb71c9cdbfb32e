// The worker threads of a save, the byte budget between them and the writer, and the in-order delivery.
#include "output/SavePipeline.h"

#include <algorithm>

namespace velquin
{

SavePipeline::SavePipeline(unsigned workers, const std::atomic<bool>* pStop, size_t budgetBytes)
    : m_pStop(pStop), m_nBudget(budgetBytes ? budgetBytes : kBudgetBytesPerWorker * std::max(workers, 1u))
{
    m_trash.resize(workers);
    m_threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        m_threads.emplace_back([this, i] { Run(i); });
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
        if (m_nTrashItems != 0 && IdleWorkerHoldsTrashLocked())
        {
            // Invariant 6: idle workers free what they made and give its bytes back; when the writer
            // is what the save waits for, freeing here cost it a third of its time.
            m_bTrashWanted = true;
            m_workQueued.notify_all();
            m_bWriterWaiting = true;
            m_workFinished.wait(lock);
            m_bWriterWaiting = m_bTrashWanted = false;
            continue;
        }
        if (m_nTrashItems != 0)
        {
            // Invariant 6: every worker that holds delivered items is busy; the writer would only wait.
            std::vector<Item> trash;
            const size_t freed = TakeAllTrashLocked(trash);
            lock.unlock();
            trash.clear();
            lock.lock();
            m_nInFlightBytes -= std::min(m_nInFlightBytes, freed);
            continue;
        }
        m_bWriterWaiting = true;
        m_workFinished.wait(lock);
        m_bWriterWaiting = false;
    }
    m_nInFlightBytes += bytes;
    m_nPeakBytes = std::max(m_nPeakBytes, m_nInFlightBytes);
    m_queue.push_back({m_nSubmitted++, bytes, std::move(work), std::move(deliver), {}, false});
    const bool wake = m_nIdleWorkers > 0; // invariant 7: a busy worker takes it when it is done
    lock.unlock();
    if (wake)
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

size_t SavePipeline::TakeTrashLocked(unsigned worker, std::vector<Item>& out)
{
    Trash& trash = m_trash[worker];
    const size_t bytes = trash.nBytes;
    m_nTrashItems -= trash.items.size();
    if (out.empty())
        out.swap(trash.items);
    for (Item& item : trash.items)
        out.push_back(std::move(item));
    trash.items.clear();
    trash.nBytes = 0;
    return bytes;
}

bool SavePipeline::IdleWorkerHoldsTrashLocked() const
{
    return std::any_of(m_trash.begin(), m_trash.end(),
                       [](const Trash& trash) { return trash.bIdle && !trash.items.empty(); });
}

void SavePipeline::FreeTrashLocked(unsigned worker, std::unique_lock<std::mutex>& lock)
{
    std::vector<Item> trash;
    const size_t bytes = TakeTrashLocked(worker, trash);
    lock.unlock();
    trash.clear();
    lock.lock();
    m_nInFlightBytes -= std::min(m_nInFlightBytes, bytes);
    // A writer waiting in the budget loop may now go on; this worker holds no item that would wake it.
    if (m_bWriterWaiting)
        m_workFinished.notify_one();
}

size_t SavePipeline::TakeAllTrashLocked(std::vector<Item>& out)
{
    size_t bytes = 0;
    for (unsigned worker = 0; worker < m_trash.size(); ++worker)
        bytes += TakeTrashLocked(worker, out);
    return bytes;
}

void SavePipeline::DeliverReady()
{
    // Everything ready is taken at once: the workers want the lock too.
    std::vector<Item> ready;
    {
        std::lock_guard lock(m_mutex);
        for (Item item; TakeNextFinishedLocked(item);)
            ready.push_back(std::move(item));
    }
    for (Item& item : ready)
        DeliverOne(item);
}

void SavePipeline::Finish()
{
    std::unique_lock lock(m_mutex);
    while (m_nNextDelivered < m_nSubmitted)
    {
        Item ready;
        if (!TakeNextFinishedLocked(ready))
        {
            m_bWriterWaiting = true;
            m_workFinished.wait(lock);
            m_bWriterWaiting = false;
            continue;
        }
        lock.unlock();
        DeliverOne(ready);
        lock.lock();
    }
    // Nothing is left to take the delivered items with it.
    std::vector<Item> trash;
    m_nInFlightBytes -= std::min(m_nInFlightBytes, TakeAllTrashLocked(trash));
    lock.unlock();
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
    if (m_threads.empty())
    {
        item = Item{};
        return;
    }
    std::lock_guard lock(m_mutex);
    Trash& trash = m_trash[item.nWorker];
    trash.nBytes += bytes;
    trash.items.push_back(std::move(item));
    ++m_nTrashItems;
}

void SavePipeline::Run(unsigned worker)
{
    while (true)
    {
        Item item;
        std::vector<Item> trash;
        size_t trashBytes = 0;
        {
            std::unique_lock lock(m_mutex);
            while (!m_bClosing && m_queue.empty())
            {
                if (m_bTrashWanted && !m_trash[worker].items.empty())
                {
                    FreeTrashLocked(worker, lock);
                    continue;
                }
                m_trash[worker].bIdle = true;
                ++m_nIdleWorkers;
                m_workQueued.wait(lock);
                --m_nIdleWorkers;
                m_trash[worker].bIdle = false;
            }
            if (m_bClosing)
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
            trashBytes = TakeTrashLocked(worker, trash); // invariant 6
        }
        trash.clear();
        item.nWorker = worker;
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
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_nInFlightBytes -= std::min(m_nInFlightBytes, trashBytes);
            const size_t sequence = item.nSequence;
            // Invariant 7: the writer waits for the next item in order, and for no other.
            wake = m_bWriterWaiting && sequence == m_nNextDelivered;
            m_finished.emplace(sequence, std::move(item));
        }
        if (wake)
            m_workFinished.notify_one();
    }
}

} // namespace velquin
