// Where the scans report the links they meet below the chosen folder: each is counted in the scan
// records and named in the conversion log, so a file or folder the scan would not follow is never
// missing without a word.
#pragma once

#include "platform/InputFolder.h"
#include "state/IFrameServices.h"
#include "state/ScanRecords.h"

namespace velquin
{

class ConversionState;

// Counts the link at path in m_nLinksPassedOver and adds its warning to the log.
void ReportLinkPassedOver(ConversionState& state, IFrameServices& frame, const std::string& path);
// The same for a reader that holds the scan's records alone.
void ReportLinkPassedOver(ScanRecords& scan, IFrameServices& frame, const std::string& path);

// The same as a reporter for the walks that take one.
LinkPassedOver ReportLinksPassedOver(ConversionState& state, IFrameServices& frame);
LinkPassedOver ReportLinksPassedOver(ScanRecords& scan, IFrameServices& frame);

} // namespace velquin
