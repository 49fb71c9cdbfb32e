// How many items the folders of a save hold, so that the progress of the save can say how far it has come
// and a stop can say how many items it did not reach. The mail folders are counted on a thread of their
// own while the save runs, from the same answer of the node's source the save reads them by (the same cut
// of each mailbox, the same listings), and a memchr-speed pass runs far ahead of the save; the other
// folders (address books, calendars, task lists) are counted by the save's own thread, which alone may
// use the sources beyond their listing of a mail node.
//
// A count is the number of items the save hands out for the folder, and the failures it names for what
// it cannot hand out (an mbox that cannot be opened is one): so a folder's count and what its save
// accounts for agree.
#pragma once

#include "state/ConversionState.h"
#include "state/IMailSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquin
{

// The items a save of state finds in one mail folder (record and name as the save's walk has them) where
// source lists them, counted without saving anything and without a mark on the state. cancel ends the
// count early (its result is then partial).
int64_t CountMailFolderItems(const ConversionState& state, const IMailSource& source,
                             const stParentChildRelationShip& record, const std::string& name,
                             const std::atomic<bool>* cancel);

class SaveCensus
{
public:
    // Counts the folders for which countOnThread is given (index, in order) on a thread of its own; the
    // others wait for SetCount.
    using Counter = std::function<int64_t(size_t folder, const std::atomic<bool>& cancel)>;
    SaveCensus(size_t folders, std::vector<size_t> onThread, Counter countOnThread);
    // Ends the count where it is and joins the thread.
    ~SaveCensus();
    SaveCensus(const SaveCensus&) = delete;
    SaveCensus& operator=(const SaveCensus&) = delete;

    // A count made elsewhere (the save's thread); -1 for a folder whose items cannot be counted.
    void SetCount(size_t folder, int64_t items);
    // The items of every folder once each is counted; -1 before (or when one could not be counted).
    int64_t Total() const;
    // The count of one folder once it is made: waits for the thread. -1 when it could not be counted.
    int64_t WaitFor(size_t folder) const;

private:
    void Run(const std::vector<size_t>& folders, const Counter& count);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_counted;
    std::vector<int64_t> m_arrCounts; // per folder; kNotYet until counted
    size_t m_nPending = 0;
    bool m_bUnknown = false; // some folder could not be counted
    std::atomic<bool> m_bCancel{false};
    std::thread m_thread;
};

} // namespace velquin
