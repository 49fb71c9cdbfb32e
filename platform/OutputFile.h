// A file written whole before it has a name, then given its name in one step: a failed or killed run
// leaves nothing under the name, and an older file there stays as it was until the new one replaces it.
#pragma once

#include "platform/ByteSink.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velquin
{

// Invariants:
//  1. The file is unnamed (O_TMPFILE) wherever the folder's file system allows; elsewhere it lives under
//     a hidden temporary name (".velquin-<pid>-<n>.part"), created exclusively, so no link is followed.
//  2. Naming never writes through a link: a free name is taken in one step that refuses a taken one (a
//     link, or a rename that will not replace), a taken one replaced by rename, which replaces the link
//     itself, never the file it points to.
//  3. Until named, destroying the object removes every trace of the file.
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens a new empty file (read and write) in folder with the given mode. 0, or the errno.
    int Open(const std::filesystem::path& folder, int mode = 0644);
    // Opens only an unnamed file: ENOTSUP where the file system has none (nothing is made then).
    int OpenUnnamed(const std::filesystem::path& folder, int mode = 0644);

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // The file's name while it has none of its own (for messages); "unnamed file in <folder>" when unnamed.
    std::string Describe() const;

    // Gives the file the name target and closes it. 0 on success; EEXIST, with nothing changed, when
    // something (a file, a folder, a link, even a broken one) stands under target and replace is false;
    // another errno on failure (the file then stays unnamed and open, so the caller may try elsewhere).
    // With replace, whatever file or link stands under target is replaced in one step.
    int Name(const std::filesystem::path& target, bool replace);

    // Closes the file and removes it where it has a temporary name.
    void Discard();

private:
    int m_fd = -1;
    std::filesystem::path m_folder;
    std::filesystem::path m_tempPath; // empty for an unnamed file
};

// Writes bytes as the new content of target through an OutputFile, replacing what stood there. Returns
// an empty text on success, else what failed, naming target and the system's reason (its errno in
// systemError, when given); target is then as it was.
[[nodiscard]] std::string WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                              int mode = 0644, int* systemError = nullptr);
// The same with the bytes that produce writes, streamed into the file as they come. An exception from
// produce passes through, with nothing left behind.
[[nodiscard]] std::string WriteFileAtomically(const std::filesystem::path& target,
                                              const ByteProducer& produce, int mode = 0644,
                                              int* systemError = nullptr);

} // namespace velquin
