// Sessions of our store and the loader that hands them out.
#include "store/CRdoSession.h"

#include "platform/CRdoError.h"
#include "pst/PstProbe.h"
#include "store/RdoObjects.h"

#include <mutex>
#include <strings.h>
#include <unistd.h>

namespace velquin
{
namespace
{

std::mutex g_resolverLock;
RdoProfileResolver g_resolver;
RdoProfileLister g_lister;

struct LoaderState
{
    std::mutex lock;
    std::filesystem::path dllPath;
    bool loaded = false;
};

LoaderState& Loader()
{
    static LoaderState state;
    return state;
}

std::filesystem::path ProgramFolder()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path();
}

} // namespace

void SetRdoProfileResolver(RdoProfileResolver resolver)
{
    std::lock_guard<std::mutex> lock(g_resolverLock);
    g_resolver = std::move(resolver);
}

void SetRdoProfileLister(RdoProfileLister lister)
{
    std::lock_guard<std::mutex> lock(g_resolverLock);
    g_lister = std::move(lister);
}

std::string CRdoProfiles::Item(int32_t index) const
{
    if (!m_names || index < 1 || size_t(index) > m_names->size())
        return {};
    return (*m_names)[size_t(index - 1)];
}

CRdoProfiles CRdoSession::GetProfiles() const
{
    if (!m_state)
        return {};
    RdoProfileLister lister;
    {
        std::lock_guard<std::mutex> lock(g_resolverLock);
        lister = g_lister;
    }
    return CRdoProfiles(lister ? lister() : std::vector<std::string>());
}

CRdoSession CRdoSession::Create()
{
    return CRdoSession(std::make_shared<RdoSessionState>());
}

bool CRdoSession::GetLoggedOn() const
{
    return m_state && m_state->loggedOn;
}

void CRdoSession::Logon(const std::string& profileName)
{
    if (!m_state)
        return;
    RdoProfileResolver resolver;
    {
        std::lock_guard<std::mutex> lock(g_resolverLock);
        resolver = g_resolver;
    }
    const std::optional<RdoProfile> profile = resolver ? resolver(profileName) : std::nullopt;
    if (!profile)
        throw CRdoError(CRdoError::Code::NotFound, "Logon", "no profile \"" + profileName + "\"");
    // The profile's store is one the user set up: a link at its name leads to the file added to.
    std::shared_ptr<IMessageStore> store = GetStoreOpener()(ResolveChosenPst(profile->defaultStore), {});
    if (!store)
        throw CRdoError(CRdoError::Code::NotFound, "Logon", "no store for profile \"" + profileName + "\"");
    m_state->stores.insert(m_state->stores.begin(), std::move(store));
    m_state->profile = profileName;
    m_state->office365 = profile->office365;
    m_state->loggedOn = true;
}

CRdoStores CRdoSession::GetStores() const
{
    if (!m_state)
        return {};
    if (!m_state->loggedOn || m_state->stores.empty())
        throw CRdoError(CRdoError::Code::NotLoggedOn, "GetStores", "the session is not logged on");
    return CRdoStores(m_state->stores);
}

void CRdoSession::Logoff()
{
    if (!m_state)
        return;
    std::string failures;
    for (auto& store : m_state->stores)
    {
        try
        {
            store->LogOff();
        }
        catch (const CRdoError& e)
        {
            failures += (failures.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    m_state->stores.clear();
    m_state->loggedOn = false;
    m_state->profile.clear();
    m_state->office365 = false;
    if (!failures.empty())
        throw CRdoError(CRdoError::Code::WriteFailed, "Logoff", failures);
}

std::string CRdoSession::GetOutlookVersion() const
{
    return m_state ? kRdoOutlookVersion : "";
}

CRdoStore CRdoSession::LogonPstStore(const std::filesystem::path& path, const std::string& password)
{
    if (!m_state)
        return {};
    if (path.empty())
        throw CRdoError(CRdoError::Code::BadArgument, "LogonPstStore", "no PST path");
    std::shared_ptr<IMessageStore> store = GetStoreOpener()(path, password);
    if (!store)
        throw CRdoError(CRdoError::Code::NotFound, "LogonPstStore", "cannot open " + path.string());
    m_state->stores.push_back(store);
    m_state->loggedOn = true;
    return CRdoStore(store);
}

CRdoCollection CRdoSession::GetAccounts() const
{
    if (!m_state)
        return {};
    if (!m_state->loggedOn)
        throw CRdoError(CRdoError::Code::NotLoggedOn, "GetAccounts", "the session is not logged on");
    PropertyBag account;
    account.SetText(PR_DISPLAY_NAME, m_state->profile);
    account.SetLong(PR_DISPLAY_TYPE, m_state->office365 ? 0 : 1);
    return CRdoCollection({account});
}

void SetRedemptionDllPath(const std::filesystem::path& path)
{
    LoaderState& loader = Loader();
    std::lock_guard<std::mutex> lock(loader.lock);
    if (!loader.loaded)
        loader.dllPath = path;
}

std::filesystem::path GetRedemptionDllPath()
{
    LoaderState& loader = Loader();
    std::lock_guard<std::mutex> lock(loader.lock);
    return loader.dllPath;
}

CRdoSession LoadRedemption(const std::string& classId)
{
    LoaderState& loader = Loader();
    std::lock_guard<std::mutex> lock(loader.lock);
    if (::strcasecmp(classId.c_str(), kRdoSessionClassId) != 0)
        return {};
    if (!loader.loaded)
    {
        if (loader.dllPath.empty())
            loader.dllPath = ProgramFolder() / "redemption64.dll";
        loader.loaded = true;
    }
    return CRdoSession::Create();
}

} // namespace velquin
