// Texts as the windows show them.
#include "frame/WindowText.h"

#include "res/StringTable.h"

namespace velquin
{

std::string TitleText(const std::string& text)
{
    const size_t start = text.find_first_not_of("\r\n");
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string FindCompleteText(int foundFiles, int listedFiles)
{
    if (foundFiles == 0 || listedFiles <= 0)
        return std::string(GetResourceString(229));
    std::string text(GetResourceString(228));
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(listedFiles));
    return text;
}

namespace
{

// The last count components of the path joined by '/'; the whole path when it has no more.
std::string Tail(const std::string& path, size_t count)
{
    size_t start = path.size();
    for (size_t taken = 0; taken < count; ++taken)
    {
        const size_t slash = start == 0 ? std::string::npos : path.rfind('/', start - 1);
        if (slash == std::string::npos)
            return path;
        start = slash;
    }
    return path.substr(start + 1);
}

} // namespace

std::vector<std::string> DistinctPathLabels(const std::vector<std::string>& texts)
{
    std::vector<std::string> labels(texts.size());
    std::vector<size_t> depth(texts.size(), 1);
    for (size_t i = 0; i < texts.size(); ++i)
        labels[i] = texts[i].empty() || texts[i][0] != '/' ? texts[i] : Tail(texts[i], 1);
    // Lengthen every label that another one equals, one folder at a time, until none are equal or the
    // equal ones are whole paths (the same file chosen twice shows twice).
    for (bool again = true; again;)
    {
        // All clashing labels of a pass are lengthened together, so none is left shorter than its twin.
        std::vector<size_t> clashing;
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = 0; j < texts.size(); ++j)
                if (j != i && labels[j] == labels[i] && texts[j] != texts[i] && labels[i] != texts[i])
                {
                    clashing.push_back(i);
                    break;
                }
        for (size_t i : clashing)
            labels[i] = Tail(texts[i], ++depth[i]);
        again = !clashing.empty();
    }
    return labels;
}

} // namespace velquin
