// Commit of output files: whole under their name, or not there at all.
#include "store/AtomicFile.h"

#include "platform/TempFolders.h"
#include "store/CRdoError.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// Linking an unnamed file goes through its /proc/self/fd entry (the direct way needs a privilege).
bool UnnamedFilesCanBeLinked()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

} // namespace

UnnamedOutputFile::~UnnamedOutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UnnamedOutputFile::Create(const std::filesystem::path& folder, std::string_view bytes,
                               const char* operation)
{
    if (m_fd >= 0 || !UnnamedFilesCanBeLinked())
        return false;
    m_pOperation = operation;
    const std::filesystem::path at = folder.empty() ? "." : folder;
    const int fd = ::open(at.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false; // no unnamed files here; a folder that cannot be written fails the usual way
    if (const int error = WriteAllToFd(fd, bytes))
    {
        ::close(fd);
        throw CRdoError(CRdoError::Code::WriteFailed, operation,
                        std::string("cannot write (") + std::strerror(error) + ") a file in " + at.string());
    }
    m_fd = fd;
    return true;
}

bool UnnamedOutputFile::TakeName(const std::filesystem::path& path)
{
    const auto fail = [&](int error, const char* what)
    {
        throw CRdoError(CRdoError::Code::WriteFailed, m_pOperation,
                        std::string(what) + " (" + std::strerror(error) + ") " + path.string());
    };
    if (m_fd < 0)
        fail(EBADF, "no file to name");
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
    {
        if (errno == EEXIST)
            return false;
        fail(errno, "cannot name");
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
    {
        const int error = errno;
        ::unlink(path.c_str());
        fail(error, "cannot complete");
    }
    return true;
}

void CommitFileAtomically(const std::filesystem::path& target, std::string_view bytes, const char* operation)
{
    static std::atomic<unsigned> counter{0};
    const auto fail = [&](const std::string& what)
    { throw CRdoError(CRdoError::Code::WriteFailed, operation, what + " " + target.string()); };
    if (target.filename().empty())
        fail("no file name in");
    // Renaming over an existing file makes ext4 push the new file's data to disk at once (its guard for
    // programs that rewrite a file without syncing it), so a free name is given to an unnamed file once
    // it is whole. Should another file take the name in that moment, it is replaced below like any
    // older file. A name that holds a file already (the empty file that reserved it included) is
    // replaced by rename, which never leaves the name free for a moment: a reservation must not be lost
    // to another saver looking for a free name.
    if (struct stat info; ::lstat(target.c_str(), &info) != 0)
    {
        UnnamedOutputFile unnamed;
        if (unnamed.Create(target.has_parent_path() ? target.parent_path() : ".", bytes, operation) &&
            unnamed.TakeName(target))
            return;
    }
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) +
                                       "." + std::to_string(counter++) + ".part");
        fd = OpenForWriting(temp, true);
        if (fd < 0 && errno != EEXIST)
            fail(std::string("cannot create a file beside (") + std::strerror(errno) + ")");
    }
    if (fd < 0)
        fail("no free temporary name beside");
    if (const int error = WriteAllToFd(fd, bytes))
    {
        ::close(fd);
        ::unlink(temp.c_str());
        fail(std::string("cannot write (") + std::strerror(error) + ")");
    }
    if (::close(fd) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(std::string("cannot complete (") + std::strerror(error) + ")");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(std::string("cannot rename into place (") + std::strerror(error) + ")");
    }
}

} // namespace velquin
