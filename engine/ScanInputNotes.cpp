// What the scans keep of the input for the save.
#include "engine/ScanInputNotes.h"

#include <new>

namespace velquin
{

// The set holds paths, so a second note for the same path is dropped whole, even with another
// reason: arrPassedOver keeps the first reason, and the log warns once.
void NotePassedOver(ScanRecords& scan, IFrameServices& frame, const std::string& path, const std::string& why)
{
    if (!scan.m_inputs.setPassedOver.insert(path).second)
        return;
    scan.m_inputs.arrPassedOver.push_back({path, why});
    frame.AddLogWarning("Passed over " + path + ": " + why + "; a save names it as not saved");
}

// Only builds the list and records nothing: a listing error comes first and names the folder, then
// one entry for each special file in the given order; with no error and no special files the list
// is empty.
std::vector<PassedOverInput> ListingPassedOver(const std::string& folder, const std::string& listError,
                                               const std::vector<std::string>& special)
{
    std::vector<PassedOverInput> passed;
    if (!listError.empty())
        passed.push_back({folder, "the folder could not be listed (" + listError + ")"});
    for (const std::string& path : special)
        passed.push_back({path, SpecialFileText()});
    return passed;
}

void NoteFolderListing(ScanRecords& scan, IFrameServices& frame, const std::string& folder,
                       const std::string& listError, const std::vector<std::string>& special)
{
    for (const PassedOverInput& input : ListingPassedOver(folder, listError, special))
        NotePassedOver(scan, frame, input.strPath, input.strWhy);
}

namespace
{

// A bad_alloc's what() text is implementation-defined, so a fixed "out of memory" is used instead.
std::string ErrorText(const std::exception& error)
{
    return dynamic_cast<const std::bad_alloc*>(&error) ? "out of memory" : error.what();
}

} // namespace

// Unlike NotePassedOver, this does not check the set first: the folder is inserted and its entry
// appended even when it was noted already.
void NoteScanEndedOnError(ScanRecords& scan, IFrameServices& frame, const std::string& folder,
                          const std::exception& error)
{
    const std::string why = "its scan ended on an error (" + ErrorText(error) + ")";
    scan.m_inputs.setPassedOver.insert(folder);
    scan.m_inputs.arrPassedOver.push_back({folder, why, true});
    frame.AddLogWarning("The scan of " + folder + " ended early: " + why +
                        "; what it had not reached is not shown, and a save names it as not saved");
}

// Only logs: nothing goes into the scan records, so a load that ends early adds no passed-over
// entry for the save.
void NoteLoadEndedOnError(IFrameServices& frame, const std::string& folder, const std::exception& error)
{
    frame.AddLogWarning("The load of " + folder + " ended early on an error (" + ErrorText(error) +
                        "); the view shows what it had read before");
}

// bPartly picks the ending: a partial entry says what the scan had not reached was not saved, and
// any other entry says nothing was.
std::string PassedOverText(const PassedOverInput& input)
{
    return "passed over: " + input.strPath + ": " + input.strWhy +
           (input.bPartly ? "; what the scan had not reached of it was not saved"
                          : "; nothing of it was saved");
}

void RecordScannedFile(ScanRecords& scan, const std::string& path, const InputFileState& state)
{
    // operator[] replaces: a file recorded again keeps only its latest state.
    scan.m_inputs.mapFiles[path] = state;
}

void RecordFolderFiles(ScanRecords& scan, const std::string& folder, const std::vector<std::string>& files)
{
    // A folder listed again keeps only its latest file list.
    scan.m_inputs.mapFolderFiles[folder] = files;
}

} // namespace velquin
