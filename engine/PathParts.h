// Path helpers of the folder scans: the last and parent parts of a path at the native separator, and
// the depth table the tree builders read.
#pragma once

#include "state/ScanRecords.h"

#include <atomic>
#include <string>

namespace velquin
{

class ConversionState;

// The text after the last separator; the whole text when it has none (empty when it ends in one).
std::string GetLastPathPart(const std::string& path);
// The text before the last separator; empty when it has none.
std::string GetParentPathPart(const std::string& path);
// Number of native separators in the text.
int CountPathSeparators(const std::string& path);

// Fills m_arrBasicInfo from m_arrHierarchy with each entry's depth (its separator count) and sets
// m_nMinFolderDepth and m_nMaxFolderDepth. Stops early when the stop flag is set.
void BuildFolderDepthTable(ConversionState& state);
// The same for a reader that holds the scan's records alone: the depths count from the chosen path.
void BuildFolderDepthTable(ScanRecords& scan, const std::string& chosenPath, const std::atomic<bool>& stop);

} // namespace velquin
