// Filter-row text matching.
#include "frame/GridFilterText.h"

#include <algorithm>

namespace velquin
{
namespace
{

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    FoldAsciiCase(out);
    return out;
}

void FoldAsciiCase(std::string& text)
{
    for (char& c : text)
        c = Lower(c);
}

bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle)
{
    if (lowerNeedle.empty())
        return true;
    return std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                       [](char a, char b) { return Lower(a) == b; }) != text.end();
}

} // namespace velquin
