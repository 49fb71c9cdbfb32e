// The os-release parser.
#include "platform/OsRelease.h"

#include <fstream>
#include <optional>

namespace velquin
{
namespace
{

bool IsKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The value of one assignment; nullopt when a quote is not closed or text follows the closing quote.
std::optional<std::string> UnquoteValue(std::string_view raw)
{
    if (raw.empty() || (raw.front() != '"' && raw.front() != '\''))
        return std::string(raw);
    const char quote = raw.front();
    std::string value;
    size_t i = 1;
    for (; i < raw.size() && raw[i] != quote; ++i)
    {
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size() &&
            std::string_view("\"\\$`").find(raw[i + 1]) != std::string_view::npos)
            ++i;
        value += raw[i];
    }
    if (i != raw.size() - 1)
        return std::nullopt;
    return value;
}

} // namespace

std::map<std::string, std::string> ParseOsReleaseText(std::string_view text)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimBlanks(text.substr(start, end - start));
        start = end + 1;
        const size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos || equals == 0)
            continue;
        const std::string_view key = line.substr(0, equals);
        bool keyOk = true;
        for (const char c : key)
            keyOk = keyOk && IsKeyChar(c);
        if (!keyOk)
            continue;
        if (std::optional<std::string> value = UnquoteValue(line.substr(equals + 1)))
            values[std::string(key)] = std::move(*value);
    }
    return values;
}

OsRelease OsReleaseOf(const std::map<std::string, std::string>& values)
{
    const auto first = [&values](const char* a, const char* b) -> std::string
    {
        for (const char* key : {a, b})
            if (const auto it = values.find(key); it != values.end() && !it->second.empty())
                return it->second;
        return {};
    };
    OsRelease release{first("PRETTY_NAME", "NAME"), first("VERSION_ID", "VERSION")};
    if (release.strName.empty())
        release.strName = "Linux";
    return release;
}

OsRelease ReadOsRelease(const std::filesystem::path& etcFile, const std::filesystem::path& libFile)
{
    for (const std::filesystem::path& path : {etcFile, libFile})
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        std::string text(64 * 1024, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        return OsReleaseOf(ParseOsReleaseText(text));
    }
    return OsReleaseOf({});
}

} // namespace velquin
