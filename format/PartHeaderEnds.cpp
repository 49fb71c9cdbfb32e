// Where part headers end without an empty line, and the bytes with that line put in.
#include "format/PartHeaderEnds.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace velquin
{
namespace
{

// More distinct boundaries than this are not looked for: no mail nests that many multiparts.
constexpr size_t kMaxBoundaries = 64;

bool IsBoundaryStop(char c)
{
    return c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
}

// Every boundary the message declares ("boundary=value" or "boundary=\"value\"", any letter case).
std::vector<std::string_view> DeclaredBoundaries(std::string_view message)
{
    static constexpr std::string_view kKey = "boundary";
    std::vector<std::string_view> out;
    for (size_t at = message.find('='); at != std::string_view::npos && out.size() < kMaxBoundaries;
         at = message.find('=', at + 1))
    {
        if (at < kKey.size() ||
            ::strncasecmp(message.data() + at - kKey.size(), kKey.data(), kKey.size()) != 0)
            continue;
        size_t start = at + 1;
        size_t end = start;
        if (start < message.size() && message[start] == '"')
        {
            end = message.find('"', ++start);
            if (end == std::string_view::npos)
                continue;
        }
        else
            while (end < message.size() && !IsBoundaryStop(message[end]))
                ++end;
        const std::string_view boundary = message.substr(start, end - start);
        if (!boundary.empty() && std::find(out.begin(), out.end(), boundary) == out.end())
            out.push_back(boundary);
    }
    return out;
}

std::string_view TrimEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

enum class Delimiter
{
    None,
    Open,
    Close,
};

Delimiter DelimiterKind(std::string_view line, const std::vector<std::string_view>& boundaries)
{
    if (!line.starts_with("--"))
        return Delimiter::None;
    line = TrimEnd(line.substr(2));
    for (const std::string_view boundary : boundaries)
    {
        if (!line.starts_with(boundary))
            continue;
        const std::string_view rest = line.substr(boundary.size());
        if (rest.empty())
            return Delimiter::Open;
        if (rest == "--")
            return Delimiter::Close;
    }
    return Delimiter::None;
}

// "Name:" with a name of printable characters (RFC 5322 ftext), white space allowed before the colon.
bool IsHeaderField(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 0x7f && line[i] != ':')
        ++i;
    if (i == 0)
        return false;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i < line.size() && line[i] == ':';
}

} // namespace

std::optional<std::string> EndPartHeaders(std::string_view message)
{
    const std::vector<std::string_view> boundaries = DeclaredBoundaries(message);
    if (boundaries.empty())
        return std::nullopt;
    std::vector<size_t> inserts; // line starts that get an empty line before them
    bool inHeader = false;
    size_t pos = 0;
    while (pos < message.size())
    {
        // Outside a part header only delimiter lines matter: jump from one "--" line start to the next.
        if (!inHeader && message.compare(pos, 2, "--") != 0)
        {
            const size_t next = message.find("\n--", pos);
            if (next == std::string_view::npos)
                break;
            pos = next + 1;
        }
        const size_t lf = message.find('\n', pos);
        const size_t end = lf == std::string_view::npos ? message.size() : lf;
        const std::string_view line = message.substr(pos, end - pos);
        const Delimiter kind = DelimiterKind(line, boundaries);
        if (kind != Delimiter::None)
            inHeader = kind == Delimiter::Open;
        else if (inHeader && TrimEnd(line).empty())
            inHeader = false;
        else if (inHeader && line[0] != ' ' && line[0] != '\t' && !IsHeaderField(line))
        {
            inserts.push_back(pos);
            inHeader = false;
        }
        pos = end + 1;
    }
    if (inserts.empty())
        return std::nullopt;
    std::string out;
    out.reserve(message.size() + inserts.size() * 2);
    size_t from = 0;
    for (const size_t at : inserts)
    {
        out.append(message, from, at - from);
        // The line end of the line before, so a CR LF message stays CR LF.
        out += at >= 2 && message[at - 2] == '\r' ? "\r\n" : "\n";
        from = at;
    }
    out.append(message, from);
    return out;
}

} // namespace velquin
