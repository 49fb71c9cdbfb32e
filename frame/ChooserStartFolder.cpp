// The start folder of the choosers.
#include "frame/ChooserStartFolder.h"

namespace velquin
{
namespace fs = std::filesystem;

std::string ChooserStartFolder(const std::string& current, const fs::path& home)
{
    fs::path path(current);
    if (path.is_absolute())
    {
        std::error_code ec;
        // The root always exists; a path whose every folder is gone still ends there, which helps no one.
        for (; path.has_relative_path(); path = path.parent_path())
            if (fs::is_directory(path, ec))
                return path.string();
    }
    return home.string();
}

} // namespace velquin
