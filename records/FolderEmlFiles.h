// The message files of each MBX-family folder, as the folder walk found them: the savers read a folder
// of message files from this list instead of cutting a mailbox. Filled during a scan, read by the loads
// and the savers, emptied with the rest of the scan's records when a new selection is scanned.
#pragma once

#include <string>
#include <vector>

namespace velquin
{

struct FolderEmlFiles
{
    std::string strFolder;
    std::vector<std::string> arrFiles; // in the order found
};

class FolderEmlFileList
{
public:
    // Appends file to the entry of folder, making the entry when it is new.
    void AddKeyedValue(const std::string& folder, const std::string& file);

    // The first entry whose folder equals folder, ignoring case; nullptr when none.
    const FolderEmlFiles* FindFolderEmlFiles(const std::string& folder) const;

private:
    std::vector<FolderEmlFiles> m_entries;
};

} // namespace velquin
