// What the scans keep of the input for the save.
#include "engine/ScanInputNotes.h"

namespace velquin
{

void NotePassedOver(ScanRecords& scan, IFrameServices& frame, const std::string& path, const std::string& why)
{
    if (!scan.m_inputs.setPassedOver.insert(path).second)
        return;
    scan.m_inputs.arrPassedOver.push_back({path, why});
    frame.AddLogWarning("Passed over " + path + ": " + why + "; a save names it as not saved");
}

std::string PassedOverText(const PassedOverInput& input)
{
    return "passed over: " + input.strPath + ": " + input.strWhy + "; nothing of it was saved";
}

void RecordScannedFile(ScanRecords& scan, const std::string& path, const InputFileState& state)
{
    scan.m_inputs.mapFiles[path] = state;
}

void RecordFolderFiles(ScanRecords& scan, const std::string& folder, const std::vector<std::string>& files)
{
    scan.m_inputs.mapFolderFiles[folder] = files;
}

} // namespace velquin
