// Listing the chosen folder without following links.
#include "platform/InputFolder.h"

#include <algorithm>
#include <sys/stat.h>

namespace velquin
{
namespace fs = std::filesystem;

std::vector<InputEntry> ListInputFolder(const fs::path& folder, std::error_code* error)
{
    std::vector<InputEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        // The entry's own type: a link is reported as a link, never as what it leads to.
        const fs::file_status own = it->symlink_status(typeError);
        if (typeError)
            continue;
        InputEntry entry;
        entry.strName = it->path().filename().string();
        entry.nKind = fs::is_symlink(own)        ? InputEntryKind::Link
                      : fs::is_directory(own)    ? InputEntryKind::Folder
                      : fs::is_regular_file(own) ? InputEntryKind::File
                                                 : InputEntryKind::Other;
        entries.push_back(std::move(entry));
    }
    if (error)
        *error = ec;
    return entries;
}

std::string LinkPassedOverText(const std::string& path)
{
    return "Passed over " + path + ": it is a link, and links are not followed out of the chosen folder";
}

bool IsBelowWithoutLinks(const fs::path& base, const fs::path& path, fs::path* link)
{
    if (link)
        link->clear();
    const fs::path relative = path.lexically_relative(base);
    if (relative.empty() || std::find(relative.begin(), relative.end(), "..") != relative.end())
        return false;
    fs::path at = base;
    const auto last = std::prev(relative.end());
    for (auto part = relative.begin(); part != relative.end(); ++part)
    {
        if (*part == "." || part->empty())
            continue;
        at /= *part;
        struct stat st
        {
        };
        if (::lstat(at.c_str(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode))
        {
            if (link)
                *link = at;
            return false;
        }
        if (!S_ISDIR(st.st_mode) && !(part == last && S_ISREG(st.st_mode)))
            return false;
    }
    return true;
}

} // namespace velquin
