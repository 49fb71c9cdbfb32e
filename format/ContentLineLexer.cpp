// Content lines into name, parameters and value, by one scan over the line.
#include "format/ContentLineLexer.h"

#include "platform/AsciiText.h"

namespace velquin
{
namespace
{

// The index just past the quoted run that opens at text[i], or i + 1 when no quote closes it.
size_t SkipQuotedRun(std::string_view text, size_t i)
{
    const size_t close = text.find('"', i + 1);
    return close == std::string_view::npos ? i + 1 : close + 1;
}

// Moves i to the first of the delimiters outside quoted runs, or to the end.
void ScanTo(std::string_view text, size_t& i, std::string_view delimiters)
{
    while (i < text.size() && delimiters.find(text[i]) == std::string_view::npos)
        i = text[i] == '"' ? SkipQuotedRun(text, i) : i + 1;
}

} // namespace

bool LexContentLine(std::string_view text, ContentLine& line, size_t maxParameters)
{
    line.arrParams.clear();
    line.nParameters = 0;
    line.value = std::string_view();
    size_t i = 0;
    while (i < text.size() && text[i] != ';' && text[i] != ':')
        ++i;
    line.name = TrimAsciiView(text.substr(0, i));
    while (i < text.size() && text[i] == ';')
    {
        const size_t start = ++i;
        while (i < text.size() && text[i] != '=' && text[i] != ';' && text[i] != ':')
            ++i;
        ContentLineParameter param;
        param.name = TrimAsciiView(text.substr(start, i - start));
        if (i < text.size() && text[i] == '=')
        {
            const size_t from = ++i;
            ScanTo(text, i, ";:");
            param.value = text.substr(from, i - from);
            param.bHasValue = true;
        }
        if (line.nParameters++ < maxParameters)
            line.arrParams.push_back(param);
    }
    if (i >= text.size() || text[i] != ':')
        return false;
    line.value = text.substr(i + 1);
    return true;
}

std::vector<std::string_view> SplitParameterValues(std::string_view value)
{
    std::vector<std::string_view> pieces;
    size_t start = 0, i = 0;
    while (true)
    {
        ScanTo(value, i, ",");
        pieces.push_back(value.substr(start, i - start));
        if (i >= value.size())
            return pieces;
        start = ++i;
    }
}

std::string UnquoteParameterValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();)
    {
        const size_t end = value[i] == '"' ? SkipQuotedRun(value, i) : i + 1;
        if (end == i + 1)
        {
            out += value[i++];
            continue;
        }
        const std::string_view run = value.substr(i + 1, end - i - 2);
        for (size_t k = 0; k < run.size(); ++k)
        {
            const char next = k + 1 < run.size() ? run[k + 1] : '\0';
            if (run[k] == '^' && (next == 'n' || next == '^' || next == '\''))
            {
                out += next == 'n' ? '\n' : next == '^' ? '^' : '"';
                ++k;
            }
            else
                out += run[k];
        }
        i = end;
    }
    return out;
}

std::string UnescapeContentText(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size())
        {
            out += c;
            continue;
        }
        const char next = value[i + 1];
        if (next == 'n' || next == 'N')
            out += '\n';
        else if (next == ',' || next == ';' || next == ':' || next == '\\')
            out += next;
        else
        {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace velquin
