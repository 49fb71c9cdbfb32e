// ASCII-only text helpers: case folding and trimming that leave every other byte (UTF-8 included) as it
// is and do not depend on the locale, as the protocol texts they are used on (header names, MIME types,
// calendar keywords, filter rows) require.
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// The text with A-Z made a-z.
std::string LowerAscii(std::string_view text);
// The same in place (no new string: sort keys are folded in a buffer that is reused).
void FoldAsciiCase(std::string& text);
// The text with a-z made A-Z.
std::string UpperAscii(std::string_view text);
// The text without the bytes of blanks at either end (by default spaces and tabs).
std::string TrimAscii(std::string_view text, std::string_view blanks = " \t");
// The same as a view into text, for readers that cut many fields and keep few of them.
std::string_view TrimAsciiView(std::string_view text, std::string_view blanks = " \t");
// True when a and b differ at most in the case of A-Z.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

inline char LowerAsciiChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace velquin
