// File names made safe from outside text (mail subjects, folder names, labels).
#include "platform/SanitizeFileName.h"

namespace velquin
{

std::string SanitizeFileName(const std::string& name, bool replaceComma)
{
    std::string out = name;
    for (char& c : out)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // The switch is on c, but the control test below uses the unsigned copy, so bytes of 0x80
        // and above, as in UTF-8 text, are kept.
        switch (c)
        {
        case '\\':
        case '/':
        case ':':
        case '?':
        case '*':
        case '"':
        case '<':
        case '>':
        case '|':
            c = '_';
            break;
        case ',':
            if (replaceComma)
                c = '_';
            break;
        default:
            if (u < 0x20 || u == 0x7F)
                c = '_';
        }
    }
    // Only a name made wholly of dots is replaced: ".." and "..." become "_", while "a." and the
    // empty name stay as they are.
    if (!out.empty() && out.find_first_not_of('.') == std::string::npos)
        out = "_";
    return out;
}

} // namespace velquin
