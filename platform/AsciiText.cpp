// ASCII-only case folding and trimming.
#include "platform/AsciiText.h"

namespace velquin
{

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    FoldAsciiCase(out);
    return out;
}

void FoldAsciiCase(std::string& text)
{
    // Bytes outside A-Z, including every UTF-8 byte (all 0x80 or above), pass unchanged.
    for (char& c : text)
        c = LowerAsciiChar(c);
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string TrimAscii(std::string_view text, std::string_view blanks)
{
    return std::string(TrimAsciiView(text, blanks));
}

std::string_view TrimAsciiView(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // last is never npos here, because first found a non-blank. For example, "  ab \t" gives first
    // 2 and last 3, so the length is 2 and the result is "ab".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    // Folding never changes the length, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i]))
            return false;
    return true;
}

} // namespace velquin
