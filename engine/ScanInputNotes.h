// Where the scans leave what they saw of the input for the save (records/ScannedInputs.h): the files they
// took with their state, the message files of each folder, and every file or folder they passed over
// although mail may be in it. One rule for every source: a file or folder passed over is named in the log
// and kept, and every save of the folder it lies in counts it as not saved and names it.
#pragma once

#include "platform/InputFolder.h"
#include "state/IFrameServices.h"
#include "state/ScanRecords.h"

#include <exception>
#include <string>
#include <vector>

namespace velquin
{

// Names the file or folder at path that the scan did not take (it could not be read, or it is no mail
// where the client keeps mail) in the log, and keeps it for the save. Each path is named once, however
// many walks meet it.
void NotePassedOver(ScanRecords& scan, IFrameServices& frame, const std::string& path,
                    const std::string& why);

// What a walk passes over of a folder it lists, one rule on every road: the folder itself when it could
// not be listed (listError: why, in InputListError's words; empty when it was listed), and each pipe,
// socket or device in it (special, by path), which no walk opens.
std::vector<PassedOverInput> ListingPassedOver(const std::string& folder, const std::string& listError,
                                               const std::vector<std::string>& special);
// The same, each named and kept (NotePassedOver).
void NoteFolderListing(ScanRecords& scan, IFrameServices& frame, const std::string& folder,
                       const std::string& listError, const std::vector<std::string>& special);

// Names the folder whose scan ended on error, and the reason, in the log, and keeps it for the save: the
// tree shows what the scan had reached, and every save of the folder names the rest as not saved. Each
// source's scan entry catches what its walk throws and hands it here, never dropping it.
void NoteScanEndedOnError(ScanRecords& scan, IFrameServices& frame, const std::string& folder,
                          const std::exception& error);

// Names in the log the folder whose load (its items for a view) ended on error, and the reason: the view
// shows only what was read before. A save reads every folder afresh, so it owes nothing for it.
void NoteLoadEndedOnError(IFrameServices& frame, const std::string& folder, const std::exception& error);

// The words of the outcome's line for what the scan passed over: "passed over: PATH: WHY; ...".
std::string PassedOverText(const PassedOverInput& input);

// Keeps a mailbox or message file that the scan took, as it was then.
void RecordScannedFile(ScanRecords& scan, const std::string& path, const InputFileState& state);

// Keeps the message files that the scan found in folder (one message per file), in the order listed.
void RecordFolderFiles(ScanRecords& scan, const std::string& folder, const std::vector<std::string>& files);

} // namespace velquin
