// Version numbers and the version file of the update server.
#include "update/UpdateVersion.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <vector>

namespace velquin
{
namespace
{

// CR is included so that lines from CRLF files trim cleanly.
constexpr std::string_view kBlanks = " \t\r\n\v\f";

// Nine digits at most, so no number can overflow; more is no version anyone writes.
std::optional<uint32_t> ParseNumber(std::string_view piece)
{
    // Nine digits allow at most 999,999,999, which is below the uint32 limit of 4,294,967,295, so
    // value * 10 + digit never overflows. An empty piece, as in "1..2", fails.
    if (piece.empty() || piece.size() > 9)
        return std::nullopt;
    uint32_t value = 0;
    for (const char c : piece)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

std::vector<std::string_view> SplitAtDots(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        // At npos, substr takes the rest of the text: "1.2." gives "1", "2", "", and that empty
        // last piece then fails ParseNumber.
        pieces.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return pieces;
        start = dot + 1;
    }
}

std::optional<UpdateVersion> ParseNumbers(const std::vector<std::string_view>& pieces)
{
    UpdateVersion version;
    // Only the first four pieces are read, and later ones are not even checked, so "1.2.3.4.x"
    // gives 1.2.3.4. Fewer pieces leave zeros behind: "5.1" gives 5.1.0.0.
    for (size_t i = 0; i < pieces.size() && i < 4; ++i)
    {
        const std::optional<uint32_t> number = ParseNumber(pieces[i]);
        if (!number)
            return std::nullopt;
        version.n[i] = *number;
    }
    return version;
}

} // namespace

std::string UpdateVersion::Text() const
{
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
           std::to_string(n[3]);
}

std::optional<UpdateVersion> ParseInstalledVersion(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return ParseNumbers(SplitAtDots(text));
}

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

std::optional<VersionFileLine> ParseVersionFileLine(std::string_view line)
{
    line = TrimAsciiView(line, kBlanks);

    // The version ends at the first white space: its own text, not a rewriting of it, tells where the
    // file name starts, so "02.0.0.0 setup.bin" names "setup.bin".
    const size_t gap = std::min(line.find_first_of(kBlanks), line.size());
    const std::vector<std::string_view> pieces = SplitAtDots(line.substr(0, gap));
    // Unlike the installed version, a version file line must have all four numbers, so "1.2.3
    // setup.exe" is skipped.
    if (pieces.size() < 4)
        return std::nullopt;
    std::optional<UpdateVersion> version = ParseNumbers(pieces);
    if (!version)
        return std::nullopt;
    const std::string_view file = TrimAsciiView(line.substr(gap), kBlanks);
    if (!IsPlainFileName(file))
        return std::nullopt;
    return VersionFileLine{*version, std::string(file)};
}

int VersionCheck::Result() const
{
    // These numbers are the same values as CheckResult's Both, Upgrade, Update and UpToDate.
    if (upgrade && update)
        return 3;
    if (upgrade)
        return 2;
    if (update)
        return 1;
    return 9;
}

VersionCheck CompareVersionFile(const UpdateVersion& installed, std::string_view text)
{
    VersionCheck check;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::optional<VersionFileLine> line = ParseVersionFileLine(text.substr(start, end - start));
        // start moves on before any continue, so a skipped line cannot make the loop repeat
        // forever.
        start = end + 1;
        if (!line || line->version <= installed)
            continue;
        std::optional<VersionFileLine>& kind =
            line->version.n[0] > installed.n[0] ? check.upgrade : check.update;
        // The newest of each kind is offered, whatever order the lines come in.
        if (!kind || kind->version < line->version)
            kind = line;
    }
    return check;
}

} // namespace velquin
