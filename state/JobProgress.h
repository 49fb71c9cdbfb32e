// The running job: its mode, the stop request and the progress texts. The window and the worker both
// touch the stop request and the mode at once, so those two are atomic; the progress texts are written
// by the worker and shown by the window inside IFrameServices::UpdateProgress, which the worker waits on.
#pragma once

#include "state/JobPause.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace velquin
{

// Run modes of the worker.
enum WorkerMode : int
{
    kModeNone = 0,
    kModeScan = 1,
    kModeSave = 3,
    kModeLoadFolder = 4,
};

struct JobProgress
{
    std::atomic<bool> m_bStopProcess{false};
    // Mode of the running worker; kModeNone when none runs. Atomic: the worker clears it as it ends while
    // the window reads it (a close request, a row chosen while a folder loads).
    std::atomic<int> m_nRunningMode{kModeNone};
    bool m_bClearMailGrid = false; // a folder load began: the grid empties when its first row arrives
    int m_nProgressPhase = 0;      // 1 scanning or listing, 2 reading items, 3 saving
    std::string m_strProgressItem;
    std::string m_strProgressFolder;
    int64_t m_nItemsLoaded = 0; // mail rows the running folder load has sent to the grid
    // The save's items handled so far (saved, repaired, failed, filtered or not supported) and how many
    // its ticked folders hold in all; -1 while they are still being counted. Atomic: the count is made on
    // a thread of the save's own.
    std::atomic<int64_t> m_nSaveItemsDone{0};
    std::atomic<int64_t> m_nSaveItemsTotal{-1};
    // Set by the Stop question while it is open; the save waits at its next step.
    JobPause m_pause;
};

} // namespace velquin
