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
