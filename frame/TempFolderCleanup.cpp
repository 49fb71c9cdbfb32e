// Clean-up of the private work folders.
#include "frame/TempFolderCleanup.h"

#include "platform/TempFolders.h"

namespace velquin
{

namespace fs = std::filesystem;

int ClearTempFolder(const fs::path& folder)
{
    if (folder.empty() || !IsInsidePrivateFolder(folder))
        return 0;
    int removed = 0;
    std::error_code ec;
    // The directory iterator yields neither "." nor "..", whatever order the file system lists them in.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..")
            continue;
        std::error_code typeEc;
        const fs::file_status status = it->symlink_status(typeEc);
        if (typeEc || fs::is_directory(status))
            continue;
        std::error_code removeEc;
        if (fs::remove(it->path(), removeEc))
            ++removed;
    }
    return removed;
}

bool DeleteFolderTree(const fs::path& folder)
{
    if (!IsInsidePrivateFolder(folder))
        return false;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !ec;
}

bool RemoveOwnFile(const fs::path& folder, const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || !IsInsidePrivateFolder(folder))
        return false;
    std::error_code ec;
    const fs::path file = folder / name;
    if (fs::is_directory(fs::symlink_status(file, ec)))
        return false;
    return fs::remove(file, ec);
}

} // namespace velquin
