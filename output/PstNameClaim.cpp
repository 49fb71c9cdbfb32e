// The claims on the names of the new PST files being written.
#include "output/PstNameClaim.h"

#include "pst/PstFileNames.h"

#include <mutex>
#include <set>
#include <sys/stat.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

std::mutex g_claimsLock;
std::set<std::string> g_claims;

// Two saves may spell one folder in two ways (through a link, with "..", relative or not).
std::string ClaimKey(const fs::path& path)
{
    std::error_code ec;
    const fs::path folder =
        fs::weakly_canonical(fs::absolute(path.parent_path().empty() ? "." : path.parent_path(), ec), ec);
    return (folder / path.filename()).lexically_normal().string();
}

bool NameIsOnDisk(const fs::path& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

PstNameClaim::PstNameClaim(PstNameClaim&& other) noexcept
{
    *this = std::move(other);
}

PstNameClaim& PstNameClaim::operator=(PstNameClaim&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_path = std::move(other.m_path);
        m_strKey = std::move(other.m_strKey);
        m_asked = std::move(other.m_asked);
        m_nIndex = other.m_nIndex;
        m_passedOver = other.m_passedOver;
        other.m_path.clear();
        other.m_strKey.clear();
    }
    return *this;
}

PstNameClaim PstNameClaim::First(const std::function<fs::path(unsigned n)>& names)
{
    PstNameClaim claim;
    claim.m_asked = names(0);
    std::lock_guard lock(g_claimsLock);
    for (unsigned n = 0; n <= kMaxAlternativeNames; ++n)
    {
        const fs::path path = names(n);
        std::string key = ClaimKey(path);
        const PassedOver why = g_claims.count(key)  ? PassedOver::OtherWriter
                               : NameIsOnDisk(path) ? PassedOver::FileThere
                                                    : PassedOver::No;
        if (why == PassedOver::No)
        {
            g_claims.insert(key);
            claim.m_path = path;
            claim.m_strKey = std::move(key);
            claim.m_nIndex = n;
            return claim;
        }
        if (n == 0)
            claim.m_passedOver = why;
    }
    // Every name of the series is taken: none is held, and the writer names the failure when it finds
    // them taken still.
    claim.m_path = claim.m_asked;
    return claim;
}

void PstNameClaim::Release()
{
    if (m_strKey.empty())
        return;
    std::lock_guard lock(g_claimsLock);
    g_claims.erase(m_strKey);
    m_strKey.clear();
    m_path.clear();
}

} // namespace velquin
