// Listing the chosen folder without following links.
#include "platform/InputFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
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
    // Each entry's own type is looked at relative to the open folder, so that an entry whose whole path is
    // longer than the system takes is still listed for what it is (and named by the walk that cannot
    // open it) instead of being dropped unseen.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        ec.assign(errno, std::generic_category());
    while (dir)
    {
        errno = 0;
        const dirent* found = ::readdir(dir);
        if (!found)
        {
            if (errno != 0)
                ec.assign(errno, std::generic_category());
            break;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..")
            continue;
        // The type the listing gives costs nothing; only a file system that gives none is asked.
        mode_t type = DTTOIF(found->d_type);
        if (found->d_type == DT_UNKNOWN)
        {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            {
                // Gone since it was listed: nothing to name. Any other failure keeps the whole folder
                // from being read as it is, which the walk names.
                if (errno != ENOENT && !ec)
                    ec.assign(errno, std::generic_category());
                continue;
            }
            type = st.st_mode & S_IFMT;
        }
        InputEntry entry;
        entry.strName = std::string(name);
        entry.nKind = S_ISLNK(type)   ? InputEntryKind::Link
                      : S_ISDIR(type) ? InputEntryKind::Folder
                      : S_ISREG(type) ? InputEntryKind::File
                                      : InputEntryKind::Other;
        entries.push_back(std::move(entry));
    }
    if (dir)
        ::closedir(dir);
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
    if (error == ENAMETOOLONG)
        return PathTooLongText();
    return std::strerror(error);
}

std::string InputListError(const std::error_code& error)
{
    return error.category() == std::generic_category() || error.category() == std::system_category()
               ? InputFileOpenError(error.value())
               : error.message();
}

std::string PathTooLongText()
{
    return "path too long: the system opens no path longer than " + std::to_string(PATH_MAX - 1) + " bytes";
}

std::string SpecialFileText()
{
    return "it is not a regular file (a pipe, socket or device), and such a file is never opened";
}

} // namespace velquin
