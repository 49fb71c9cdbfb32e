// Folders whose full paths are longer than the system opens by name (PATH_MAX), made and removed relative
// to open folders, since no call that takes a whole path reaches them.
#pragma once

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velquin::test
{

// A chain of count folders below root, each named by name and inside the one before; the files (name,
// bytes) are written into the last. Returns the path of the last folder, as text (no call takes it whole).
inline std::string MakeLongPathChain(const std::filesystem::path& root, const std::string& name, int count,
                                     const std::vector<std::pair<std::string, std::string>>& files)
{
    std::filesystem::create_directories(root);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = root.string();
    for (int level = 0; level < count && fd >= 0; ++level)
    {
        ::mkdirat(fd, name.c_str(), 0700);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    for (const auto& [file, bytes] : files)
    {
        const int out =
            fd < 0 ? -1 : ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0)
        {
            [[maybe_unused]] const ssize_t written = ::write(out, bytes.data(), bytes.size());
            ::close(out);
        }
    }
    if (fd >= 0)
        ::close(fd);
    return path;
}

// Removes everything inside the folder open as fd (which it closes), however deep.
inline void RemoveInsideFolder(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir)
    {
        ::close(fd);
        return;
    }
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st
        {
        };
        const bool folder = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.emplace_back(name, folder);
    }
    for (const auto& [name, folder] : entries)
    {
        if (folder)
        {
            ::fchmodat(fd, name.c_str(), 0700, 0);
            const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                RemoveInsideFolder(child);
        }
        ::unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0);
    }
    ::closedir(dir);
}

// Removes root and everything below it, also past the length a whole path may have.
inline void RemoveDeepTree(const std::filesystem::path& root)
{
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        RemoveInsideFolder(fd);
    ::rmdir(root.c_str());
}

} // namespace velquin::test
