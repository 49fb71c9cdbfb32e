// A wrapper of one open settings key, on the settings file that stands in for the registry. Each user
// makes one on its stack for one piece of work; the key is closed when the wrapper goes.
#pragma once

#include "platform/SettingsStore.h"

#include <cstdint>
#include <string>

namespace velquin
{

enum class RegRoot : uint32_t
{
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    PerformanceData = 0x80000004,
    CurrentConfig = 0x80000005,
    DynData = 0x80000006,
};

enum class RegAccess
{
    Read, // enough for a key that is only read: a read-only settings file still opens
    All,  // read and write: opens only where the process may also write the key
};

// The program's own key and the user key of the profile folder.
inline constexpr const char* kProductKey = "Software\\Orvanta\\Velquin";
inline constexpr const char* kUserProductKey = "Software\\Microsoft\\Velquin";

class CRegistry
{
public:
    CRegistry() = default;
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Closes the open key, then opens the subkey of the root. False when the key does not exist, or when
    // full access is asked and the settings file cannot be written; no key is open then.
    bool Open(RegRoot root, const std::string& subKey, RegAccess access = RegAccess::All);
    // Opens the subkey with full access, making it when it does not exist yet (as the registry's create
    // call does): the key appears in the file with its first value. False, with no key open, when the
    // settings file cannot be written.
    bool Create(RegRoot root, const std::string& subKey);
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // Reads a string or expandable string (expanded with the environment, "%NAME%"). An empty name reads
    // the key's default value. False, with the text unchanged, when no key is open, the value is missing
    // or of another type.
    bool ReadString(const std::string& name, std::string& text);
    // The text of a setting: fallback when no key is open or the value is missing, empty or of another type.
    std::string ReadStringOr(const std::string& name, const std::string& fallback);
    // Writes a string value; false when no key is open with full access or the file cannot be written.
    bool WriteString(const std::string& name, const std::string& text);

    // Double words, as the value query and set calls of the registry give them. With anyType the first
    // four bytes of whatever is stored are taken (false when fewer are stored); otherwise only a value
    // stored as a double word is taken. False leaves the number unchanged.
    bool ReadDword(const std::string& name, uint32_t& value, bool anyType = false);
    bool WriteDword(const std::string& name, uint32_t value);
    // A number that a person or an installer may have stored any way: a double word, a string of decimal
    // digits (blanks around them allowed), or other data of at least four bytes (the first four taken).
    // False, with the number unchanged, for a string that is no number or fewer than four bytes.
    bool ReadNumber(const std::string& name, uint32_t& value);

    // Fills the name of the next subkey and returns true; at the end returns false and starts over.
    bool EnumSubKeys(std::string& name);

    // The root's name as kept in the key path ("HKEY_LOCAL_MACHINE"...).
    static std::string RootName(RegRoot root);

    std::string m_strKeyPath;
    int m_nEnumIndex = 0;

private:
    bool Writable() const { return m_bOpen && m_access == RegAccess::All; }

    bool m_bOpen = false;
    RegAccess m_access = RegAccess::Read;
};

// Replaces every %NAME% with the environment variable's value; an unknown name is left as it stands.
std::string ExpandEnvironmentText(const std::string& text);

} // namespace velquin
