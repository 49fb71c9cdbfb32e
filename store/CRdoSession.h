// The session of our store: logs on to a profile or a PST and opens stores.
// It stands where the savers had the Redemption session; its operations keep their names.
#pragma once

#include "store/CRdoCollection.h"
#include "store/CRdoStore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

struct RdoSessionState;

// What a named profile stands for here: its default store and whether it reaches Microsoft 365.
struct RdoProfile
{
    std::filesystem::path defaultStore;
    bool office365 = false;
};
// Finds a profile by name; nullopt when there is none. Set by the profile list of the platform layer.
using RdoProfileResolver = std::function<std::optional<RdoProfile>(const std::string& name)>;
void SetRdoProfileResolver(RdoProfileResolver resolver);
// Lists the names of the profiles; set with the resolver by the platform layer.
using RdoProfileLister = std::function<std::vector<std::string>()>;
void SetRdoProfileLister(RdoProfileLister lister);

// The names of the profiles, by 1-based index.
class CRdoProfiles
{
public:
    CRdoProfiles() = default;
    explicit CRdoProfiles(std::vector<std::string> names)
        : m_names(std::make_shared<std::vector<std::string>>(std::move(names)))
    {
    }

    bool IsEmpty() const { return !m_names; }
    int32_t GetCount() const { return m_names ? int32_t(m_names->size()) : 0; }
    // The name at a 1-based index; empty outside the range.
    std::string Item(int32_t index) const;

private:
    std::shared_ptr<std::vector<std::string>> m_names;
};

// The version our store reports for the savers' size rule: it writes Unicode PSTs as Outlook 2016 does.
inline constexpr const char* kRdoOutlookVersion = "16.0.0.0";

class CRdoSession
{
public:
    CRdoSession() = default;
    explicit CRdoSession(std::shared_ptr<RdoSessionState> state) : m_state(std::move(state)) {}
    // A new session, not logged on.
    static CRdoSession Create();

    bool IsEmpty() const { return !m_state; }

    bool GetLoggedOn() const;
    // Logs on to a named profile and opens its default store; throws CRdoError when the profile is
    // unknown or its store cannot be opened.
    void Logon(const std::string& profileName);
    CRdoStores GetStores() const;
    // The profiles there are (a session need not be logged on to list them).
    CRdoProfiles GetProfiles() const;
    // Closes every store of the session (completing their files); throws CRdoError when a file could not
    // be completed, after closing all of them.
    void Logoff();
    std::string GetOutlookVersion() const;
    // Opens (or creates) the PST at path with an optional password and logs the session on.
    CRdoStore LogonPstStore(const std::filesystem::path& path, const std::string& password = {});
    // One element per account of the logged-on profile, with PR_DISPLAY_TYPE 0 for a Microsoft 365
    // account (what the savers' profile check looks for).
    CRdoCollection GetAccounts() const;

private:
    std::shared_ptr<RdoSessionState> m_state;
};

// The session class id that the loader creates.
inline constexpr const char* kRdoSessionClassId = "{29AB7A12-B531-450E-8F7A-EA94C2F3C05F}";

// Keeps the path of the store library that the program was told to use (there is no library to load:
// the path is kept and reported by GetRedemptionDllPath). A path set after the first load has no effect.
void SetRedemptionDllPath(const std::filesystem::path& path);
std::filesystem::path GetRedemptionDllPath();
// A new session of our own store for the session class id; an empty session for any other class id.
// Serialised with SetRedemptionDllPath.
CRdoSession LoadRedemption(const std::string& classId);

} // namespace velquin
