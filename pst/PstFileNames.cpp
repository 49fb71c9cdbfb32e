// The series of names of a new PST.
#include "pst/PstFileNames.h"

#include <string>

namespace velquin
{

std::filesystem::path AlternativePstName(const std::filesystem::path& path, unsigned n)
{
    if (n == 0)
        return path;
    std::string stem = path.stem().string();
    unsigned first = 1; // the number the stem carries: "(2)" in "Outlook (2)", none (1) in "Outlook"
    if (const size_t open = stem.rfind(" (");
        open != std::string::npos && stem.size() > open + 3 && stem.back() == ')' && stem[open + 2] != '0')
    {
        const std::string digits = stem.substr(open + 2, stem.size() - open - 3);
        if (digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string::npos)
        {
            first = unsigned(std::stoul(digits));
            stem.erase(open);
        }
    }
    return path.parent_path() / (stem + " (" + std::to_string(first + n) + ")" + path.extension().string());
}

} // namespace velquin
