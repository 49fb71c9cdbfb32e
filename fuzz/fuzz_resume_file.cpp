// Fuzzes the reader of the resume file Setting.xml (the XML parse and the fixed layout older files are
// read by): what it reads must come back the same from the text written for it.
#include "frame/SettingsXml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ResumeSelection read = ReadSettingsXml(std::string(reinterpret_cast<const char*>(data), size));
    // No path holds a zero byte, and the XML reader stops at one: such a text is not written back.
    const auto holdsZero = [](const std::string& path) { return path.find('\0') != std::string::npos; };
    if (holdsZero(read.strFolder) || std::any_of(read.arrFiles.begin(), read.arrFiles.end(), holdsZero))
        return 0;
    const int code = read.nClientCode.value_or(0);
    std::string written;
    if (!read.arrFiles.empty())
        written = BuildSettingsXml(code, "", &read.arrFiles);
    else if (!read.strFolder.empty())
        written = BuildSettingsXml(code, read.strFolder);
    else
        return 0;
    const ResumeSelection back = ReadSettingsXml(written);
    if (back.nClientCode.value_or(0) != code || back.arrFiles != read.arrFiles ||
        (read.arrFiles.empty() && back.strFolder != read.strFolder))
        std::abort();
    return 0;
}
