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

namespace
{

// The steps of making a real folder, for the texts of MakeRealFolder.
enum class FolderStep
{
    Create,
    LookAt,
    NotAFolder
};

// 0, or the errno of the step that failed.
int MakeRealFolderAt(const fs::path& folder, FolderStep& failed)
{
    failed = FolderStep::Create;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return errno;
    struct stat st
    {
    };
    failed = FolderStep::LookAt;
    if (::lstat(folder.c_str(), &st) != 0)
        return errno;
    failed = FolderStep::NotAFolder;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace

std::string MakeRealFolder(const fs::path& folder)
{
    FolderStep step{};
    const int error = MakeRealFolderAt(folder, step);
    if (error == 0)
        return {};
    switch (step)
    {
    case FolderStep::Create:
        return Because("the folder could not be created", error);
    case FolderStep::LookAt:
        return Because("the folder cannot be looked at", error);
    case FolderStep::NotAFolder:
        break;
    }
    return Because("something other than a folder stands there and was left alone", error);
}

int MakeRealFolderErrno(const fs::path& folder)
{
    FolderStep step{};
    return MakeRealFolderAt(folder, step);
}

int MakeMissingFolders(const fs::path& folder, fs::path& failedAt)
{
    // The missing folders, innermost first; then made from the outermost in.
    std::vector<fs::path> missing;
    struct stat st
    {
    };
    for (fs::path at = folder.empty() ? fs::path(".") : folder.lexically_normal();;)
    {
        if (::stat(at.c_str(), &st) == 0)
        {
            if (S_ISDIR(st.st_mode))
                break;
            failedAt = at;
            return ENOTDIR;
        }
        const fs::path parent = at.has_relative_path() ? at.parent_path() : at;
        // A file standing in the path: the error names the file, found further out.
        if (errno == ENOTDIR && parent != at && !parent.empty())
        {
            missing.clear();
            at = parent;
            continue;
        }
        if (errno != ENOENT)
        {
            failedAt = at;
            return errno;
        }
        missing.push_back(at);
        if (parent == at || parent.empty())
            break;
        at = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
        {
            failedAt = *it;
            return errno;
        }
    return 0;
}

} // namespace velquin
