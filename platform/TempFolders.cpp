// The per-run private folder.
#include "platform/TempFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velquin
{
namespace fs = std::filesystem;

TempFolders& TempFolders::Instance()
{
    static TempFolders folders;
    return folders;
}

bool EnsurePrivateDirectory(const fs::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    if (::lstat(dir.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

fs::path TempFolders::RunFolder()
{
    std::lock_guard lock(m_mutex);
    if (!m_run.empty())
    {
        // Someone may have removed it under us; make a new one rather than write into nothing.
        struct stat st
        {
        };
        if (::lstat(m_run.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return m_run;
        m_run.clear();
    }
    fs::path base = m_base;
    if (base.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    }
    std::string pattern = (base / "velquin-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) // mkdtemp makes the folder with mode 0700
        return {};
    m_run = buffer.data();
    return m_run;
}

fs::path TempFolders::WorkFolder(const std::string& name)
{
    const fs::path run = RunFolder();
    if (run.empty())
        return {};
    const fs::path dir = run / name;
    return EnsurePrivateDirectory(dir) ? dir : fs::path();
}

void TempFolders::RemoveAll()
{
    std::lock_guard lock(m_mutex);
    if (m_run.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_run, ec); // remove_all does not follow links inside the folder
    m_run.clear();
}

void TempFolders::SetBase(const fs::path& base)
{
    RemoveAll();
    std::lock_guard lock(m_mutex);
    m_base = base;
}

int OpenForWriting(const fs::path& file, bool exclusive, int mode)
{
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    if (exclusive)
        flags |= O_EXCL;
    return ::open(file.c_str(), flags, mode);
}

int WriteAllToFd(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

bool WriteWholeFile(const fs::path& file, const void* data, size_t size)
{
    const int fd = OpenForWriting(file, false);
    if (fd < 0)
        return false;
    if (WriteAllToFd(fd, std::string_view(static_cast<const char*>(data), size)) != 0)
    {
        ::close(fd);
        ::unlink(file.c_str());
        return false;
    }
    if (::close(fd) != 0)
    {
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

} // namespace velquin
