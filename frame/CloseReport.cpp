// The close-time report.
#include "frame/CloseReport.h"

#include "platform/OsRelease.h"

#include <map>

namespace velquin
{
namespace
{

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

std::string BuildCloseReport(const std::string& urlTemplate, const CloseReportFacts& facts,
                             const ConversionState& state)
{
    std::string url = urlTemplate;
    ReplaceAll(url, "<OS Name>", facts.strOsName);
    ReplaceAll(url, "<OS32 or OS64>", "64");
    ReplaceAll(url, "<Outlook Version>", facts.strOutlookVersion);
    ReplaceAll(url, "<Outlook32 or Outlook64>", facts.strOutlookBits);
    if (!state.m_outcome.m_strScanState.empty())
        ReplaceAll(url, "<ScanCompleted or ScanAborted>", state.m_outcome.m_strScanState);
    if (!state.m_selection.m_strFileState.empty())
        ReplaceAll(url, "<Good or Bad>", state.m_selection.m_strFileState);
    if (!state.m_outcome.m_strSaveState.empty())
        ReplaceAll(url, "<SaveCompleted or SaveAborted>", state.m_outcome.m_strSaveState);
    for (char& c : url)
        if (c == ' ')
            c = '_';
    if (!facts.strProductName.empty())
        ReplaceAll(url, "Velquin", facts.strProductName);
    return url;
}

std::string OsNameFromOsRelease(const std::string& text)
{
    // One reading of the os-release rules (quotes, escapes, later assignments win) for the report and
    // the About dialog; the report leaves the name empty where the file names none.
    const std::map<std::string, std::string> values = ParseOsReleaseText(text);
    for (const char* key : {"PRETTY_NAME", "NAME"})
        if (const auto it = values.find(key); it != values.end() && !it->second.empty())
            return it->second;
    return std::string();
}

} // namespace velquin
