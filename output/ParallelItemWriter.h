// Writes the mails of the file save on a few threads while the walking thread reads the next ones from
// the mailbox, with names, counts and log lines exactly as one thread would give them.
//
// Invariants:
//  1. Jobs are numbered in the order they are submitted. Every job takes and passes its naming turn in
//     that order, whatever happens to it (import failure, exception, stop), so output names are chosen
//     in mail order and the unique-name rules see the same sequence as a one-thread save.
//  2. Results come back to the walking thread in submission order (TakeReady, Finish), so the outcome's
//     counts and failure lines and the progress texts are those of a one-thread save.
//  3. Stop: a job taken from the queue after the stop request, or whose turn comes after an earlier job
//     saw the request when passing its turn, is abandoned before it reserves a name: it writes nothing
//     and is not counted. A job already past its turn completes, as the mail in hand does in a one-thread
//     save.
//  4. Memory stays bounded: at most kMaxQueuedJobs jobs and kMaxQueuedBytes message bytes wait in the
//     queue (one larger message is still taken when the queue is empty); Submit blocks meanwhile.
#pragma once

#include "output/CSavetoAll.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquin
{

class ParallelItemWriter;

// One mail to write as a file.
struct ItemWriteJob
{
    FileScanDetail2 extent;
    std::string message; // the extracted bytes
    size_t nNumber = 0;  // its number in the folder
    std::filesystem::path folder;
};

// What became of one job.
struct ItemWriteResult
{
    enum class Status
    {
        Saved,
        Failed,   // strFailure says why; counted and logged
        Abandoned // stopped before its name was chosen; nothing written, not counted
    };
    Status status = Status::Abandoned;
    FileScanDetail2 extent;
    std::string strSubject;  // for the progress text; empty when the import failed
    std::string strFileName; // the file-name text made from the subject
    std::string strFailure;
};

// The right to choose an output name, handed out in job order (invariant 1). A turn without a writer
// (a one-thread save) is always free.
class ItemNamingTurn
{
public:
    ItemNamingTurn() = default;
    // Waits until every earlier job has passed its turn. False when the job is to be abandoned
    // (invariant 3); the caller then writes nothing.
    bool Take();
    // Lets the next job choose its name; called once the name is reserved.
    void Pass();

private:
    friend class ParallelItemWriter;
    ParallelItemWriter* m_pWriter = nullptr;
    size_t m_nSequence = 0;
    bool m_bStartedAfterStop = false;
    bool m_bTaken = false;
    bool m_bPassed = false;
    bool m_bGranted = true;
};

class ParallelItemWriter
{
public:
    // Runs on a writer thread for each job; must not touch the window or the conversion state beyond
    // reading it. Its own failures go into the result; an exception is recorded as a failure.
    using Work = std::function<ItemWriteResult(ItemWriteJob& job, ItemNamingTurn& turn)>;

    static constexpr size_t kMaxQueuedJobs = 16;
    static constexpr size_t kMaxQueuedBytes = size_t(64) << 20;

    // Starts threads writers (at least one); pStop is the save's stop flag (may be null).
    ParallelItemWriter(unsigned threads, Work work, const std::atomic<bool>* pStop);
    // Abandons jobs not started and joins every thread.
    ~ParallelItemWriter();
    ParallelItemWriter(const ParallelItemWriter&) = delete;
    ParallelItemWriter& operator=(const ParallelItemWriter&) = delete;

    // The number of writer threads a save uses: the machine's threads, at most 4 (more only adds
    // contention in the file system for small files).
    static unsigned DefaultThreadCount();

    // Queues a job; blocks while the queue is full (invariant 4).
    void Submit(ItemWriteJob job);
    // The results finished so far that follow every earlier one, in order; does not wait.
    std::vector<ItemWriteResult> TakeReady();
    // Waits until every submitted job has finished; the remaining results, in order.
    std::vector<ItemWriteResult> Finish();

    unsigned ThreadCount() const { return unsigned(m_threads.size()); }

private:
    friend class ItemNamingTurn;
    void Run();
    ItemWriteResult RunJob(ItemWriteJob& job, ItemNamingTurn& turn);
    std::vector<ItemWriteResult> TakeReadyLocked();

    Work m_work;
    const std::atomic<bool>* m_pStop;
    std::mutex m_mutex;
    std::condition_variable m_queueChanged; // a job was queued or taken, or the writer closes
    std::condition_variable m_turnChanged;  // a turn was passed
    std::condition_variable m_resultAdded;
    std::deque<ItemWriteJob> m_queue;
    size_t m_nQueuedBytes = 0;
    size_t m_nSubmitted = 0;
    size_t m_nNextToStart = 0;   // sequence of the next job taken from the queue
    size_t m_nNextTurn = 0;      // sequence of the job whose turn it is
    size_t m_nNextDelivered = 0; // sequence of the next result to hand back
    bool m_bStopLatched = false;
    bool m_bClosing = false;
    std::map<size_t, ItemWriteResult> m_finished;
    std::vector<std::thread> m_threads;
};

} // namespace velquin
