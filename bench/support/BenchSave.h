// Saves one benchmark mailbox through the save job, as the Save command does for a ticked Inbox of a
// Thunderbird profile, and measures the run.
#pragma once

#include <cstdint>
#include <filesystem>

namespace velquin::bench
{

struct BenchSaveResult
{
    int64_t nWritten = 0; // mails written, with or without a named repair
    int64_t nFailed = 0;
    bool bComplete = false;
    double seconds = 0;   // wall clock of the save alone
    long nPeakRssKib = 0; // of the process so far
};

// Saves mbox as the Inbox of a one-folder tree into outDir (created) as outputType (a new PST for
// kOutputPst), log lines going to stderr.
BenchSaveResult SaveMailboxAsInbox(const std::filesystem::path& mbox, const std::filesystem::path& outDir,
                                   int outputType);

} // namespace velquin::bench
