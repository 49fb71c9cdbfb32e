// The attachments that a mail's document (RTF, HTML, PDF) cannot hold, saved as files of their own beside
// it: in a folder named after the document ("Report1 attachments" beside "Report1.pdf"), each under its own
// name made safe, a message attached as a message as an ".eml" file.
//
// What it promises:
//  1. Nothing is overwritten and nothing is mixed into what stands there: the folder is new (a taken name
//     gets a number, as a document's does), and every file in it takes a name no other file has.
//  2. No name leaves the output folder: attachment names are reduced to one safe path component.
//  3. A file appears whole or not at all; one that cannot be written is named with the reason, and the
//     others are still written.
#pragma once

#include "mapi/MapiMessage.h"
#include "records/ItemRepair.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

// The attachments of item that its document of outputType does not hold: every attachment for RTF and
// PDF, whose documents hold the headers and the text; for HTML every one but the pictures the document
// shows inline. None for the other output kinds, whose files hold every attachment.
std::vector<const MapiAttachment*> AttachmentsBesideDocument(const MapiMessage& item, int outputType);

// Makes the attachments folder beside document: the document's name without its extension, then
// " attachments" ("Report1 attachments" for "Report1.pdf"), numbered like a file when that name is taken
// ("Report11 attachments"); the suffix is kept whole whatever cut a long name needs. Returns it. Throws
// CRdoError (WriteFailed, naming the folder and the system's reason) when no folder can be made.
std::filesystem::path ClaimAttachmentFolder(const std::filesystem::path& document);

// The file name an attachment is saved under, split into its name and extension (with the dot), both made
// safe: its long file name, else its short one, else its display name, else "attachment" and its number
// (from 1); a message attached as a message is an ".eml" file.
struct AttachmentFileName
{
    std::string strName;
    std::string strExtension;
};
AttachmentFileName FileNameOfAttachment(const MapiAttachment& attachment, size_t number);

struct BesideResult
{
    int64_t nSaved = 0;
    // One repair (AttachmentNotKept) per attachment that could not be saved, naming it and why.
    std::vector<ItemRepair> arrNotKept;
};

// Writes each attachment into folder, which ClaimAttachmentFolder made. An attachment that holds no data
// (neither bytes nor a message), whose bytes are missing from its message (bDataMissing) or that cannot be
// written is named in arrNotKept, and no file stands in for it.
BesideResult WriteAttachmentsBeside(const std::filesystem::path& folder,
                                    const std::vector<const MapiAttachment*>& attachments);

// Every attachment named as not kept, for reason (the folder could not be made).
BesideResult AttachmentsNotKept(const std::vector<const MapiAttachment*>& attachments,
                                const std::string& reason);

} // namespace velquin
