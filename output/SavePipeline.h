// Runs the per-mail work of a save (reading the message into an item, rendering it, encoding its blocks) on
// worker threads, and hands each mail's result to the one thread that writes the output, in the order the
// mails were submitted, so that the output is the same whatever the number of workers.
//
// Invariants:
//  1. Delivery steps run in submission order, one at a time, on the thread that calls Submit,
//     DeliverReady or Finish (the writer). Work steps run on the workers, in any order and at once; they
//     touch nothing but what their own item owns (and shared state that is safe for threads).
//  2. Memory stays bounded: the bytes of the items submitted and not yet delivered (as each submitter
//     declares them: the mail's size) stay within the budget. Submit delivers what is ready meanwhile,
//     and otherwise waits for the workers. An item larger than the budget is taken when nothing else is in
//     flight, and goes alone.
//  3. Stop: an item whose work would start after the stop request, or that comes after an item delivered
//     while the stop was requested, is abandoned: its work does not run (or its result is dropped) and its
//     delivery step does not run, so it is neither saved nor counted. An item already delivered or being
//     delivered completes, as the mail in hand does on one thread.
//  4. Without workers (one thread) Submit runs the work and the delivery at once on the calling thread:
//     the save is then exactly the one-thread save.
//  5. Every worker is joined by the destructor; items not delivered by then are abandoned. Workers are
//     started as items come and none is idle, up to their number: a folder of no mail or of one starts
//     none or one, so that a tree of a thousand small folders does not start and end every worker a
//     thousand times.
//  6. Each thread frees what it made, so that no thread takes another's allocator lock for every mail
//     (the cost of one such free is small; one per mail on every worker made the allocator the lock
//     every thread queued for). The item's closures, made by the writer, are freed by the writer; what
//     the item holds (the held object given to Submit: the work's results) is freed on the worker that
//     did the work, when that worker takes its next item. Its bytes count toward the budget until then.
//     A writer short of budget asks the idle workers holding such objects to free them, and otherwise
//     waits for the workers: it does not free them itself. No allocation is made under the lock but
//     the writer's own, once per few items (the order queue) or when a worker's list of objects to free
//     outgrows the ones it had.
//  7. The writer is woken only by the item it waits for (the next in order), or, when it waits for
//     budget, by an idle worker that freed its delivered items; a worker only when there is work or
//     delivered items to free and it sleeps: a wake is a system call, and one per mail cost more than
//     the mail.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velquin
{

class SavePipeline
{
public:
    // The worker's part of an item. An exception it throws goes to the item's delivery step.
    using Work = std::function<void()>;
    // The writer's part of an item; workError is the work's exception, if it threw one.
    using Deliver = std::function<void(std::exception_ptr workError)>;

    // In-flight bytes per worker: many everyday mails, or about one mail with attachments of a few MB.
    // An item in flight holds up to about three times its bytes (its import and its encoded blocks), so
    // this keeps the workers' share of the peak near two big mails each.
    static constexpr size_t kBudgetBytesPerWorker = size_t(4) << 20;

    // workers threads (0: none, invariant 4); budgetBytes 0: kBudgetBytesPerWorker per worker. pStop is
    // the save's stop flag (may be null).
    SavePipeline(unsigned workers, const std::atomic<bool>* pStop, size_t budgetBytes = 0);
    ~SavePipeline();
    SavePipeline(const SavePipeline&) = delete;
    SavePipeline& operator=(const SavePipeline&) = delete;

    // Queues an item of bytes in-flight bytes (invariant 2); runs the delivery steps that are ready. held
    // is what the two steps work on, owned by the item and freed on its worker (invariant 6); closures
    // that point into it instead of owning it cost no allocation (up to two pointers are kept inline).
    void Submit(size_t bytes, Work work, Deliver deliver, std::shared_ptr<void> held = {});
    // Runs the delivery steps of the items finished so far that follow every earlier one; does not wait.
    void DeliverReady();
    // Waits for every submitted item and runs the remaining delivery steps, in order.
    void Finish();

    unsigned WorkerCount() const { return m_nWorkers; }
    // True for an item of bytes that goes alone (invariant 2): nothing else is in flight while it is.
    bool GoesAlone(size_t bytes) const { return m_nWorkers != 0 && bytes > m_nBudget; }
    // The most bytes that were in flight at once (for the memory measurements).
    size_t PeakInFlightBytes() const { return m_nPeakBytes; }

private:
    struct Item
    {
        size_t nBytes = 0;
        Work work;
        Deliver deliver;
        std::shared_ptr<void> held;
        std::exception_ptr error;
        bool bAbandoned = false;
        bool bFinished = false; // its work is done (or passed over): it may be delivered
        unsigned nWorker = 0;   // the worker that did the work
    };
    // The held objects of one worker's delivered items, to be freed by it (invariant 6).
    struct Trash
    {
        std::vector<std::shared_ptr<void>> held;
        size_t nBytes = 0;
        bool bIdle = false; // its worker waits for work
    };

    void Run(unsigned worker);
    // With the lock held: moves the held objects of one worker (or of every worker) waiting to be freed
    // into out, and returns the bytes of their items (given back by the caller once they are freed, under
    // the lock). out gives its buffer in exchange, so that the two lists go back and forth unallocated.
    size_t TakeTrashLocked(unsigned worker, std::vector<std::shared_ptr<void>>& out);
    size_t TakeAllTrashLocked(std::vector<std::shared_ptr<void>>& out);
    // With the lock held: true when a worker that waits for work holds objects to free.
    bool IdleWorkerHoldsTrashLocked() const;
    // With the lock held (released while freeing): a worker frees its delivered items' objects and gives
    // their bytes back, waking the writer when it waits.
    void FreeTrashLocked(unsigned worker, std::unique_lock<std::mutex>& lock);
    // With the lock held: takes the next item in order when it is finished; false otherwise.
    bool TakeNextFinishedLocked(Item& item);
    // Runs one item's delivery (unlocked), frees its closures, and hands what it holds to its worker;
    // latches the stop (invariant 3).
    void DeliverOne(Item& item);
    bool StopRequested() const { return m_pStop && m_pStop->load(); }

    const std::atomic<bool>* m_pStop;
    const unsigned m_nWorkers; // started as needed (invariant 5); 0: one thread (invariant 4)
    size_t m_nBudget;
    std::mutex m_mutex;
    std::condition_variable m_workQueued;   // an item was queued, or the pipeline closes
    std::condition_variable m_workFinished; // an item was finished by a worker
    // Submitted and not yet delivered, in order: m_items[i] is item m_nNextDelivered + i. Only the writer
    // adds and removes items (invariant 6); a worker moves an item's work out to run it and back.
    std::deque<Item> m_items;
    std::vector<Trash> m_trash;    // per worker (invariant 6)
    size_t m_nTrashItems = 0;      // objects in m_trash, of every worker
    unsigned m_nIdleWorkers = 0;   // workers waiting for m_workQueued
    bool m_bWriterWaiting = false; // the writer waits for m_workFinished
    bool m_bTrashWanted = false;   // idle workers are asked to free their delivered items' objects
    size_t m_nSubmitted = 0;
    size_t m_nNextStarted = 0; // the next item a worker takes
    size_t m_nNextDelivered = 0;
    size_t m_nInFlightBytes = 0;
    size_t m_nPeakBytes = 0;
    bool m_bStopLatched = false;
    bool m_bClosing = false;
    std::vector<std::thread> m_threads; // the workers started so far; only the writer adds to them
};

} // namespace velquin
