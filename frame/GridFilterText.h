// The text matching of the grids' filter rows and of the markup scanner: ASCII case folding and a
// case-blind "contains", so every grid filters alike.
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// The text with A-Z made a-z; other bytes, UTF-8 included, stay as they are.
std::string LowerAscii(std::string_view text);
// The same in place (no new string: sort keys are folded in a buffer that is reused).
void FoldAsciiCase(std::string& text);
// True when the text contains the needle regardless of ASCII case; the needle is given folded already
// (LowerAscii); an empty needle is contained in every text.
bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle);

} // namespace velquin
