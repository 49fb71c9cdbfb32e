// Output folders entered one step at a time, never through a link.
#include "platform/FolderChain.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

std::string Because(const char* what, int error)
{
    return std::string(what) + " (" + std::strerror(error) + ")";
}

} // namespace

std::string MakeFolderChain(const fs::path& base, const std::vector<std::string>& parts, fs::path& folder)
{
    folder = base.empty() ? fs::path(".") : base;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Because("the output folder cannot be opened", errno);
    for (const std::string& part : parts)
    {
        folder /= part;
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
        {
            ::close(fd);
            return Because("not a single folder name", EINVAL);
        }
        if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST)
        {
            const int error = errno;
            ::close(fd);
            return Because("the folder could not be created", error);
        }
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        if (next < 0)
        {
            // O_NOFOLLOW answers ELOOP for a link; ENOTDIR for a file in the folder's place.
            return error == ELOOP || error == ENOTDIR
                       ? Because("something other than a folder stands there and was left alone", error)
                       : Because("the folder could not be opened", error);
        }
        fd = next;
    }
    ::close(fd);
    return {};
}

std::string MakeRealFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return Because("the folder could not be created", errno);
    struct stat st
    {
    };
    if (::lstat(folder.c_str(), &st) != 0)
        return Because("the folder cannot be looked at", errno);
    if (!S_ISDIR(st.st_mode))
        return Because("something other than a folder stands there and was left alone", ENOTDIR);
    return {};
}

} // namespace velquin
