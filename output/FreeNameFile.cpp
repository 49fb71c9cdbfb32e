// Whole files under the first free name.
#include "output/FreeNameFile.h"

#include "platform/AtomicFile.h"
#include "platform/CRdoError.h"

#include <cerrno>

namespace velquin
{
namespace fs = std::filesystem;

fs::path WriteFileAtFreeName(const fs::path& folder, const std::string& name, const std::string& extension,
                             std::string_view bytes, const char* operation, OutputNameCounters* counters)
{
    // Written unnamed and named at the first free name in one step: no name is ever taken by a half file.
    UnnamedOutputFile file;
    if (file.Create(folder, bytes, operation))
    {
        fs::path taken;
        ClaimOutputPath(
            folder, name, extension,
            [&](const fs::path& candidate)
            {
                taken = candidate;
                return file.TakeName(candidate) ? 0 : EEXIST;
            },
            counters);
        return taken;
    }
    const fs::path path = MakeOutputPath(folder, name, extension, counters);
    try
    {
        CommitFileAtomically(path, bytes, operation);
    }
    catch (const CRdoError&)
    {
        std::error_code ec;
        fs::remove(path, ec); // the name was reserved for this file only
        if (counters)
            counters->Freed(folder, name, extension);
        throw;
    }
    return path;
}

} // namespace velquin
