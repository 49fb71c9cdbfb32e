// Writes the mails of the file save on a few threads while the walking thread reads the next ones from
// the mailbox, with names, counts and log lines exactly as one thread would give them.
//
// Invariants:
//  1. Jobs are numbered in the order they are submitted. Every job takes and passes its naming turn in
//     that order, whatever happens to it (import failure, exception, stop), so output names are chosen
//     in mail order and the unique-name rules see the same sequence as a one-thread save. A job may hand
//     its naming step to the turn (Defer) instead of waiting for it: the step then runs in order on
//     whichever writer thread passes the turn before it, and that job's thread goes on to the next mail.
//  2. Results come back to the walking thread in submission order (TakeReady, Finish), so the outcome's
//     counts and failure lines and the progress texts are those of a one-thread save. A deferred job's
//     result is complete, its step run, before it comes back.
//  3. Stop: a job taken from the queue after the stop request, or whose turn comes after an earlier job
//     saw the request when passing its turn, is abandoned before it chooses a name: it names nothing
//     (a deferred step is dropped unrun) and is not counted. A job already past its turn completes, as
//     the mail in hand does in a one-thread save.
//  4. Memory stays bounded: at most kMaxQueuedJobs jobs and kMaxQueuedBytes message bytes wait in the
//     queue (one larger message is still taken when the queue is empty); Submit blocks meanwhile. Jobs
//     whose deferred steps wait for their turn hold only their finished files (open, unnamed): at most
//     kMaxDeferredJobs of them, after which the writers wait for the turns to catch up.
#pragma once

#include "output/CSavetoAll.h"
#include "records/JobPause.h"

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
    std::vector<ItemRepair> arrRepairs; // what had to be repaired in a saved mail (RepairsOf)
    // A document's attachments (RTF, HTML, PDF): how many were saved beside it; those that could not be
    // are among arrRepairs (AttachmentNotKept).
    int64_t nAttachmentsBeside = 0;
    int64_t nAttachmentsNotKept = 0;
};

// The right to choose an output name, handed out in job order (invariant 1). A turn without a writer
// (a one-thread save) is always free.
class ItemNamingTurn
{
public:
    // Completes a deferred job's result once its name is chosen (or its naming failed).
    using Step = std::function<void(ItemWriteResult& result)>;

    ItemNamingTurn() = default;
    // Waits until every earlier job has passed its turn. False when the job is to be abandoned
    // (invariant 3); the caller then writes nothing.
    bool Take();
    // Lets the next job choose its name; called once the name is reserved.
    void Pass();
    // Instead of Take and Pass, for a job whose file is ready to be named: returns result, and step
    // completes it when this job's turn comes, the turn passing after it; the step is dropped unrun when
    // the job is abandoned. A turn without a writer runs step on result at once.
    ItemWriteResult Defer(ItemWriteResult result, Step step);

private:
    friend class ParallelItemWriter;
    ParallelItemWriter* m_pWriter = nullptr;
    size_t m_nSequence = 0;
    bool m_bStartedAfterStop = false;
    bool m_bTaken = false;
    bool m_bPassed = false;
    bool m_bGranted = true;
    Step m_step;
};

class ParallelItemWriter
{
public:
    // Runs on a writer thread for each job; must not touch the window or the conversion state beyond
    // reading it. Its own failures go into the result; an exception is recorded as a failure.
    using Work = std::function<ItemWriteResult(ItemWriteJob& job, ItemNamingTurn& turn)>;

    static constexpr size_t kMaxQueuedJobs = 16;
    static constexpr size_t kMaxQueuedBytes = size_t(64) << 20;
    static constexpr size_t kMaxDeferredJobs = 64;
    static constexpr unsigned kMaxDefaultThreads = 6;

    // Starts threads writers (at least one); pStop is the save's stop flag, pPause its pause (either may
    // be null): while paused, no writer starts another job.
    ParallelItemWriter(unsigned threads, Work work, const std::atomic<bool>* pStop,
                       const JobPause* pPause = nullptr);
    // Abandons jobs not started and joins every thread.
    ~ParallelItemWriter();
    ParallelItemWriter(const ParallelItemWriter&) = delete;
    ParallelItemWriter& operator=(const ParallelItemWriter&) = delete;

    // The number of writer threads a save uses: one fewer than the machine's threads (the walking
    // thread reads the mailbox meanwhile), at least one and at most kMaxDefaultThreads (past that the
    // walking thread cannot keep more busy).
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
    struct Deferred
    {
        ItemNamingTurn::Step step;
        ItemWriteResult result;
        bool bStartedAfterStop = false;
    };

    void Run();
    ItemWriteResult RunJob(ItemWriteJob& job, ItemNamingTurn& turn);
    std::vector<ItemWriteResult> TakeReadyLocked();
    // With the lock held: whether the job whose turn it is may name its file; latches the stop.
    bool GrantTurnLocked(bool startedAfterStop);
    // With the lock held: a turn was passed. Runs, in order, the deferred steps whose turn has come
    // (unlocking around each) and wakes those waiting for a turn or a result.
    void AdvanceTurnLocked(std::unique_lock<std::mutex>& lock);

    Work m_work;
    const std::atomic<bool>* m_pStop;
    const JobPause* m_pPause;
    std::mutex m_mutex;
    std::condition_variable m_jobQueued;   // a job was queued, or the writer closes
    std::condition_variable m_jobTaken;    // room in the queue
    std::condition_variable m_turnChanged; // a turn was passed, so deferred jobs may have left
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
    std::map<size_t, Deferred> m_deferred; // steps waiting for their turn, by sequence
    std::vector<std::thread> m_threads;
};

} // namespace velquin
