// The scans' report of links passed over.
#include "engine/PassedOverLinks.h"

#include "state/ConversionState.h"

namespace velquin
{

// The ConversionState overload only forwards to the ScanRecords one on state.m_scan, so the count
// and the warning are kept in one place.
void ReportLinkPassedOver(ConversionState& state, IFrameServices& frame, const std::string& path)
{
    ReportLinkPassedOver(state.m_scan, frame, path);
}

void ReportLinkPassedOver(ScanRecords& scan, IFrameServices& frame, const std::string& path)
{
    scan.m_nLinksPassedOver += 1;
    frame.AddLogWarning(LinkPassedOverText(path));
}

LinkPassedOver ReportLinksPassedOver(ConversionState& state, IFrameServices& frame)
{
    return ReportLinksPassedOver(state.m_scan, frame);
}

// The reporter captures scan and frame by reference, so both must outlive every call made through
// it.
LinkPassedOver ReportLinksPassedOver(ScanRecords& scan, IFrameServices& frame)
{
    return [&scan, &frame](const std::string& path) { ReportLinkPassedOver(scan, frame, path); };
}

} // namespace velquin
