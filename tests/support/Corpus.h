// The shared corpus of real files written by other programs: VELQUIN_CORPUS when set (a worktree sits
// elsewhere than the main checkout), else the folder beside the source tree.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace velquin::test
{

inline std::filesystem::path CorpusFolder()
{
    if (const char* env = std::getenv("VELQUIN_CORPUS"); env && *env)
        return env;
    return std::filesystem::path(VELQUIN_SOURCE_DIR) / ".." / "shared" / "corpus";
}

} // namespace velquin::test
