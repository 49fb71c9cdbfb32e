// Filter-row text matching.
#include "frame/GridFilterText.h"

#include <algorithm>

namespace velquin
{

bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle)
{
    if (lowerNeedle.empty())
        return true;
    return std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                       [](char a, char b) { return LowerAsciiChar(a) == b; }) != text.end();
}

} // namespace velquin
