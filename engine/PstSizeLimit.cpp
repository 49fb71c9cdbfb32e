// The PST size limit and its setting.
#include "engine/PstSizeLimit.h"

#include "platform/CRegistry.h"

#include <algorithm>
#include <charconv>

namespace velquin
{

uint64_t GetPstSizeLimit()
{
    CRegistry key;
    std::string text;
    if (!key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read) ||
        !key.ReadString(kPstSizeLimitValue, text))
        return kDefaultPstSizeLimit;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0)
        return kDefaultPstSizeLimit;
    return value;
}

bool SetPstSizeLimit(uint64_t bytes)
{
    // Written through the store itself: the key may not exist yet, and opening needs an existing key.
    RegValue value;
    value.type = RegType::String;
    value.text = std::to_string(bytes);
    return SettingsStore::Instance().SetValue(CRegistry::RootName(RegRoot::LocalMachine) + "\\" + kProductKey,
                                              kPstSizeLimitValue, value);
}

bool IsPstBelowSizeLimit(const ConversionState& state, const std::filesystem::path& path, uint64_t storeSize)
{
    if (state.m_output.m_nOutputType == kOutputOffice365)
        return true;
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        size = 0;
    // A writer may hold pages not yet on disk; the larger figure decides.
    size = std::max(size, storeSize);
    return size <= GetPstSizeLimit();
}

} // namespace velquin
