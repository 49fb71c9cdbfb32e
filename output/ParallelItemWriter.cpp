// The writer threads of the file save, their bounded queue, the naming turn and the in-order results.
#include "output/ParallelItemWriter.h"

#include "output/SavePipeline.h"
#include "platform/UsableCpus.h"

#include <algorithm>
#include <cstdint>
#include <exception>

namespace velquin
{

namespace
{

// A naming step's own failure becomes the job's failure, as a failure of the job itself would.
void RunStep(const ItemNamingTurn::Step& step, ItemWriteResult& result)
{
    try
    {
        step(result);
    }
    catch (const std::exception& e)
    {
        result.status = ItemWriteResult::Status::Failed;
        result.strFailure = std::string("write failed: ") + e.what();
    }
    catch (...)
    {
        result.status = ItemWriteResult::Status::Failed;
        result.strFailure = "write failed: unknown error";
    }
}

} // namespace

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
    m_bGranted = w.GrantTurnLocked(m_bStartedAfterStop);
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
    std::unique_lock lock(w.m_mutex);
    // A stop that came while this job was on its way ends the save after it (invariant 3).
    if (w.m_pStop && w.m_pStop->load())
        w.m_bStopLatched = true;
    ++w.m_nNextTurn;
    w.AdvanceTurnLocked(lock);
}

ItemWriteResult ItemNamingTurn::Defer(ItemWriteResult result, Step step)
{
    if (m_pWriter)
        m_step = std::move(step);
    else if (step)
        RunStep(step, result);
    return result;
}

unsigned ParallelItemWriter::DefaultThreadCount()
{
    const unsigned machine = UsableCpuCount();
    return std::clamp(machine > 1 ? machine - 1 : 1u, 1u, kMaxDefaultThreads);
}

ParallelItemWriter::ParallelItemWriter(unsigned threads, Work work, const std::atomic<bool>* pStop,
                                       const JobPause* pPause, size_t budgetBytes)
    : m_work(std::move(work)), m_pStop(pStop), m_pPause(pPause), m_nThreads(std::max(threads, 1u)),
      m_nBudget(budgetBytes ? budgetBytes : SavePipeline::kBudgetBytesPerWorker * std::max(threads, 1u))
{
    m_threads.reserve(m_nThreads);
}

ParallelItemWriter::~ParallelItemWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bClosing = true;
        m_queue.clear();
    }
    m_jobQueued.notify_all();
    m_turnChanged.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void ParallelItemWriter::Submit(ItemWriteJob job)
{
    std::unique_lock lock(m_mutex);
    const size_t bytes = job.message.size();
    m_roomMade.wait(lock, [&] { return m_queue.size() < kMaxQueuedJobs && HasRoomLocked(bytes); });
    m_queue.push_back(std::move(job));
    m_nInFlightBytes += bytes;
    ++m_nSubmitted;
    // Invariant 5: a writer more when none waits for a job and not all have started.
    const bool start = m_nIdleThreads == 0 && m_threads.size() < m_nThreads;
    lock.unlock();
    if (start)
        m_threads.emplace_back([this] { Run(); });
    else
        m_jobQueued.notify_one();
}

void ParallelItemWriter::WaitForRoom(size_t bytes)
{
    std::unique_lock lock(m_mutex);
    m_roomMade.wait(lock, [&] { return HasRoomLocked(bytes); });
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

void ParallelItemWriter::NoteEndLocked(size_t sequence, const ItemWriteResult& result)
{
    if (result.bEndsSave)
        m_nEndSequence = std::min(m_nEndSequence, sequence);
}

bool ParallelItemWriter::GrantTurnLocked(bool startedAfterStop)
{
    if (startedAfterStop || m_bStopLatched || m_nNextTurn > m_nEndSequence)
    {
        // Every later job is abandoned too, so no name is chosen after a stop was seen in order.
        m_bStopLatched = true;
        return false;
    }
    return true;
}

void ParallelItemWriter::AdvanceTurnLocked(std::unique_lock<std::mutex>& lock)
{
    bool resultAdded = false;
    // Only the thread that passes a turn finds the next deferred step, since steps are taken out of the
    // map before they run: each runs once, in order, and never two at a time.
    for (auto it = m_deferred.find(m_nNextTurn); it != m_deferred.end(); it = m_deferred.find(m_nNextTurn))
    {
        Deferred deferred = std::move(it->second);
        m_deferred.erase(it);
        if (GrantTurnLocked(deferred.bStartedAfterStop))
        {
            lock.unlock();
            if (deferred.step)
                RunStep(deferred.step, deferred.result);
            lock.lock();
            NoteEndLocked(m_nNextTurn, deferred.result);
            if (m_pStop && m_pStop->load())
                m_bStopLatched = true;
        }
        else
            deferred.result = ItemWriteResult{
                ItemWriteResult::Status::Abandoned, std::move(deferred.result.extent), {}, {}, {}, {}};
        m_finished.emplace(m_nNextTurn, std::move(deferred.result));
        resultAdded = true;
        ++m_nNextTurn;
    }
    // Waking a condition nobody waits on costs no system call.
    m_turnChanged.notify_all();
    if (resultAdded)
        m_resultAdded.notify_one();
}

void ParallelItemWriter::Run()
{
    while (true)
    {
        // A job in hand is finished; none is started while the Stop question is open.
        if (m_pPause)
            m_pPause->WaitWhilePaused();
        ItemWriteJob job;
        ItemNamingTurn turn;
        size_t bytes = 0; // the job's message bytes when it was submitted
        {
            std::unique_lock lock(m_mutex);
            while (true)
            {
                ++m_nIdleThreads;
                m_jobQueued.wait(lock, [&] { return m_bClosing || !m_queue.empty(); });
                --m_nIdleThreads;
                if (m_bClosing)
                    return;
                if (m_deferred.size() < kMaxDeferredJobs)
                    break;
                // Invariant 4: the job whose turn it is runs on another thread, which will drain these.
                m_turnChanged.wait(lock, [&] { return m_bClosing || m_deferred.size() < kMaxDeferredJobs; });
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            bytes = job.message.size();
            turn.m_pWriter = this;
            turn.m_nSequence = m_nNextToStart++;
            turn.m_bStartedAfterStop = (m_pStop && m_pStop->load()) || m_nEndSequence != SIZE_MAX;
        }
        m_roomMade.notify_all();
        ItemWriteResult result = RunJob(job, turn);
        // The message's memory goes before its bytes leave the budget (invariant 4).
        std::string().swap(job.message);
        std::unique_lock lock(m_mutex);
        NoteEndLocked(turn.m_nSequence, result);
        m_nInFlightBytes -= bytes;
        m_roomMade.notify_all();
        if (!turn.m_bTaken)
        {
            // Invariant 1: a job that neither took nor passed its turn leaves it to be passed in order,
            // with its naming step if it has one, and is abandoned when its turn says so (a failure
            // after a stop is not counted, as in a one-thread save). Its thread goes on meanwhile.
            m_deferred.emplace(turn.m_nSequence,
                               Deferred{std::move(turn.m_step), std::move(result), turn.m_bStartedAfterStop});
            if (m_nNextTurn == turn.m_nSequence)
                AdvanceTurnLocked(lock);
            continue;
        }
        if (!turn.m_bGranted)
            result =
                ItemWriteResult{ItemWriteResult::Status::Abandoned, std::move(job.extent), {}, {}, {}, {}};
        m_finished.emplace(turn.m_nSequence, std::move(result));
        m_resultAdded.notify_one();
        if (!turn.m_bPassed)
        {
            lock.unlock();
            turn.Pass();
        }
    }
}

ItemWriteResult ParallelItemWriter::RunJob(ItemWriteJob& job, ItemNamingTurn& turn)
{
    if (turn.m_bStartedAfterStop)
    {
        ItemWriteResult abandoned; // its turn is still passed in order by Run
        abandoned.extent = job.extent;
        return abandoned;
    }
    try
    {
        return m_work(job, turn);
    }
    catch (const std::exception& e)
    {
        return {ItemWriteResult::Status::Failed, job.extent, {}, {}, UnhandledText(e), {}};
    }
    catch (...)
    {
        return {ItemWriteResult::Status::Failed, job.extent, {}, {}, "write failed: unknown error", {}};
    }
}

} // namespace velquin
