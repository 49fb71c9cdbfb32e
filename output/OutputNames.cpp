// Safe output names.
#include "output/OutputNames.h"

#include "platform/TempFolders.h"
#include "platform/TextConv.h"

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
    const size_t fixed = counter.size() + extension.size();
    std::string kept = name;
    if (kept.size() + fixed > kMaxComponentBytes)
        kept =
            std::string(Utf8PrefixBytes(kept, fixed >= kMaxComponentBytes ? 0 : kMaxComponentBytes - fixed));
    return kept + counter + extension;
}

} // namespace

fs::path ClaimOutputPath(const fs::path& folder, const std::string& name, const std::string& extension,
                         const std::function<int(const fs::path&)>& claim)
{
    std::string base = name;
    const std::string folderText = folder.string();
    if (folderText.empty() && base.empty() && extension.empty())
        return {};
    const size_t folderChars =
        Utf8Length(folderText) + (folderText.empty() || folderText.back() == '/' ? 0 : 1);
    if (folderChars + Utf8Length(base) + Utf8Length(extension) > kMaxOutputPathChars && Utf8Length(base) > 10)
        base = std::string(Utf8PrefixChars(base, 5));

    for (unsigned counter = 0;; ++counter)
    {
        fs::path candidate = folder / Component(base, counter ? std::to_string(counter) : "", extension);
        if (claim(candidate) != EEXIST)
            return candidate;
    }
}

fs::path MakeOutputPath(const fs::path& folder, const std::string& name, const std::string& extension)
{
    // O_EXCL refuses any name in use, a link (even a broken one) included.
    return ClaimOutputPath(folder, name, extension,
                           [](const fs::path& candidate)
                           {
                               const int fd = OpenForWriting(candidate, true);
                               if (fd < 0)
                                   return errno;
                               ::close(fd);
                               return 0;
                           });
}

} // namespace velquin
