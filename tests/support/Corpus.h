// The shared corpus of real files written by other programs: VELQUIN_CORPUS when set (the tests can be
// pointed at other real mail), else the folder beside the checkout, or beside the folder of work trees
// that holds it. When none exists the path beside the checkout is given and the tests that need it skip.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velquin::test
{

inline std::filesystem::path CorpusFolder()
{
    if (const char* env = std::getenv("VELQUIN_CORPUS"); env && *env)
        return env;
    const std::filesystem::path source = VELQUIN_SOURCE_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(source / "../shared/corpus", ec) &&
        std::filesystem::is_directory(source / "../../shared/corpus", ec))
        return source / "../../shared/corpus";
    return source / "../shared/corpus";
}

} // namespace velquin::test
