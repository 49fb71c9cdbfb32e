// What a source answers for a mail folder kept as message files, one message a file: each file as the
// one test (engine/MailFileProbe.h) finds it now, so that the save reads and counts each file from the
// source's answer alone.
#pragma once

#include "engine/MailFileProbe.h"
#include "state/IMailSource.h"
#include "state/ScanRecords.h"
#include "state/SourceSelection.h"

#include <functional>
#include <string>
#include <vector>

namespace velquin
{

// files, in order, then each message file the scan listed in folder that files lack (gone since the
// scan), each as what it holds now:
// - a file of its source's own wrapping (wraps, when given, says which) is taken whole;
// - a header field first: one message from where its header begins; no bytes: an empty message;
// - a From_ line first: a mailbox the save cuts;
// - a file that cannot be opened (gone, a link or a pipe put in its place) or holds no mail: one loss,
//   named. The others go on.
// folder is the folder files were listed from (empty for a list the scan kept itself), listError why it
// could not be listed (empty when it was).
NodeMails MessageFilesNode(const ScanRecords& scan, const SourceSelection& selection,
                           const std::vector<std::string>& files, std::string folder = {},
                           std::string listError = {},
                           const std::function<bool(const std::string&)>& wraps = {});
// The same for files a listing has taken already (MessageFileOf), so that no file is opened twice.
NodeMails MessageFilesNode(const ScanRecords& scan, const SourceSelection& selection,
                           std::vector<MessageFile> taken, std::string folder, std::string listError);

// How a file of such a folder is taken from what probe found of it.
MessageFile MessageFileOf(const std::string& file, const MailFileProbe& probe);

} // namespace velquin
