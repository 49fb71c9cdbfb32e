// What the reading pane shows of a mail, made from the item a save writes for it: the same bytes
// through the same import (ImportMailItem), so the pane shows the bodies the saved item has and lists
// every attachment it carries, by the name it carries, and nothing the save leaves out.
#pragma once

#include "mapi/MapiMessage.h"
#include "state/IFrameServices.h"
#include "state/PreviewRecords.h"

#include <atomic>
#include <string>

namespace velquin
{

// The file name an attachment of a saved item is listed and saved under for the pane: its file name; an
// attached message its subject (the name Outlook lists it by) with ".eml"; made safe for the disk
// (SafeAttachmentName). "Untitled" (with the attachment's extension) when nothing usable is left.
std::string PreviewAttachmentName(const MapiAttachment& attachment);

// The preview of message (bytes as the source read them): the bytes prepared and imported as every
// save does; the HTML body into preview.m_strPreviewHtml, else the plain body into m_strPreviewText; each
// attachment, hidden pictures of the HTML body too, saved into the attachments folder under its
// PreviewAttachmentName (" (2)" and so on for a name taken already), an attached message as the RFC 822
// message the save keeps of it; their paths into m_arrPreviewAttachmentPaths. Returns the result that
// names them, in the item's order, for the row (PreviewResult::ApplyToRow). Bytes that hold no message
// show no body and list nothing. Stops listing at stop.
PreviewResult ComposeMailPreview(std::string message, PreviewRecords& preview, const std::atomic<bool>& stop);

} // namespace velquin
