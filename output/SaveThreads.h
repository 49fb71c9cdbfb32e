// How many worker threads a save uses: one per core unless the user's setting or the environment says
// otherwise.
#pragma once

#include "state/ConversionState.h"

namespace velquin
{

// The most workers a save starts, whatever is asked: past this the one writer cannot keep up anyway.
inline constexpr unsigned kMaxSaveThreads = 64;

// The worker threads of a save: VELQUIN_SAVE_THREADS when it is set to a whole number from 1 (what tests
// and measurements force), else the setting (m_nSaveThreads), else the machine's cores. 1 is a save on one
// thread.
unsigned SaveThreadCount(const OutputChoices& output);

// The user's setting, SaveThreads of the program's user key (a number of threads; 0 or absent for one per
// core). Read into m_nSaveThreads when a save starts.
unsigned ReadSaveThreadsSetting();

} // namespace velquin
