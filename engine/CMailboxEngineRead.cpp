// The engine's message readers: one message into one grid row and the state's "message just read" fields.
#include "engine/AttachmentNames.h"
#include "engine/CMailboxEngine.h"
#include "engine/LongDateText.h"
#include "engine/MimeRepair.h"
#include "engine/WholeFile.h"
#include "format/MailDate.h"
#include "format/MessageSummary.h"
#include "platform/TextConv.h"
#include "state/ConversionState.h"
#include "state/MailClientTable.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace velquin
{
namespace
{

// A subject this long is cut, so the grid and the progress dialog stay readable.
constexpr size_t kSubjectCutAt = 256;
constexpr size_t kSubjectKept = 250;

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The first Gmail label of a header value "Inbox,Important,..." trimmed.
std::string FirstGmailLabel(const std::string& value)
{
    const std::string labels = Trim(value);
    const size_t comma = labels.find(',');
    return comma == std::string::npos ? labels : Trim(std::string_view(labels).substr(0, comma));
}

} // namespace

void CMailboxEngine::UpdateReadProgress()
{
    // A new phase (the cut of a mailbox, then the reading of its messages) is shown at once.
    if (m_state.m_job.m_nProgressPhase != m_nShownPhase)
    {
        m_nShownPhase = m_state.m_job.m_nProgressPhase;
        m_progressThrottle.Restart();
    }
    if (m_progressThrottle.Due())
        m_frame.UpdateProgress();
}

// A listing reads thousands of messages: the row needs header fields and attachment names only, so
// the summary pass reads those without decoding any body.
void CMailboxEngine::ReadMessage(const std::filesystem::path& file, int number)
{
    std::string bytes;
    if (const WholeFileRead read = ReadWholeFile(file, bytes); !read)
    {
        m_frame.AddLogWarning("Message file " + file.string() + " not listed: " + read.Reason());
        return;
    }
    PrepareMessageForImport(bytes);
    ReadLoaded(SummarizeMessage(bytes), number, false, file);
}

void CMailboxEngine::ReadMessage(std::string_view bytes, int64_t start, int64_t length, int number)
{
    m_nCurrentStart = start;
    m_nCurrentLength = length;
    ReadLoaded(SummarizeMessage(bytes), number, false, {});
}

bool CMailboxEngine::ReadMessageFile(const std::filesystem::path& file, int number)
{
    std::string bytes;
    if (const WholeFileRead read = ReadWholeFile(file, bytes); !read)
    {
        m_frame.AddLogWarning("Message file " + file.string() + " not listed: " + read.Reason());
        return false;
    }
    PrepareMessageForImport(bytes);
    ReadLoaded(SummarizeMessage(bytes), number, true, file);
    return true;
}

void CMailboxEngine::ReadOwnMessage(std::string message, const std::filesystem::path& file, int number)
{
    PrepareMessageForImport(message);
    ReadLoaded(SummarizeMessage(message), number, true, file);
}

void CMailboxEngine::ReadLoaded(const MessageSummary& message, int number, bool ownFile,
                                const std::filesystem::path& file)
{
    auto item = std::make_unique<MailItemDetail>();
    m_state.m_job.m_nProgressPhase = 2;

    // Every field of the message just read is set afresh, also when the message leaves it empty, so a
    // saver never sees the previous message's sender or recipients.
    m_state.m_message.m_arrAttachmentNames.clear();
    m_state.m_message.m_bCurrentHasAttachment = 0;

    if (!ownFile && HasGmailLabels(m_state.m_selection))
        item->strLabel = FirstGmailLabel(message.strGmailLabels);

    // The date the saved item carries, the same on every road: sent, else received, else none (an empty
    // cell, as a saved item without either has no date; never the time of reading or the zero date).
    const OleDate date = ShownMailDate(message.dtSent, message.dtReceived);
    item->dtDate = date;
    item->strDate = FormatLongDateTime(date);
    m_state.m_message.m_dtCurrentDate = date;
    m_state.m_message.m_strCurrentDate = item->strDate;

    item->strTo = m_state.m_message.m_strCurrentTo = message.strTo;
    item->strFrom = m_state.m_message.m_strCurrentFrom = message.strFrom;
    item->strCc = m_state.m_message.m_strCurrentCc = message.strCc;
    item->strBcc = m_state.m_message.m_strCurrentBcc = message.strBcc;

    std::string subject = message.strSubject;
    if (Utf8Length(subject) >= kSubjectCutAt)
        subject = std::string(Utf8PrefixChars(subject, kSubjectKept));
    item->strSubject = subject;
    m_state.m_job.m_strProgressItem = subject;

    // Names go into the row as the safe base names the preview saves them under: a "/" inside a name
    // would otherwise split it in the "/"-separated names text.
    const auto& attachments = message.arrAttachmentNames;
    for (const std::string& fileName : attachments)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        std::string name = SafeAttachmentName(fileName);
        if (ownFile)
        {
            item->nHasAttachment = 1;
            m_state.m_message.m_bCurrentHasAttachment = true;
            m_state.m_message.m_arrAttachmentNames.push_back(std::move(name));
        }
        else
        {
            // An attachment without a name (an attached message, a delivery report) is an attachment
            // all the same: the row shows the clip, and the preview names it by its type.
            item->nHasAttachment = 1;
            m_state.m_message.m_bCurrentHasAttachment = true;
            if (!name.empty())
                m_state.m_message.m_arrAttachmentNames.push_back(std::move(name));
        }
    }

    if (ownFile)
    {
        item->strSourceFile = file.string();
    }
    else
    {
        item->nStartOffset = m_nCurrentStart;
        item->nLength = static_cast<int32_t>(static_cast<uint64_t>(m_nCurrentLength) & 0xffffffffu);
    }

    for (const std::string& name : m_state.m_message.m_arrAttachmentNames)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        item->strAttachmentNames += name;
        item->strAttachmentNames += '/';
    }
    item->nAttachmentCount = item->nHasAttachment ? static_cast<int32_t>(attachments.size()) : 0;

    m_frame.AddMailRow(std::move(item), number);
    // Reported once the row is in the grid, so the dialog's count is the grid's.
    ++m_state.m_job.m_nItemsLoaded;
    UpdateReadProgress();
}

} // namespace velquin
