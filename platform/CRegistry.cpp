// The settings-key wrapper.
#include "platform/CRegistry.h"

#include "platform/LittleEndian.h"

#include <charconv>
#include <cstdlib>

namespace velquin
{

CRegistry::~CRegistry()
{
    Close();
}

std::string CRegistry::RootName(RegRoot root)
{
    switch (root)
    {
    case RegRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegRoot::Users:
        return "HKEY_USERS";
    case RegRoot::PerformanceData:
        return "HKEY_PERFORMANCE_DATA";
    case RegRoot::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    case RegRoot::DynData:
        return "HKEY_DYN_DATA";
    }
    return "CRegistry needs an update!";
}

void CRegistry::Close()
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_nEnumIndex = 0;
    m_strKeyPath.clear();
}

bool CRegistry::Open(RegRoot root, const std::string& subKey, RegAccess access)
{
    Close();
    const std::string path = RootName(root) + "\\" + subKey;
    SettingsStore& store = SettingsStore::Instance();
    if (!store.KeyExists(path))
        return false;
    if (access == RegAccess::All && !store.IsWritable())
        return false;
    m_bOpen = true;
    m_access = access;
    m_strKeyPath = path;
    return true;
}

bool CRegistry::Create(RegRoot root, const std::string& subKey)
{
    Close();
    // A section of the settings file exists once it holds a value, so a new key needs no write of its
    // own here: the first value written makes it.
    if (!SettingsStore::Instance().IsWritable())
        return false;
    m_bOpen = true;
    m_access = RegAccess::All;
    m_strKeyPath = RootName(root) + "\\" + subKey;
    return true;
}

bool CRegistry::ReadString(const std::string& name, std::string& text)
{
    if (!m_bOpen)
        return false;
    auto value = SettingsStore::Instance().GetValue(m_strKeyPath, name);
    if (!value || (value->type != RegType::String && value->type != RegType::ExpandString))
        return false;
    // The text ends at its first null character, as the registry's stored data would.
    std::string result = value->text.substr(0, value->text.find('\0'));
    text = value->type == RegType::ExpandString ? ExpandEnvironmentText(result) : result;
    return true;
}

std::string CRegistry::ReadStringOr(const std::string& name, const std::string& fallback)
{
    std::string text;
    if (ReadString(name, text) && !text.empty())
        return text;
    return fallback;
}

bool CRegistry::WriteString(const std::string& name, const std::string& text)
{
    if (!Writable())
        return false;
    RegValue v;
    v.type = RegType::String;
    v.text = text;
    return SettingsStore::Instance().SetValue(m_strKeyPath, name, v);
}

bool CRegistry::ReadDword(const std::string& name, uint32_t& value, bool anyType)
{
    if (!m_bOpen)
        return false;
    auto stored = SettingsStore::Instance().GetValue(m_strKeyPath, name);
    if (!stored)
        return false;
    if (stored->type == RegType::Dword)
    {
        value = stored->dword;
        return true;
    }
    if (!anyType)
        return false;
    const auto raw = stored->RawData();
    if (raw.size() < 4)
        return false;
    value = Get32(raw.data());
    return true;
}

bool CRegistry::ReadNumber(const std::string& name, uint32_t& value)
{
    if (ReadDword(name, value))
        return true;
    // A string is read as the digits it shows; any other type gives its first four bytes, as the
    // registry's double-word query would.
    std::string text;
    if (!ReadString(name, text))
        return ReadDword(name, value, true);
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    uint32_t number = 0;
    const char* end = text.data() + last + 1;
    const auto [stop, ec] = std::from_chars(text.data() + first, end, number);
    if (ec != std::errc() || stop != end)
        return false;
    value = number;
    return true;
}

bool CRegistry::WriteDword(const std::string& name, uint32_t value)
{
    if (!Writable())
        return false;
    RegValue v;
    v.type = RegType::Dword;
    v.dword = value;
    return SettingsStore::Instance().SetValue(m_strKeyPath, name, v);
}

bool CRegistry::EnumSubKeys(std::string& name)
{
    if (!m_bOpen)
        return false;
    const auto children = SettingsStore::Instance().SubKeys(m_strKeyPath);
    if (m_nEnumIndex < 0 || static_cast<size_t>(m_nEnumIndex) >= children.size())
    {
        m_nEnumIndex = 0; // the next call begins a new enumeration
        return false;
    }
    name = children[m_nEnumIndex++];
    return true;
}

std::string ExpandEnvironmentText(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t open = text.find('%', pos);
        const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos)
        {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
        {
            out += value;
            pos = close + 1;
        }
        else
        {
            out += '%'; // not a variable: keep the percent sign and look again from the next one
            pos = open + 1;
        }
    }
    return out;
}

} // namespace velquin
