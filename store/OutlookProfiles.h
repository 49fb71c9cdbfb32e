// The Outlook profiles of this platform: Linux has no MAPI profiles, so named profiles are kept in the
// settings store, each with its stores (PST paths), its default store and whether it reaches a Microsoft
// 365 mailbox. The sessions of our store log on to them through InstallOutlookProfiles.
//
// Layout in the settings store, under HKEY_CURRENT_USER\Software\Orvanta\Velquin\Profiles\<name>:
//   Store1, Store2, ...  string  the PST paths of the profile, in order (the list ends at the first gap)
//   DefaultStore         string  the store a logon opens; Store1 when missing
//   Office365            dword   1 for a Microsoft 365 profile
// No password is ever kept here.
#pragma once

#include "store/CRdoSession.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

struct OutlookProfile
{
    std::string strName;
    std::vector<std::filesystem::path> arrStores;
    std::filesystem::path defaultStore; // empty: the first store
    bool bOffice365 = false;

    // The store a logon opens: defaultStore, else the first store; empty when the profile has none.
    std::filesystem::path DefaultStore() const;
};

// The settings key that holds the profiles.
std::string OutlookProfilesKey();

// True for a name that can be a profile: not empty, no "\" (it would name a nested key), no control
// characters, at most 64 bytes as Outlook allows.
bool IsValidProfileName(const std::string& name);

// The names of the profiles, sorted without regard to case; empty when there are none.
std::vector<std::string> ListOutlookProfiles();

// The profile of that name (case ignored); nullopt when there is none or the name is not valid.
std::optional<OutlookProfile> FindOutlookProfile(const std::string& name);

// Writes a profile (replacing the stores of one of that name); false when the name is not valid or the
// settings file cannot be written.
bool WriteOutlookProfile(const OutlookProfile& profile);

// Points the sessions' profile resolver and lister at the profiles above. Called once at start-up.
void InstallOutlookProfiles();

} // namespace velquin
