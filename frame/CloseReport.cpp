// The close-time report.
#include "frame/CloseReport.h"

#include <sstream>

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

std::string Unquote(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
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
    if (!state.m_strScanState.empty())
        ReplaceAll(url, "<ScanCompleted or ScanAborted>", state.m_strScanState);
    if (!state.m_strFileState.empty())
        ReplaceAll(url, "<Good or Bad>", state.m_strFileState);
    if (!state.m_strSaveState.empty())
        ReplaceAll(url, "<SaveCompleted or SaveAborted>", state.m_strSaveState);
    for (char& c : url)
        if (c == ' ')
            c = '_';
    if (!facts.strProductName.empty())
        ReplaceAll(url, "Velquin", facts.strProductName);
    return url;
}

std::string OsNameFromOsRelease(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, name, pretty;
    while (std::getline(lines, line))
    {
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            pretty = Unquote(line.substr(12));
        else if (line.rfind("NAME=", 0) == 0)
            name = Unquote(line.substr(5));
    }
    return pretty.empty() ? name : pretty;
}

} // namespace velquin
