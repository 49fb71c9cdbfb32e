// The Outlook profile stand-in on the settings store.
#include "store/OutlookProfiles.h"

#include "platform/CRegistry.h"
#include "platform/SettingsStore.h"

#include <strings.h>

namespace velquin
{
namespace
{

constexpr size_t kMaxProfileName = 64;

std::string ProfileKey(const std::string& name)
{
    return OutlookProfilesKey() + "\\" + name;
}

std::optional<std::string> ReadText(const std::string& key, const std::string& name)
{
    const std::optional<RegValue> value = SettingsStore::Instance().GetValue(key, name);
    if (!value || (value->type != RegType::String && value->type != RegType::ExpandString))
        return std::nullopt;
    return value->text;
}

RegValue Text(const std::string& text)
{
    RegValue value;
    value.type = RegType::String;
    value.text = text;
    return value;
}

} // namespace

std::filesystem::path OutlookProfile::DefaultStore() const
{
    if (!defaultStore.empty())
        return defaultStore;
    return arrStores.empty() ? std::filesystem::path() : arrStores.front();
}

std::string OutlookProfilesKey()
{
    return CRegistry::RootName(RegRoot::CurrentUser) + "\\" + kProductKey + "\\Profiles";
}

bool IsValidProfileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxProfileName)
        return false;
    for (const unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::vector<std::string> ListOutlookProfiles()
{
    std::vector<std::string> names;
    for (std::string& name : SettingsStore::Instance().SubKeys(OutlookProfilesKey()))
        if (IsValidProfileName(name))
            names.push_back(std::move(name));
    return names;
}

std::optional<OutlookProfile> FindOutlookProfile(const std::string& name)
{
    if (!IsValidProfileName(name))
        return std::nullopt;
    // The listing gives the name as it was written; a logon may spell it in another case.
    std::string spelling;
    for (const std::string& listed : ListOutlookProfiles())
        if (::strcasecmp(listed.c_str(), name.c_str()) == 0)
            spelling = listed;
    if (spelling.empty())
        return std::nullopt;
    const std::string key = ProfileKey(spelling);
    OutlookProfile profile;
    profile.strName = spelling;
    for (int i = 1;; ++i)
    {
        const std::optional<std::string> store = ReadText(key, "Store" + std::to_string(i));
        if (!store || store->empty())
            break;
        profile.arrStores.emplace_back(*store);
    }
    if (const std::optional<std::string> store = ReadText(key, "DefaultStore"))
        profile.defaultStore = *store;
    const std::optional<RegValue> office = SettingsStore::Instance().GetValue(key, "Office365");
    profile.bOffice365 = office && office->type == RegType::Dword && office->dword == 1;
    return profile;
}

bool WriteOutlookProfile(const OutlookProfile& profile)
{
    if (!IsValidProfileName(profile.strName))
        return false;
    SettingsStore& settings = SettingsStore::Instance();
    const std::string key = ProfileKey(profile.strName);
    bool ok = true;
    size_t i = 0;
    for (; i < profile.arrStores.size(); ++i)
        ok = ok &&
             settings.SetValue(key, "Store" + std::to_string(i + 1), Text(profile.arrStores[i].string()));
    // An empty value ends the list, so stores of an earlier, longer list are not read any more.
    ok = ok && settings.SetValue(key, "Store" + std::to_string(i + 1), Text(""));
    ok = ok && settings.SetValue(key, "DefaultStore", Text(profile.defaultStore.string()));
    RegValue office;
    office.type = RegType::Dword;
    office.dword = profile.bOffice365 ? 1 : 0;
    return ok && settings.SetValue(key, "Office365", office);
}

void InstallOutlookProfiles()
{
    SetRdoProfileLister([] { return ListOutlookProfiles(); });
    SetRdoProfileResolver(
        [](const std::string& name) -> std::optional<RdoProfile>
        {
            const std::optional<OutlookProfile> profile = FindOutlookProfile(name);
            if (!profile)
                return std::nullopt;
            return RdoProfile{profile->DefaultStore(), profile->bOffice365};
        });
}

} // namespace velquin
