// Output files that appear whole or not at all: written unnamed (or under a temporary name) in the
// target's folder and given the target's name only once complete.
#pragma once

#include "platform/OutputFile.h"

#include <filesystem>
#include <string_view>

namespace velquin
{

// Writes bytes as target's new content through WriteFileAtomically: an unnamed file of the target's
// folder linked under a free name, or renamed over whatever file or link (never followed) holds it, so
// a reserved name is never free in between. Throws CRdoError (WriteFailed, naming
// operation and target) on any failure; nothing temporary is left then, and an older file under target is
// left as it was. Every CRdoError of this file carries the system's errno (SystemError).
void CommitFileAtomically(const std::filesystem::path& target, std::string_view bytes, const char* operation);
// The same with the bytes that produce writes, streamed into the file as they come: a big document is
// never held whole. An exception from produce passes through, with nothing left behind.
void CommitFileAtomically(const std::filesystem::path& target, const ByteProducer& produce,
                          const char* operation);

// A whole output file that has no name yet: its bytes wait in an unnamed file of the folder, which takes
// a name in one step and never replaces anything. This is how a saver that must not overwrite commits a
// file under the first free name, with no empty file reserving the name meanwhile. Destroyed before it
// took a name, the file vanishes.
class UnnamedOutputFile
{
public:
    UnnamedOutputFile() = default;
    UnnamedOutputFile(const UnnamedOutputFile&) = delete;
    UnnamedOutputFile& operator=(const UnnamedOutputFile&) = delete;

    // Writes bytes into a new unnamed file of folder. False, with nothing made, where the folder's file
    // system (or a missing /proc) gives no unnamed files: the caller then names its file the usual way.
    // Throws CRdoError (WriteFailed, naming operation and folder) when the write itself fails.
    bool Create(const std::filesystem::path& folder, std::string_view bytes, const char* operation);
    // The same with the bytes that produce writes, streamed into the file as they come. An exception from
    // produce passes through, with nothing made.
    bool Create(const std::filesystem::path& folder, const ByteProducer& produce, const char* operation);

    // Gives the file the name path. False, with nothing changed, when something (a file, a folder, a
    // link, even a broken one) stands under the name already. Throws CRdoError (WriteFailed, naming
    // operation and path) on any other failure. Called at most once with success.
    bool TakeName(const std::filesystem::path& path);

private:
    OutputFile m_file;
    const char* m_pOperation = "";
};

} // namespace velquin
