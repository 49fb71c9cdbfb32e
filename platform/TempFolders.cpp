// The per-run private folder.
#include "platform/TempFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
    }
    fs::path base = m_base;
    if (base.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    }
    RemoveStaleRunFolders(base);
    std::string pattern = (base / (std::string(kRunFolderPrefix) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) // mkdtemp makes the folder with mode 0700
        return {};
    m_run = buffer.data();
    // The lock is held as long as the run lives: a later start that can take it knows the run that made
    // the folder is gone.
    m_lockFd =
        ::open((m_run / kRunLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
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
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

int RemoveStaleRunFolders(const fs::path& base)
{
    int removed = 0;
    std::error_code ec;
    const std::string prefix = kRunFolderPrefix;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        // mkdtemp's form exactly: the prefix and six characters.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st
        {
        };
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A folder without our lock file is not known to be a run's and stays.
        const int fd =
            ::open((it->path() / kRunLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat lockInfo
        {
        };
        if (::fstat(fd, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
            removed += !removeError;
        }
        ::close(fd);
    }
    return removed;
}

void TempFolders::SetBase(const fs::path& base)
{
    RemoveAll();
    std::lock_guard lock(m_mutex);
    m_base = base;
}

bool IsInsidePrivateFolder(const fs::path& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    const fs::path run = fs::weakly_canonical(TempFolders::Instance().RunFolder(), ec);
    if (ec || run.empty())
        return false;
    const fs::path target = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto r = run.begin();
    auto t = target.begin();
    for (; r != run.end(); ++r, ++t)
        if (t == target.end() || *r != *t)
            return false;
    return t != target.end();
}

} // namespace velquin
