// The text matching of the grids' filter rows and of the markup scanner: a case-blind "contains" over
// ASCII case folding, so every grid filters alike.
#pragma once

#include "platform/AsciiText.h"

#include <string_view>

namespace velquin
{

// True when the text contains the needle regardless of ASCII case; the needle is given folded already
// (LowerAscii); an empty needle is contained in every text.
bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle);

} // namespace velquin
