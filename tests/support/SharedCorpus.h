// Where the shared corpus of real files lies: beside the clone, or beside the folder of worktrees a
// clone may sit in.
#pragma once

#include <filesystem>

namespace velquin::test
{

inline std::filesystem::path SharedCorpus()
{
    const std::filesystem::path source = VELQUIN_SOURCE_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(source / "../shared/corpus", ec) &&
        std::filesystem::is_directory(source / "../../shared/corpus", ec))
        return source / "../../shared/corpus";
    return source / "../shared/corpus";
}

} // namespace velquin::test
