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

// Creates (when missing) and opens the folder part below the open folder fd without following a link;
// the new descriptor, or -1 with error saying why.
int EnterPart(int fd, const std::string& part, std::string& error)
{
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
    {
        error = Because("not a single folder name", EINVAL);
        return -1;
    }
    if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST)
    {
        error = Because("the folder could not be created", errno);
        return -1;
    }
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
    {
        // O_NOFOLLOW answers ELOOP for a link; ENOTDIR for a file in the folder's place.
        const int e = errno;
        error = e == ELOOP || e == ENOTDIR
                    ? Because("something other than a folder stands there and was left alone", e)
                    : Because("the folder could not be opened", e);
    }
    return next;
}

} // namespace

OutputFolderChain::OutputFolderChain(fs::path base) : m_base(base.empty() ? fs::path(".") : std::move(base))
{
}

OutputFolderChain::~OutputFolderChain()
{
    LeaveBelow(0);
    if (!m_fds.empty() && m_fds[0] >= 0)
        ::close(m_fds[0]);
}

void OutputFolderChain::LeaveBelow(size_t level)
{
    while (m_fds.size() > level + 1)
    {
        if (m_fds.back() >= 0)
            ::close(m_fds.back());
        m_fds.pop_back();
    }
    if (m_parts.size() > level)
        m_parts.resize(level);
}

std::string OutputFolderChain::Enter(const std::vector<std::string>& parts, fs::path& folder)
{
    folder = m_base;
    if (m_fds.empty())
    {
        const int fd = ::open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Because("the output folder cannot be opened", errno);
        m_fds.push_back(fd);
    }
    size_t common = 0;
    while (common < parts.size() && common < m_parts.size() && parts[common] == m_parts[common])
        ++common;
    LeaveBelow(common);
    // The nearest folder of the common part that is still open, and the way down from it again.
    size_t open = common;
    while (m_fds[open] < 0)
        --open;
    for (size_t level = 0; level < parts.size(); ++level)
    {
        folder /= parts[level];
        if (level < open)
            continue;
        std::string error;
        const int fd = EnterPart(m_fds[level], parts[level], error);
        if (fd < 0)
        {
            LeaveBelow(level);
            return error;
        }
        if (level < common)
        {
            m_fds[level + 1] = fd; // open again on the way down
            continue;
        }
        m_fds.push_back(fd);
        m_parts.push_back(parts[level]);
    }
    // Only the deepest few stay open (and the base).
    for (size_t level = 1; level + kOpenLevels < m_fds.size(); ++level)
        if (m_fds[level] >= 0)
        {
            ::close(m_fds[level]);
            m_fds[level] = -1;
        }
    return {};
}

std::string MakeFolderChain(const fs::path& base, const std::vector<std::string>& parts, fs::path& folder)
{
    return OutputFolderChain(base).Enter(parts, folder);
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
