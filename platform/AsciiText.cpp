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
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

} // namespace velquin
