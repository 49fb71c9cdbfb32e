// Cuts an mbox file into the messages a save reads, each with the repairs the cut made in it (a From_
// line it kept inside the message), in file order. The cut can run on a thread of its own, ahead of the
// save: a store save's workers then start on the first messages while the rest of the file is still
// being cut. Cutting a 400 MB mailbox first took a third of the writing thread's time, with every worker
// idle until it was done.
#pragma once

#include "engine/MboxSplitter.h"
#include "output/MessageToSave.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquin
{

class MboxCutAhead
{
public:
    enum class Where
    {
        Inline,    // each Next cuts on the caller's thread
        OwnThread, // a thread cuts ahead of the caller, a bounded number of extents ahead
    };
    // What the cut met, once Next has returned false.
    struct End
    {
        MboxSplitter::Error error;
        bool bStopped = false;  // the stop flag ended it
        int64_t nBytesRead = 0; // the file's size when the cut ran to its end
        size_t nExtents = 0;    // extents handed out
    };

    // OwnThread hands the extents over in batches of batchSize (or fewer that span kBatchBytes of the
    // file), with at most maxBatches waiting, so the cut runs ahead by a bounded amount of memory (a few
    // MB at the defaults).
    MboxCutAhead(std::string path, MboxSplitOptions options, Where where, size_t batchSize = 512,
                 size_t maxBatches = 32);
    static constexpr int64_t kBatchBytes = int64_t(8) << 20;

    // Ends a cut still running (the caller stopped early) and waits for its thread.
    ~MboxCutAhead();
    MboxCutAhead(const MboxCutAhead&) = delete;
    MboxCutAhead& operator=(const MboxCutAhead&) = delete;

    // The next message in file order; false at the end of the file, at a stop or after an error (Ended).
    bool Next(MessageToSave& extent);
    // Valid once Next has returned false.
    const End& Ended() const { return m_end; }

private:
    // Opens the splitter on first use; false when it cannot be opened.
    bool Open();
    // The splitter's next extent with its rejected lines; false at its end, with m_end filled.
    bool Cut(MessageToSave& extent);
    // The thread's loop: cuts batches and queues them.
    void Run();

    const std::string m_strPath;
    MboxSplitter m_splitter;
    bool m_bOpened = false;
    bool m_bFinished = false; // Next returned false: it does from now on
    End m_end;                // filled by the cut; read by the caller once the last batch was taken

    // OwnThread only.
    const size_t m_nBatchSize;
    const size_t m_nMaxBatches;
    std::mutex m_mutex;
    std::condition_variable m_changed; // a batch was queued or taken, the cut ended or was cancelled
    std::deque<std::vector<MessageToSave>> m_batches;
    bool m_bDone = false;               // the thread queued its last batch (under m_mutex)
    std::atomic<bool> m_bCancel{false}; // the caller went away early
    std::vector<MessageToSave> m_take;  // the batch the caller takes from
    size_t m_nTakeAt = 0;
    std::thread m_thread;
};

} // namespace velquin
