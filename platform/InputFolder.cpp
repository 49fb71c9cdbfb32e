// Listing the chosen folder without following links.
#include "platform/InputFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int OpenInputFile(const fs::path& path, bool followLink, int& error, InputFileState* state)
{
    error = 0;
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
    {
        error = errno;
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    if (error != 0)
    {
        ::close(fd);
        return -1;
    }
    if (state)
        *state = {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                  int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return fd;
}

std::string InputFileOpenError(int error)
{
    if (error == EINVAL)
        return "it is not a regular file";
    if (error == ELOOP)
        return "it is a link, and links are not followed out of the chosen folder";
    return std::strerror(error);
}

} // namespace velquin
