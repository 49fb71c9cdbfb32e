// Reads a whole file into memory, for the readers of files that hold one message, book or calendar each.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace velquin
{

// The largest file read whole. One message, address book or calendar file is far smaller; a larger
// file at such a name is refused instead of taking the machine's memory (the import then holds a
// few copies of it).
constexpr size_t kMaxWholeFileBytes = size_t(1) << 30;

// What reading a whole file came to: read, or why not, in the system's words.
struct [[nodiscard]] WholeFileRead
{
    int nErrno = 0; // 0 when read; ENOENT, EACCES, EFBIG (past the cap), EINVAL (no regular file), ...

    explicit operator bool() const { return nErrno == 0; }
    // The system's reason ("No such file or directory", "File too large"); empty when read. A file that
    // is no regular file (a pipe or a device planted among message files) says so instead.
    std::string Reason() const;
};

// The file's bytes into out (replacing its content; empty on failure). Fails when the file cannot be
// opened or read to its end, is larger than maxBytes, or is not a regular file (never waiting on a
// pipe). With followLink false a link at the name is refused, not followed. The caller names the file
// and says what is lost with it.
WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::string& out, bool followLink = true,
                            size_t maxBytes = kMaxWholeFileBytes);

} // namespace velquin
