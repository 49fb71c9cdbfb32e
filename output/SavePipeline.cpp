// The worker threads of a save, the byte budget between them and the writer, and the in-order delivery.
#include "output/SavePipeline.h"

#include <algorithm>

namespace velquin
{

SavePipeline::SavePipeline(unsigned workers, const std::atomic<bool>* pStop, size_t budgetBytes)
    : m_pStop(pStop), m_nWorkers(workers),
      m_nBudget(budgetBytes ? budgetBytes : kBudgetBytesPerWorker * std::max(workers, 1u))
{
    m_trash.resize(workers);
    m_threads.reserve(workers);
}

SavePipeline::~SavePipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_bClosing = true; // the items not started are not started (invariant 5)
    }
    m_workQueued.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void SavePipeline::Submit(size_t bytes, Work work, Deliver deliver, std::shared_ptr<void> held)
{
    if (m_nWorkers == 0)
    {
        // Invariant 4: the work and its delivery at once, on this thread.
        Item item{bytes, std::move(work), std::move(deliver), std::move(held), {}, StopRequested(), false, 0};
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
        ++m_nSubmitted;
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
        // Invariant 6: the workers free what they made and give its bytes back, the idle ones now and
        // the busy ones once they are idle (each also does when it takes its next item); the worker that
        // finishes the next item in order wakes this thread too.
        m_bTrashWanted = m_nTrashItems != 0;
        if (m_bTrashWanted && IdleWorkerHoldsTrashLocked())
            m_workQueued.notify_all();
        m_bWriterWaiting = true;
        m_workFinished.wait(lock);
        m_bWriterWaiting = m_bTrashWanted = false;
    }
    m_nInFlightBytes += bytes;
    m_nPeakBytes = std::max(m_nPeakBytes, m_nInFlightBytes);
    m_items.push_back({bytes, std::move(work), std::move(deliver), std::move(held), {}, false, false, 0});
    ++m_nSubmitted;
    const bool wake = m_nIdleWorkers > 0; // invariant 7: a busy worker takes it when it is done
    // Invariant 5: a worker more when none waits for work and not all have started.
    const bool start = !wake && m_threads.size() < m_nWorkers;
    lock.unlock();
    if (wake)
        m_workQueued.notify_one();
    if (start)
    {
        const unsigned worker = unsigned(m_threads.size());
        m_threads.emplace_back([this, worker] { Run(worker); });
    }
    DeliverReady();
}

bool SavePipeline::TakeNextFinishedLocked(Item& item)
{
    if (m_items.empty() || !m_items.front().bFinished)
        return false;
    item = std::move(m_items.front());
    m_items.pop_front();
    ++m_nNextDelivered;
    return true;
}

size_t SavePipeline::TakeTrashLocked(unsigned worker, std::vector<std::shared_ptr<void>>& out)
{
    Trash& trash = m_trash[worker];
    const size_t bytes = trash.nBytes;
    m_nTrashItems -= trash.held.size();
    if (out.empty())
        out.swap(trash.held);
    else
    {
        for (std::shared_ptr<void>& held : trash.held)
            out.push_back(std::move(held));
        trash.held.clear();
    }
    trash.nBytes = 0;
    return bytes;
}

bool SavePipeline::IdleWorkerHoldsTrashLocked() const
{
    return std::any_of(m_trash.begin(), m_trash.end(),
                       [](const Trash& trash) { return trash.bIdle && !trash.held.empty(); });
}

void SavePipeline::FreeTrashLocked(unsigned worker, std::unique_lock<std::mutex>& lock)
{
    std::vector<std::shared_ptr<void>> trash;
    const size_t bytes = TakeTrashLocked(worker, trash);
    lock.unlock();
    trash.clear();
    lock.lock();
    m_nInFlightBytes -= std::min(m_nInFlightBytes, bytes);
    // A writer waiting in the budget loop may now go on; this worker holds no item that would wake it.
    if (m_bWriterWaiting)
        m_workFinished.notify_one();
}

size_t SavePipeline::TakeAllTrashLocked(std::vector<std::shared_ptr<void>>& out)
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
    // Nothing is left to take the delivered items' objects with it.
    std::vector<std::shared_ptr<void>> trash;
    m_nInFlightBytes -= std::min(m_nInFlightBytes, TakeAllTrashLocked(trash));
    lock.unlock();
}

void SavePipeline::DeliverOne(Item& item)
{
    // Invariant 3: an item a worker abandoned was started after the stop, and so was every item after
    // it; once a stop was seen at a delivery, nothing after it is delivered either.
    if (item.bAbandoned)
        m_bStopLatched = true;
    if (!m_bStopLatched && item.deliver)
        item.deliver(item.error);
    if (StopRequested())
        m_bStopLatched = true;
    // Invariant 6: the closures are this thread's; what the item holds goes before its bytes are given
    // back, so the budget counts it until then.
    item.work = nullptr;
    item.deliver = nullptr;
    if (m_nWorkers == 0)
    {
        item = Item{};
        return;
    }
    std::lock_guard lock(m_mutex);
    if (!item.held)
    {
        m_nInFlightBytes -= std::min(m_nInFlightBytes, item.nBytes);
        return;
    }
    Trash& trash = m_trash[item.nWorker];
    trash.nBytes += item.nBytes;
    trash.held.push_back(std::move(item.held));
    ++m_nTrashItems;
}

void SavePipeline::Run(unsigned worker)
{
    // The objects this worker frees, and the list they come in: kept from one item to the next, so that
    // the list is exchanged with the one the writer fills instead of being made anew each time.
    std::vector<std::shared_ptr<void>> trash;
    while (true)
    {
        Work work;
        size_t sequence = 0;
        size_t trashBytes = 0;
        {
            std::unique_lock lock(m_mutex);
            while (!m_bClosing && m_nNextStarted == m_nSubmitted)
            {
                if (m_bTrashWanted && !m_trash[worker].held.empty())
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
            sequence = m_nNextStarted++;
            work = std::move(m_items[sequence - m_nNextDelivered].work);
            trashBytes = TakeTrashLocked(worker, trash); // invariant 6
        }
        trash.clear();
        // Invariant 3: work that would start after the stop is not done at all.
        const bool abandoned = StopRequested();
        std::exception_ptr error;
        if (!abandoned && work)
        {
            try
            {
                work();
            }
            catch (...)
            {
                error = std::current_exception();
            }
        }
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_nInFlightBytes -= std::min(m_nInFlightBytes, trashBytes);
            // Earlier items may have been delivered meanwhile, never this one: its place is found anew.
            Item& item = m_items[sequence - m_nNextDelivered];
            item.work = std::move(work); // freed by the writer that made it (invariant 6)
            item.error = std::move(error);
            item.bAbandoned = abandoned;
            item.nWorker = worker;
            item.bFinished = true;
            // Invariant 7: the writer waits for the next item in order, and for no other.
            wake = m_bWriterWaiting && sequence == m_nNextDelivered;
        }
        if (wake)
            m_workFinished.notify_one();
    }
}

} // namespace velquin
