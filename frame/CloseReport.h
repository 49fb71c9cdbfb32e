// The close-time report: the feedback address, filled with the facts of the machine and the outcome of
// the run, that closing the window stores as UninstallURL under the program's key.
#pragma once

#include "state/ConversionState.h"

#include <string>

namespace velquin
{

// The feedback page with the placeholders that the report fills.
inline constexpr const char* kFeedbackUrlTemplate =
    "https://www.orvanta.example/feedback/Velquin?os=<OS Name>&osbits=<OS32 or OS64>"
    "&outlook=<Outlook Version>&outlookbits=<Outlook32 or Outlook64>&scan=<ScanCompleted or ScanAborted>"
    "&file=<Good or Bad>&save=<SaveCompleted or SaveAborted>";

struct CloseReportFacts
{
    std::string strOsName;         // the operating system's product name
    std::string strOutlookVersion; // empty when no Outlook was found
    std::string strOutlookBits;    // "64", "32" or "Not found"
    std::string strProductName;    // the program key's ProductName; empty when missing
};

// Fills the template: the machine's facts, then the scan, file and save states of the run (a state that
// is empty leaves its placeholder), every space turned into "_", and last every "Velquin" replaced by
// the product name when one is given (so a product name keeps its spaces).
std::string BuildCloseReport(const std::string& urlTemplate, const CloseReportFacts& facts,
                             const ConversionState& state);

// The operating system's name from an os-release text (PRETTY_NAME, else NAME); empty when neither.
std::string OsNameFromOsRelease(const std::string& text);

} // namespace velquin
