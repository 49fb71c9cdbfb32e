// The message-file lists of MBX-family folders.
#include "records/FolderEmlFiles.h"

#include <strings.h>

namespace velquin
{

void FolderEmlFileList::AddKeyedValue(const std::string& folder, const std::string& file)
{
    // Folders match exactly here, case included, while FindFolderEmlFiles ignores case, so two
    // spellings of one folder make two entries and a lookup returns the first.
    for (auto& entry : m_entries)
        if (entry.strFolder == folder)
        {
            entry.arrFiles.push_back(file);
            return;
        }
    // A new folder's entry starts with this file and is appended, so entries keep the order in
    // which folders were first met.
    m_entries.push_back({folder, {file}});
}

const FolderEmlFiles* FolderEmlFileList::FindFolderEmlFiles(const std::string& folder) const
{
    for (const auto& entry : m_entries)
        if (::strcasecmp(entry.strFolder.c_str(), folder.c_str()) == 0)
            return &entry;
    return nullptr;
}

} // namespace velquin
