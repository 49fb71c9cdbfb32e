// Reading and writing the settings file that stands in for the registry.
#include "platform/SettingsStore.h"

#include "platform/AsciiText.h"
#include "platform/FileWrite.h"
#include "platform/OutputFile.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// A backslash is doubled so Unescape can tell it from an escape: C:\new is written C:\\new, not
// read back as C: plus a line break plus ew.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept; an unknown escape such as
        // \x yields the bare x.
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        switch (text[++i])
        {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

// The text after '=' is a type, a colon, then data; only the four types FormatValue writes are
// understood, and anything else makes ReadFile drop the entry.
std::optional<RegValue> ParseValue(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string type = text.substr(0, colon);
    const std::string data = text.substr(colon + 1);
    RegValue v;
    if (type == "sz" || type == "expand_sz")
    {
        v.type = type == "sz" ? RegType::String : RegType::ExpandString;
        v.text = Unescape(data);
    }
    else if (type == "dword")
    {
        v.type = RegType::Dword;
        char* end = nullptr;
        const unsigned long long n = std::strtoull(data.c_str(), &end, 10);
        // The whole field must be decimal within 32 bits: "dword:42" gives 42, while "dword:",
        // "dword:4x" and "dword:4294967296" are refused; "-1" wraps in strtoull and fails the same
        // bound.
        if (data.empty() || *end != '\0' || n > 0xFFFFFFFFULL)
            return std::nullopt;
        v.dword = static_cast<uint32_t>(n);
    }
    else if (type == "hex")
    {
        v.type = RegType::Binary;
        std::istringstream in(data);
        std::string byte;
        // Comma-separated hex bytes: "hex:0a,ff" gives {0x0A, 0xFF}; an empty field as in "0a,,ff"
        // or a value over FF rejects the entry, and "hex:" alone gives no bytes.
        while (std::getline(in, byte, ','))
        {
            char* end = nullptr;
            const unsigned long b = std::strtoul(byte.c_str(), &end, 16);
            if (byte.empty() || *end != '\0' || b > 0xFF)
                return std::nullopt;
            v.bytes.push_back(static_cast<uint8_t>(b));
        }
    }
    else
    {
        return std::nullopt;
    }
    return v;
}

std::string FormatValue(const RegValue& v)
{
    switch (v.type)
    {
    case RegType::String:
        return "sz:" + Escape(v.text);
    case RegType::ExpandString:
        return "expand_sz:" + Escape(v.text);
    case RegType::Dword:
        return "dword:" + std::to_string(v.dword);
    case RegType::Binary:
    {
        std::string out = "hex:";
        char buf[4];
        for (size_t i = 0; i < v.bytes.size(); ++i)
        {
            // Two lowercase hex digits per byte, comma-joined, the form ParseValue reads back:
            // {0x0A, 0xFF} becomes "hex:0a,ff".
            std::snprintf(buf, sizeof buf, "%02x", v.bytes[i]);
            out += (i ? "," : "") + std::string(buf);
        }
        return out;
    }
    }
    return {};
}

// The home folder the user database gives, for a start without HOME.
fs::path HomeOfUser()
{
    // getpwuid_r puts the entry's strings in this buffer; if they do not fit, the call fails and
    // no home is returned.
    std::vector<char> buffer(16384);
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace

// Strings become UTF-16LE with a two-byte terminator, a dword four bytes little-endian (0x12345678
// gives 78 56 34 12), binary the bytes as stored.
std::vector<uint8_t> RegValue::RawData() const
{
    std::vector<uint8_t> out;
    switch (type)
    {
    case RegType::String:
    case RegType::ExpandString:
        AppendUtf16Le(out, text);
        out.push_back(0);
        out.push_back(0);
        break;
    case RegType::Dword:
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(dword >> (8 * i)));
        break;
    case RegType::Binary:
        out = bytes;
        break;
    }
    return out;
}

SettingsStore& SettingsStore::Instance()
{
    static SettingsStore store;
    return store;
}

fs::path SettingsStore::DefaultUserFile()
{
    const auto fromEnvironment = [](const char* name) -> fs::path
    {
        const char* value = std::getenv(name);
        return value && *value ? fs::path(value) : fs::path();
    };
    // Tried in order: XDG_CONFIG_HOME, then .config under HOME, then under the user database's
    // home, and last XDG_RUNTIME_DIR itself; a variable set to an empty string counts as unset.
    fs::path base = fromEnvironment("XDG_CONFIG_HOME");
    if (base.empty())
    {
        fs::path home = fromEnvironment("HOME");
        if (home.empty())
            home = HomeOfUser();
        if (!home.empty())
            base = home / ".config";
    }
    if (base.empty())
        base = fromEnvironment("XDG_RUNTIME_DIR");
    // A user with none of those keeps no settings: a folder in the shared temporary folder could have
    // been made first by another user, with a settings file or a lock of theirs in it.
    if (base.empty())
        return {};
    return base / "velquin" / "settings.ini";
}

std::string SettingsStore::CheckFolder(const fs::path& folder)
{
    struct stat st
    {
    };
    // stat follows a link, so the checks apply to the folder it points at; an empty return means
    // the folder passed.
    if (::stat(folder.c_str(), &st) != 0)
        return folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return folder.string() + " is not a folder";
    // Only a folder owned by the effective user and not writable by group or others passes, since
    // anyone else could put files in it.
    if (st.st_uid != ::geteuid())
        return folder.string() + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return folder.string() + " can be written by other users";
    return {};
}

fs::path SettingsStore::PrivateFolder()
{
    std::lock_guard lock(m_mutex);
    // The folder is made and checked under the lock; an empty path means there is no private
    // folder to use.
    return MakeUserFolderLocked() ? m_userFile.parent_path() : fs::path();
}

fs::path InstanceLockFolder()
{
    // Falls back to the runtime folder only when it passes the same owner and permission check.
    if (fs::path folder = SettingsStore::Instance().PrivateFolder(); !folder.empty())
        return folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && SettingsStore::CheckFolder(runtime).empty())
        return runtime;
    return {};
}

bool SettingsStore::MakeUserFolderLocked()
{
    if (m_userFile.empty() || !m_userFile.has_parent_path())
        return false;
    const fs::path folder = m_userFile.parent_path();
    std::error_code ec;
    // Errors making the parents are ignored, and so is mkdir failing on a folder that exists: the
    // final check alone decides whether the folder is used.
    if (folder.has_parent_path())
        fs::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
    return CheckFolder(folder).empty();
}

fs::path SettingsStore::DefaultSystemFile()
{
    return "/etc/velquin/settings.ini";
}

void SettingsStore::SetFiles(fs::path userFile, fs::path systemFile)
{
    std::lock_guard lock(m_mutex);
    m_userFile = std::move(userFile);
    m_systemFile = std::move(systemFile);
    m_loaded = false;
}

SettingsStore::Sections SettingsStore::ReadFile(const fs::path& file, ReadStatus& status)
{
    Sections sections;
    status = ReadStatus::Missing;
    if (file.empty())
        return sections;
    // Never blocks on a pipe planted as the file, and reads no more than a settings file can hold: a
    // link to a device or an endless file is refused, not read.
    std::string text;
    // ReadSmallFile gives an errno: 0 is Read, ENOENT is Missing, and any other error is Refused.
    const int error = ReadSmallFile(file, kMaxFileBytes, text);
    status = error == 0 ? ReadStatus::Read : error == ENOENT ? ReadStatus::Missing : ReadStatus::Refused;
    if (status != ReadStatus::Read)
        return sections;

    std::istringstream in(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            const std::string key = line.substr(1, line.size() - 2);
            // Keyed by lowercase name, so lookups ignore ASCII case; a header seen twice merges
            // into one section and keeps the last spelling.
            current = &sections[LowerAscii(key)];
            current->name = key;
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue; // a line we do not understand is passed over, the rest still counts
        std::string name = line.substr(0, eq);
        // "@" stands for the unnamed default value, stored as an empty name and written back as
        // "@".
        if (name == "@")
            name.clear();
        if (auto value = ParseValue(line.substr(eq + 1)))
            current->values[LowerAscii(name)] = Entry{name, *value};
    }
    return sections;
}

SettingsStore::Sections SettingsStore::ReadUserFileLocked(ReadStatus& status)
{
    // A folder that another user owns or may write could hold a file planted for us: not read.
    status = ReadStatus::Missing;
    std::error_code ec;
    // No folder means no file yet, so the status is Missing, not Refused, and SetValue may go on
    // to create both.
    if (m_userFile.empty() || !fs::exists(m_userFile.parent_path(), ec))
        return {};
    if (!CheckFolder(m_userFile.parent_path()).empty())
    {
        status = ReadStatus::Refused;
        return {};
    }
    return ReadFile(m_userFile, status);
}

void SettingsStore::LoadLocked()
{
    if (m_loaded)
        return;
    ReadStatus status = ReadStatus::Missing;
    // Each file is read once until SetFiles; the status is not kept, so an unreadable file loads
    // as empty.
    m_user = ReadUserFileLocked(status);
    m_system = ReadFile(m_systemFile, status);
    m_loaded = true;
}

bool SettingsStore::KeyExists(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    const std::string lower = LowerAscii(key);
    // A key exists when it or one of its subkeys has a section.
    for (const Sections* s : {&m_user, &m_system})
    {
        auto it = s->lower_bound(lower);
        if (it != s->end() && (it->first == lower || it->first.rfind(lower + "\\", 0) == 0))
            return true;
    }
    return false;
}

bool SettingsStore::IsWritable()
{
    std::lock_guard lock(m_mutex);
    if (!MakeUserFolderLocked())
        return false;
    // If the file exists, even as a link, write access to it decides; otherwise creating it needs
    // write access to the folder.
    if (struct stat st{}; ::lstat(m_userFile.c_str(), &st) == 0)
        return ::access(m_userFile.c_str(), W_OK) == 0;
    return ::access(m_userFile.parent_path().c_str(), W_OK) == 0;
}

std::optional<RegValue> SettingsStore::GetValue(const std::string& key, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    // The user file is searched first, so its value overrides the system file's; a user section
    // without the name falls through to the system file.
    for (const Sections* s : {&m_user, &m_system})
    {
        auto section = s->find(LowerAscii(key));
        if (section == s->end())
            continue;
        auto value = section->second.values.find(LowerAscii(name));
        if (value != section->second.values.end())
            return value->second.value;
    }
    return std::nullopt;
}

std::vector<std::string> SettingsStore::SubKeys(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    const std::string prefix = LowerAscii(key) + "\\";
    std::map<std::string, std::string> children; // lower -> spelling
    for (const Sections* s : {&m_user, &m_system})
    {
        // Walks the sorted run of sections under key plus a backslash and keeps the next path
        // part: for "App", "App\UI\Colors" and "app\Net" give "Net" and "UI".
        for (auto it = s->lower_bound(prefix); it != s->end() && it->first.rfind(prefix, 0) == 0; ++it)
        {
            const std::string rest = it->second.name.substr(prefix.size());
            const std::string child = rest.substr(0, rest.find('\\'));
            if (!child.empty())
                children.emplace(LowerAscii(child), child);
        }
    }
    std::vector<std::string> out;
    for (auto& [lower, spelling] : children)
        out.push_back(spelling);
    return out;
}

bool SettingsStore::SetValue(const std::string& key, const std::string& name, const RegValue& value)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    // Re-read the user file so that another process's writes since our load are kept. A file that
    // could not be read whole is not replaced: what it holds would be lost.
    ReadStatus status = ReadStatus::Missing;
    Sections updated = ReadUserFileLocked(status);
    // A file that is present but refused is left alone; a missing one starts from empty, so
    // nothing is lost.
    if (status == ReadStatus::Refused)
        return false;
    Section& section = updated[LowerAscii(key)];
    if (section.name.empty())
        section.name = key;
    section.values[LowerAscii(name)] = Entry{name, value};
    // m_user is replaced only after the write succeeds, so a failed write leaves the settings in
    // memory as they were.
    if (!WriteUserFileLocked(updated))
        return false;
    m_user = std::move(updated);
    return true;
}

bool SettingsStore::WriteUserFileLocked(const Sections& sections)
{
    if (!MakeUserFolderLocked())
        return false;
    std::string text;
    // Sections in lowercase-key order, each a [name] header, its values in lowercase-name order
    // and a blank line after: the form ReadFile parses back.
    for (const auto& [lower, section] : sections)
    {
        text += '[' + section.name + "]\n";
        for (const auto& [lowerName, entry] : section.values)
            text += (entry.name.empty() ? "@" : entry.name) + '=' + FormatValue(entry.value) + '\n';
        text += '\n';
    }
    // An empty return from WriteFileAtomically means success; the file gets mode 0600, read and
    // write for its owner only.
    return WriteFileAtomically(m_userFile, text, 0600).empty();
}

} // namespace velquin
