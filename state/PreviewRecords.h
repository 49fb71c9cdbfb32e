// The message shown in the reading pane. The preview worker fills it while the window waits for
// IFrameServices::PreviewReady; the window reads it only after that.
#pragma once

#include "records/MailRecords.h"
#include "records/totalAttachment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct PreviewRecords
{
    MailItemDetail* m_pPreviewItem = nullptr; // row being previewed; owned by the grid
    int64_t m_nPreviewOffset = 0;
    int m_nPreviewSize = 0;
    int m_nPreviewIndex = 0;
    std::string m_strPreviewHtml; // HTML body
    std::string m_strPreviewText; // plain-text body, set only when the HTML body is empty
    std::string m_strPreviewRaw;  // the message as read from the mailbox
    // The bytes of the message to preview, from the source's read until the preview worker has made
    // the bodies and attachments of them; then emptied.
    std::string m_strPreviewMessage;
    std::string m_strAttachmentFolder;
    std::vector<totalAttachment> m_arrPreviewAttachments;
    std::vector<std::string> m_arrPreviewAttachmentPaths;
};

} // namespace velquin
