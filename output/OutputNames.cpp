// Safe output names.
#include "output/OutputNames.h"

#include "platform/TempFolders.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// name + counter + extension, with the name cut so the component fits in 255 bytes.
std::string Component(const std::string& name, const std::string& counter, const std::string& extension)
{
    // The counter and extension are kept whole, and only the name is cut. With counter "12" and
    // ".msg", fixed is 6, so the name keeps at most 249 bytes, cut on a UTF-8 boundary. When fixed
    // reaches 255, the name is dropped entirely.
    const size_t fixed = counter.size() + extension.size();
    std::string kept = name;
    if (kept.size() + fixed > kMaxComponentBytes)
        kept =
            std::string(Utf8PrefixBytes(kept, fixed >= kMaxComponentBytes ? 0 : kMaxComponentBytes - fixed));
    return kept + counter + extension;
}

// The name as the candidates use it: cut to its first 5 characters where the path would pass 252
// characters and the name is longer than 10.
std::string BaseName(const fs::path& folder, const std::string& name, const std::string& extension)
{
    const std::string folderText = folder.string();
    // One character is added for the separator the path will insert, except after an empty folder
    // or a trailing '/'.
    const size_t folderChars =
        Utf8Length(folderText) + (folderText.empty() || folderText.back() == '/' ? 0 : 1);
    // Lengths are counted in characters, not bytes. Example: a 200-character folder plus
    // separator, a 60-character name and ".msg" give 265, which is over 252, so the name becomes
    // its first 5 characters.
    if (folderChars + Utf8Length(name) + Utf8Length(extension) > kMaxOutputPathChars && Utf8Length(name) > 10)
        return std::string(Utf8PrefixChars(name, 5));
    return name;
}

} // namespace

std::string OutputNameCounters::Key(const fs::path& folder, const std::string& base,
                                    const std::string& extension)
{
    // NUL separators keep ("a", "bc") and ("ab", "c") from sharing a key.
    std::string key = folder.string();
    key += '\0';
    key += base;
    key += '\0';
    return key + extension;
}

unsigned OutputNameCounters::First(const fs::path& folder, const std::string& base,
                                   const std::string& extension) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_next.find(Key(folder, base, extension));
    // A key never seen starts at 0, the unnumbered name.
    return found == m_next.end() ? 0 : found->second;
}

void OutputNameCounters::Taken(const fs::path& folder, const std::string& base, const std::string& extension,
                               unsigned counter)
{
    std::lock_guard lock(m_mutex);
    unsigned& next = m_next[Key(folder, base, extension)];
    // max keeps a lower counter taken later by another thread from moving the search back.
    next = std::max(next, counter + 1);
}

void OutputNameCounters::Freed(const fs::path& folder, const std::string& name, const std::string& extension)
{
    std::lock_guard lock(m_mutex);
    // The full name is cut as ClaimOutputPath cuts it, so the erased key is the one First and
    // Taken used.
    m_next.erase(Key(folder, BaseName(folder, name, extension), extension));
}

fs::path ClaimOutputPath(const fs::path& folder, const std::string& name, const std::string& extension,
                         const std::function<int(const fs::path&)>& claim, OutputNameCounters* counters)
{
    if (folder.empty() && name.empty() && extension.empty())
        return {};
    const std::string base = BaseName(folder, name, extension);
    // Counter 0 gives name plus extension with no number, then "name1", "name2" and so on.
    for (unsigned counter = counters ? counters->First(folder, base, extension) : 0;; ++counter)
    {
        fs::path candidate = folder / Component(base, counter ? std::to_string(counter) : "", extension);
        const int error = claim(candidate);
        // Any error other than EEXIST ends the search. That candidate is returned uncreated and is
        // not recorded in counters.
        if (error == EEXIST)
            continue;
        if (error == 0 && counters)
            counters->Taken(folder, base, extension, counter);
        return candidate;
    }
}

fs::path MakeOutputPath(const fs::path& folder, const std::string& name, const std::string& extension,
                        OutputNameCounters* counters)
{
    // O_EXCL refuses any name in use, a link (even a broken one) included.
    return ClaimOutputPath(
        folder, name, extension,
        [](const fs::path& candidate)
        {
            // The file is closed at once; the empty file holds the name until the writer opens it.
            const int fd = OpenForWriting(candidate, true);
            if (fd < 0)
                return errno;
            ::close(fd);
            return 0;
        },
        counters);
}

} // namespace velquin
