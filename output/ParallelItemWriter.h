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
//     the mail in hand does in a one-thread save. A job whose result ends the save (bEndsSave: a full
//     disk) stops the jobs after it in the same way; it and the jobs before it come back as they are.
//  4. Memory stays bounded as in the store save (SavePipeline's invariant 2): the message bytes of the
//     jobs submitted and not yet done by their writer (queued or being written) stay within the budget,
//     and at most kMaxQueuedJobs jobs wait in the queue; Submit blocks meanwhile, and WaitForRoom lets the
//     walking thread wait before it reads the next message at all. A message larger than the budget is
//     taken when nothing else is in flight, and goes alone: several big mails are never held at once,
//     one by each writer. Jobs whose deferred steps wait for their turn hold only their finished files
//     (open, unnamed): at most kMaxDeferredJobs of them, after which the writers wait for the turns to
//     catch up.
//  5. Writer threads are started as jobs come and none is idle, up to their number: a folder of no mail
//     or of one starts none or one (a tree of a thousand small folders does not start and end every
//     writer a thousand times).
#pragma once

#include "output/CSavetoAll.h"
#include "state/JobPause.h"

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
    MessageToSave extent;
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
    MessageToSave extent;
    std::string strSubject;  // for the progress text; empty when the import failed
    std::string strFileName; // the file-name text made from the subject
    std::string strFailure;
    std::vector<ItemRepair> arrRepairs; // what had to be repaired in a saved mail (RepairsOf)
    // The failure ends the save (the disk or the quota is full): no later job is to write a file.
    bool bEndsSave = false;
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
    static constexpr size_t kMaxDeferredJobs = 64;
    static constexpr unsigned kMaxDefaultThreads = 6;

    // Up to threads writers (at least one, started as jobs come: invariant 5); pStop is the save's stop
    // flag, pPause its pause (either may be null): while paused, no writer starts another job.
    // budgetBytes: the message bytes in flight at once (invariant 4); 0 for the store save's, per writer.
    ParallelItemWriter(unsigned threads, Work work, const std::atomic<bool>* pStop,
                       const JobPause* pPause = nullptr, size_t budgetBytes = 0);
    // Abandons jobs not started and joins every thread.
    ~ParallelItemWriter();
    ParallelItemWriter(const ParallelItemWriter&) = delete;
    ParallelItemWriter& operator=(const ParallelItemWriter&) = delete;

    // The number of writer threads a save uses: one fewer than the machine's threads (the walking
    // thread reads the mailbox meanwhile), at least one and at most kMaxDefaultThreads (past that the
    // walking thread cannot keep more busy).
    static unsigned DefaultThreadCount();

    // Queues a job; blocks while the queue is full or its bytes do not fit the budget (invariant 4).
    void Submit(ItemWriteJob job);
    // Blocks until a message of bytes fits the budget beside the ones in flight (or none is in flight),
    // so that it is not read while it could not be submitted.
    void WaitForRoom(size_t bytes);
    // The results finished so far that follow every earlier one, in order; does not wait.
    std::vector<ItemWriteResult> TakeReady();
    // Waits until every submitted job has finished; the remaining results, in order.
    std::vector<ItemWriteResult> Finish();

    unsigned ThreadCount() const { return m_nThreads; }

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
    // With the lock held: the job of sequence finished with result; one that ends the save stops every
    // later job (invariant 3).
    void NoteEndLocked(size_t sequence, const ItemWriteResult& result);
    // With the lock held: a turn was passed. Runs, in order, the deferred steps whose turn has come
    // (unlocking around each) and wakes those waiting for a turn or a result.
    void AdvanceTurnLocked(std::unique_lock<std::mutex>& lock);

    // With the lock held: a message of bytes may go in flight now (invariant 4).
    bool HasRoomLocked(size_t bytes) const
    {
        return m_nInFlightBytes == 0 || m_nInFlightBytes + bytes <= m_nBudget;
    }

    Work m_work;
    const std::atomic<bool>* m_pStop;
    const JobPause* m_pPause;
    const unsigned m_nThreads; // writers at most (invariant 5)
    const size_t m_nBudget;
    std::mutex m_mutex;
    std::condition_variable m_jobQueued;   // a job was queued, or the writer closes
    std::condition_variable m_roomMade;    // a job left the queue or was done: room in queue or budget
    std::condition_variable m_turnChanged; // a turn was passed, so deferred jobs may have left
    std::condition_variable m_resultAdded;
    std::deque<ItemWriteJob> m_queue;
    size_t m_nInFlightBytes = 0; // of the jobs queued or being written (invariant 4)
    size_t m_nSubmitted = 0;
    size_t m_nNextToStart = 0;   // sequence of the next job taken from the queue
    size_t m_nNextTurn = 0;      // sequence of the job whose turn it is
    size_t m_nNextDelivered = 0; // sequence of the next result to hand back
    bool m_bStopLatched = false;
    size_t m_nEndSequence = SIZE_MAX; // the first job whose result ended the save
    bool m_bClosing = false;
    unsigned m_nIdleThreads = 0; // writers waiting for a job
    std::map<size_t, ItemWriteResult> m_finished;
    std::map<size_t, Deferred> m_deferred; // steps waiting for their turn, by sequence
    std::vector<std::thread> m_threads;    // started so far; only the submitting thread adds to them
};

} // namespace velquin
