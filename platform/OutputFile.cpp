// Output files that appear whole or not at all.
#include "platform/OutputFile.h"

#include "platform/FileWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// Linking an unnamed file goes through its /proc/self/fd entry (the direct way needs a privilege).
bool UnnamedFilesCanBeLinked()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

fs::path FolderOrCurrent(const fs::path& folder)
{
    return folder.empty() ? fs::path(".") : folder;
}

// A fresh hidden name in folder, short and fixed in form: a target's own name may already use all
// the 255 bytes a file name can have.
fs::path TemporaryName(const fs::path& folder)
{
    static std::atomic<unsigned> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, ".velquin-%d-%u.part", static_cast<int>(::getpid()), counter++);
    return folder / name;
}

std::string Reason(int error)
{
    return std::string("(") + std::strerror(error) + ")";
}

// A file system that cannot do what was asked in this way (it has no hard links, or no rename that
// refuses a taken name): the next way is tried.
bool NotOffered(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM ||
           error == EMLINK;
}

// Gives the file temp the free name target: 0, EEXIST with nothing changed when target is taken, or
// another errno. A rename that refuses a taken name, else a link (both refuse in one step); where the
// file system has neither (some network and FUSE file systems), the name is first made exclusively as an
// empty file and then replaced by rename: the file replaced is the empty one made here, unless another
// program wrote into it in the moment between, which no call of such a file system can rule out.
int NameWithoutReplacing(const fs::path& temp, const fs::path& target)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!NotOffered(errno))
        return errno;
    if (::link(temp.c_str(), target.c_str()) == 0)
    {
        ::unlink(temp.c_str());
        return 0;
    }
    if (!NotOffered(errno))
        return errno;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(target.c_str());
        return error;
    }
    return 0;
}

} // namespace

OutputFile::~OutputFile()
{
    Discard();
}

void OutputFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

int OutputFile::OpenUnnamed(const fs::path& folder, int mode)
{
    Discard();
    m_folder = FolderOrCurrent(folder);
    if (!UnnamedFilesCanBeLinked())
        return ENOTSUP;
    const int fd = ::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0)
        return errno == EISDIR || errno == EOPNOTSUPP ? ENOTSUP : errno;
    m_fd = fd;
    return 0;
}

int OutputFile::Open(const fs::path& folder, int mode)
{
    const int unnamed = OpenUnnamed(folder, mode);
    if (unnamed != ENOTSUP)
        return unnamed;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const fs::path temp = TemporaryName(m_folder);
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
        {
            m_fd = fd;
            m_tempPath = temp;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

std::string OutputFile::Describe() const
{
    return m_tempPath.empty() ? "unnamed file in " + m_folder.string() : m_tempPath.string();
}

int OutputFile::Name(const fs::path& target, bool replace)
{
    if (m_fd < 0)
        return EBADF;
    if (m_tempPath.empty())
    {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
        {
            if (errno != EEXIST || !replace)
                return errno;
            // A taken name is replaced by rename, so it never stands free in between: a name that a
            // saver reserved must not be lost to another saver looking for a free one.
            fs::path temp;
            int linked = -1;
            for (int attempt = 0; attempt < 100 && linked != 0; ++attempt)
            {
                temp = TemporaryName(target.has_parent_path() ? target.parent_path() : fs::path("."));
                linked = ::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
                if (linked != 0 && linked != EEXIST)
                    return linked;
            }
            if (linked != 0)
                return EEXIST;
            if (::rename(temp.c_str(), target.c_str()) != 0)
            {
                const int error = errno;
                ::unlink(temp.c_str());
                return error;
            }
        }
    }
    else if (replace)
    {
        if (::rename(m_tempPath.c_str(), target.c_str()) != 0)
            return errno;
    }
    else if (const int error = NameWithoutReplacing(m_tempPath, target))
        return error;
    m_tempPath.clear();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
    {
        // The data may not have reached the disk (a network file system reports it here): the name
        // must not stay on a file that is not whole.
        const int error = errno;
        ::unlink(target.c_str());
        return error;
    }
    return 0;
}

std::string WriteFileAtomically(const fs::path& target, std::string_view bytes, int mode, int* systemError)
{
    return WriteFileAtomically(
        target, [bytes](ByteSink& sink) { sink.Write(bytes); }, mode, systemError);
}

std::string WriteFileAtomically(const fs::path& target, const ByteProducer& produce, int mode,
                                int* systemError)
{
    int ignored = 0;
    int& failed = systemError ? *systemError : ignored;
    failed = 0;
    if (target.filename().empty())
        return "no file name in " + target.string();
    OutputFile file;
    if ((failed = file.Open(target.has_parent_path() ? target.parent_path() : fs::path("."), mode)))
        return "cannot create a file beside " + Reason(failed) + " " + target.string();
    // The file's destructor removes it when produce throws.
    if ((failed = WriteProducedToFd(file.Fd(), produce)))
        return "cannot write " + Reason(failed) + " " + target.string();
    if ((failed = file.Name(target, true)))
        return "cannot name the file " + Reason(failed) + " " + target.string();
    return {};
}

} // namespace velquin
