// The settings file that stands in for the registry: keys are sections named by their full path
// ("HKEY_LOCAL_MACHINE\Software\Orvanta\Velquin"), values keep their type (string, expandable string,
// double word, binary).
//
// File format, one line each, UTF-8:
//   [HKEY_LOCAL_MACHINE\Software\Orvanta\Velquin]
//   Name=sz:text            (backslash escapes: \\ \n \r \t \0)
//   Name=expand_sz:%HOME%/x
//   Name=dword:42           (decimal)
//   Name=hex:01,ff,...
//   @=sz:text               (the key's default value)
//
// Reads look at the user file first, then at the system file; writes go to the user file only, which is
// rewritten whole through WriteFileAtomically so that a crash never leaves half a file. A missing or
// unreadable file reads as empty: the callers then keep their defaults.
//
// Files around the settings are not trusted: a file that is not a regular one (a pipe, a link to a
// device) or larger than kMaxFileBytes is not read, nor is the user file in a folder that another user
// owns or may write; the user file is then never replaced either, so nothing it held is lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velquin
{

enum class RegType
{
    String,
    ExpandString,
    Dword,
    Binary
};

struct RegValue
{
    RegType type = RegType::String;
    std::string text;           // String and ExpandString
    uint32_t dword = 0;         // Dword
    std::vector<uint8_t> bytes; // Binary

    // The value's data as the registry would hand it out: strings as UTF-16LE with their terminating
    // null, double words as four little-endian bytes.
    std::vector<uint8_t> RawData() const;
};

class SettingsStore
{
public:
    // The process-wide store, on the files of Paths() at first use.
    static SettingsStore& Instance();

    // Where the files live: $XDG_CONFIG_HOME/velquin/settings.ini (else ~/.config/... from HOME or the
    // user database, else $XDG_RUNTIME_DIR/velquin/...) for the user, /etc/velquin/settings.ini for the
    // machine. Empty for a user with none of those: no settings are kept then (reads give the defaults,
    // writes fail), rather than in the shared temporary folder.
    static std::filesystem::path DefaultUserFile();

    // Why a folder may not hold the user's settings (not a folder, another user's, writable by others);
    // empty when it may.
    static std::string CheckFolder(const std::filesystem::path& folder);

    // The user file's folder, made (mode 0700) when missing; empty when it cannot be made or fails
    // CheckFolder. Private to the user: the single-instance lock lives there too.
    std::filesystem::path PrivateFolder();

    // The largest settings file that is read.
    static constexpr size_t kMaxFileBytes = 4u << 20;
    static std::filesystem::path DefaultSystemFile();

    // Points the store at other files (tests) and forgets what it had read.
    void SetFiles(std::filesystem::path userFile, std::filesystem::path systemFile);

    bool KeyExists(const std::string& key);
    // True when the user file can be written (it exists and is writable, or its folder can take it).
    bool IsWritable();
    std::optional<RegValue> GetValue(const std::string& key, const std::string& name);
    // Immediate subkey names of a key, sorted case-insensitively, without repeats.
    std::vector<std::string> SubKeys(const std::string& key);
    // Returns false when the user file cannot be written; the store then stays as it was.
    bool SetValue(const std::string& key, const std::string& name, const RegValue& value);

private:
    struct Entry
    {
        std::string name; // spelling as written
        RegValue value;
    };
    struct Section
    {
        std::string name;                    // spelling as written
        std::map<std::string, Entry> values; // by lower-case name
    };
    using Sections = std::map<std::string, Section>; // by lower-case key path

    enum class ReadStatus
    {
        Missing, // no file: reads as empty, and may be written
        Read,
        Refused, // there but not read (see above): reads as empty, never replaced
    };

    void LoadLocked();
    static Sections ReadFile(const std::filesystem::path& file, ReadStatus& status);
    Sections ReadUserFileLocked(ReadStatus& status);
    bool MakeUserFolderLocked();
    bool WriteUserFileLocked(const Sections& sections);

    std::mutex m_mutex;
    bool m_loaded = false;
    std::filesystem::path m_userFile = DefaultUserFile();
    std::filesystem::path m_systemFile = DefaultSystemFile();
    Sections m_user;
    Sections m_system;
};

// Where the single-instance lock lives: the private settings folder, else $XDG_RUNTIME_DIR when it
// passes SettingsStore::CheckFolder; empty when neither can be had.
std::filesystem::path InstanceLockFolder();

} // namespace velquin
