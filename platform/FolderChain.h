// Output folders made below a chosen folder without following links: a link planted where a folder
// of the output should be must not send the files elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

// Creates (when missing) and enters each part below base in turn, opening every step with
// O_NOFOLLOW|O_DIRECTORY from the one above, so that a link or a file standing at a part's place is
// refused, never followed. base itself is the user's choice and is taken as it is. Parts are single
// path components (no separators, not "." or ".."). Returns an empty text on success with folder set to
// base/parts..., else what failed naming the path at fault (folder is then that path).
[[nodiscard]] std::string MakeFolderChain(const std::filesystem::path& base,
                                          const std::vector<std::string>& parts,
                                          std::filesystem::path& folder);

// The folders of one save's output entered as MakeFolderChain enters them, each chain from where the
// one before it left off. A save goes through its tree depth first, so a folder's chain is mostly the
// one before plus a step: a tree a thousand folders deep costs a step per folder, not its whole chain
// from the base each time (which cost time with the square of the depth). The deepest few folders of
// the last chain stay open; a folder left earlier is entered again from the nearest open one above it.
class OutputFolderChain
{
public:
    explicit OutputFolderChain(std::filesystem::path base);
    ~OutputFolderChain();
    OutputFolderChain(const OutputFolderChain&) = delete;
    OutputFolderChain& operator=(const OutputFolderChain&) = delete;

    // MakeFolderChain(base, parts, folder), with the same checks, results and texts.
    [[nodiscard]] std::string Enter(const std::vector<std::string>& parts, std::filesystem::path& folder);

    // How many folders below the base stay open at most.
    static constexpr size_t kOpenLevels = 8;

private:
    // Leaves every folder below level (0 is the base), closing those open.
    void LeaveBelow(size_t level);

    std::filesystem::path m_base;
    std::vector<std::string> m_parts; // of the chain entered last
    std::vector<int> m_fds;           // m_fds[i]: the folder of m_parts' first i parts (-1: closed)
};

// Creates the folder (one level) and checks it is a real folder, not a link to one. Empty text on
// success, else what failed.
[[nodiscard]] std::string MakeRealFolder(const std::filesystem::path& folder);
// The same, giving the errno of what failed (ENOTDIR for something other than a folder), 0 on success.
[[nodiscard]] int MakeRealFolderErrno(const std::filesystem::path& folder);

// Creates folder and each of its parents that does not exist yet, from the outermost down (the user's
// own path: taken as it is). 0 on success (also when it exists), else the errno of the first folder
// that could not be made, which is left in failedAt.
[[nodiscard]] int MakeMissingFolders(const std::filesystem::path& folder, std::filesystem::path& failedAt);

} // namespace velquin
