// The conversion-log rows of the mailboxes a scan finds, with the facts each row shows set for that
// mailbox alone: its size and the messages counted in it. The row's start time is the one the scan left
// in m_strLogTime.
#pragma once

#include "state/ConversionOutcome.h"
#include "state/IFrameServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

class ConversionState;

// The row of a mailbox file or folder: bytes its size (negative: not known, no size shown), mails the
// messages the scan counted in it (0: not counted, no count shown). No count is left behind for the
// next row.
void LogScannedMailbox(ConversionState& state, IFrameServices& frame, const std::string& path, int64_t bytes,
                       int64_t mails = 0);
// The same for a reader that holds the log facts' section alone.
void LogScannedMailbox(ConversionOutcome& log, IFrameServices& frame, const std::string& path, int64_t bytes,
                       int64_t mails = 0);

// The row of a mailbox file, its size read from the file now (none when it cannot be read).
void LogMailboxFile(ConversionState& state, IFrameServices& frame, const std::string& path,
                    int64_t mails = 0);
void LogMailboxFile(ConversionOutcome& log, IFrameServices& frame, const std::string& path,
                    int64_t mails = 0);

// The size of a regular file, as a log row shows it; -1 when there is none at path.
int64_t FileBytes(const std::string& path);

// The bytes of the files together; a file that cannot be read adds nothing.
int64_t TotalFileBytes(const std::vector<std::string>& files);

} // namespace velquin
