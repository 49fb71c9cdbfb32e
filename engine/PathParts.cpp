// Last and parent path parts and the folder depth table.
#include "engine/PathParts.h"

#include "state/ConversionState.h"

#include <algorithm>
#include <filesystem>

namespace velquin
{

namespace
{
// The native separator is narrowed to one char, and each helper below counts or splits only at
// that character.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
}

std::string GetLastPathPart(const std::string& path)
{
    // With '/' as separator, "mail/inbox/work" gives "work" here and "mail/inbox" from
    // GetParentPathPart.
    size_t at = path.rfind(kSeparator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string GetParentPathPart(const std::string& path)
{
    size_t at = path.rfind(kSeparator);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

int CountPathSeparators(const std::string& path)
{
    return static_cast<int>(std::count(path.begin(), path.end(), kSeparator));
}

void BuildFolderDepthTable(ConversionState& state)
{
    BuildFolderDepthTable(state.m_scan, state.m_selection.m_strSelectedPath, state.m_job.m_bStopProcess);
}

void BuildFolderDepthTable(ScanRecords& scan, const std::string& chosenPath, const std::atomic<bool>& stop)
{
    // A stop before the start leaves both depth fields and the table as they were.
    if (stop)
        return;
    // Depths are absolute separator counts, so both bounds start at the chosen path's count; for
    // example, chosen "/m/box" gives 2 and an entry "/m/box/a/b" raises the maximum to 4, while
    // the minimum stays at 2.
    int base = CountPathSeparators(chosenPath);
    scan.m_nMinFolderDepth = base;
    scan.m_nMaxFolderDepth = base;
    for (const auto& entry : scan.m_arrHierarchy)
    {
        // A stop mid-way leaves the table with the entries read so far and the maximum counted
        // over those only.
        if (stop)
            break;
        BasicInfo info;
        info.strPath = entry.strPath;
        info.nDepth = CountPathSeparators(entry.strPath);
        info.nEmpty = entry.nEmpty;
        info.nKind = entry.nKind;
        scan.m_nMaxFolderDepth = std::max(scan.m_nMaxFolderDepth, info.nDepth);
        // Entries are appended in m_arrHierarchy's order, one for each entry read.
        scan.m_arrBasicInfo.push_back(info);
    }
}

} // namespace velquin
