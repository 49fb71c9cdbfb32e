// Log rows of scanned mailboxes.
#include "engine/ScanLogRow.h"

#include "state/ConversionState.h"

#include <algorithm>
#include <sys/stat.h>

namespace velquin
{
int64_t FileBytes(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

void LogScannedMailbox(ConversionState& state, IFrameServices& frame, const std::string& path, int64_t bytes,
                       int64_t mails)
{
    LogScannedMailbox(state.m_outcome, frame, path, bytes, mails);
}

void LogScannedMailbox(ConversionOutcome& log, IFrameServices& frame, const std::string& path, int64_t bytes,
                       int64_t mails)
{
    log.m_nLogFileSize = bytes;
    log.m_nLogMailCount = mails;
    frame.AddLogLine(path);
    log.m_nLogMailCount = 0;
}

void LogMailboxFile(ConversionState& state, IFrameServices& frame, const std::string& path, int64_t mails)
{
    LogMailboxFile(state.m_outcome, frame, path, mails);
}

void LogMailboxFile(ConversionOutcome& log, IFrameServices& frame, const std::string& path, int64_t mails)
{
    LogScannedMailbox(log, frame, path, FileBytes(path), mails);
}

int64_t TotalFileBytes(const std::vector<std::string>& files)
{
    int64_t total = 0;
    for (const std::string& file : files)
        total += std::max<int64_t>(FileBytes(file), 0);
    return total;
}

} // namespace velquin
