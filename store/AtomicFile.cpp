// Temporary-file-and-rename commit of output files.
#include "store/AtomicFile.h"

#include "platform/TempFolders.h"
#include "store/CRdoError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// Renaming over an existing file makes ext4 start writing the new file's data to disk at once (its guard
// for programs that rewrite a file without syncing it), and the save then waits on the disk for every
// mail: the file savers' targets are the empty files that reserved their names. An empty file loses
// nothing by going first; the name is then taken back only if it is still free, so a file someone else
// put there meanwhile is never replaced here. True when temp is now target; false when the caller is
// to rename as usual (the target is not an empty file, or this file system cannot rename so).
bool ReplaceEmptyFile(const std::filesystem::path& temp, const std::filesystem::path& target)
{
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
        return false;
    if (::unlink(target.c_str()) != 0)
        return false;
    return ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace

void CommitFileAtomically(const std::filesystem::path& target, std::string_view bytes, const char* operation)
{
    static std::atomic<unsigned> counter{0};
    const auto fail = [&](const std::string& what)
    { throw CRdoError(CRdoError::Code::WriteFailed, operation, what + " " + target.string()); };
    if (target.filename().empty())
        fail("no file name in");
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
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temp.c_str());
            fail(std::string("cannot write (") + std::strerror(error) + ")");
        }
        p += n;
        left -= size_t(n);
    }
    if (::close(fd) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(std::string("cannot complete (") + std::strerror(error) + ")");
    }
    if (!ReplaceEmptyFile(temp, target) && ::rename(temp.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(std::string("cannot rename into place (") + std::strerror(error) + ")");
    }
}

} // namespace velquin
