// Output file names: a mail subject made into a safe file name, and the path of an output file that
// never replaces one already there.
#pragma once

#include "platform/SanitizeFileName.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velquin
{

// Longest path, in characters, of the first candidate before a long name is cut to 5 characters.
inline constexpr size_t kMaxOutputPathChars = 252;
// Linux allows this many bytes per path component.
inline constexpr size_t kMaxComponentBytes = 255;

// Where the search for a free name goes on, for each folder, name and extension of one save. The
// numbers below it are taken (by this save, or by files that stood there already), so a save of ten
// thousand mails of one subject, or without one ("unknown"), tries each name about once, not every taken
// one before it: that cost time with the square of their number. The names stay those of the first free
// number, as long as nothing but the save itself removes files from its folders. Safe for threads.
class OutputNameCounters
{
public:
    // The first counter to try for the (already cut) base name.
    unsigned First(const std::filesystem::path& folder, const std::string& base,
                   const std::string& extension) const;
    // The counter was taken: the next search starts after it.
    void Taken(const std::filesystem::path& folder, const std::string& base, const std::string& extension,
               unsigned counter);
    // A name of this search was given back (the file that took it could not be written and was
    // removed): the next search starts at the first number again, so that it finds the free one.
    void Freed(const std::filesystem::path& folder, const std::string& name, const std::string& extension);

private:
    static std::string Key(const std::filesystem::path& folder, const std::string& base,
                           const std::string& extension);
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, unsigned> m_next;
};

// A path folder/name[N]extension that names no existing file (a symbolic link counts as existing) and
// that this call created, empty, with O_EXCL, so that two savers can never be handed the same name. The
// extension includes its dot. The component is kept within 255 bytes on a UTF-8 character boundary,
// the extension kept whole. Where the path passes 252 characters and the name is longer than 10
// characters, the name is cut to its first 5. The counter runs 1, 2, 3... between name and extension.
// When the file cannot be created for another reason than an existing name (a missing folder, no
// right to write), the free candidate is returned uncreated: the writer's own open then fails and the
// caller counts the item as failed. The caller removes the reserved file if its write fails (and says so
// to counters). With counters, the search starts where the save's last search of the name ended.
std::filesystem::path MakeOutputPath(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& extension, OutputNameCounters* counters = nullptr);

// The candidates of MakeOutputPath, in its order and under its rules, each handed to claim until one is
// taken. claim returns 0 when it took the candidate (that path is returned), EEXIST when the name is in
// use (the next candidate is tried), or another errno to give up (that candidate is returned, not taken).
// With counters, the candidates start at the first one the save has not seen taken.
std::filesystem::path ClaimOutputPath(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& extension,
                                      const std::function<int(const std::filesystem::path&)>& claim,
                                      OutputNameCounters* counters = nullptr);

} // namespace velquin
