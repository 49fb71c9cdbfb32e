// The worker of every scan, folder load and save: one Run per job, on the job's own thread, while the
// window waits in the progress dialog. It takes the chosen client's source object from the client table, does
// the job, and ends with the notice that tells the window how the job ended.
#pragma once

#include "scan/WorkerSources.h"
#include "state/ConversionState.h"
#include "state/IFrameServices.h"

#include <memory>

namespace velquin
{

class CProgressThread
{
public:
    // The table is the program's own unless a test hands in fakes.
    CProgressThread(ConversionState& state, IFrameServices& frame,
                    const WorkerSourceTable& sources = DefaultWorkerSources());

    // kModeScan, kModeSave or kModeLoadFolder; any other mode runs only the common tail.
    int m_nMode = -1;

    // Does the whole job. The stop request of an earlier job is cleared first, so a late Stop never
    // aborts the next job. Exceptions of a source are the caller's (the job runner keeps them).
    void Run();

private:
    void RunScan();
    // The log row of a scanned file, with that file's size (none when it cannot be read).
    void LogScannedFile(const std::string& path);
    void RunLoadFolder();
    void RunSave();
    void ScanChosenFile(const std::string& path, int index);
    // The run's source object of the chosen client (ClientSource), made on first use; null when the
    // table has no maker for it.
    IMailSource* Source();

    ConversionState& m_state;
    IFrameServices& m_frame;
    WorkerSourceTable m_table; // a copy: a caller's table may be a temporary
    std::unique_ptr<IMailSource> m_pSource;
    bool m_bSourceMade = false;
};

} // namespace velquin
