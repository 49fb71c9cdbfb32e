// The tokenizer of a profile's preference file: the user_pref("key", value); statements it holds, with
// JavaScript string escapes decoded, so that names holding commas, parentheses or quotes survive whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// One user_pref statement. Texts are UTF-8; a string value is held without its quotes and with its
// escapes decoded, any other value (number, true, false) as written.
struct UserPref
{
    std::string strKey;
    std::string strValue;
    bool bString = false;
};

// Every well-formed statement of the text, in file order. Comments and malformed statements are passed
// over: a damaged line costs that line only. Bytes that are not valid UTF-8 inside a string are taken
// as Latin-1, so that a name is never dropped for its encoding.
std::vector<UserPref> ParseUserPrefs(std::string_view text);

// A preference file is read whole; a client's own stays far below this.
inline constexpr size_t kMaxUserPrefsBytes = size_t(256) << 20;

// The statements of a preference file; empty when the file cannot be read, and then error (when given)
// receives the system's reason ("Permission denied"); it is emptied when the file was read.
std::vector<UserPref> ReadUserPrefs(const std::filesystem::path& path, std::string* error = nullptr);

// The id of a registration key of the form prefix + id + suffix ("ldap_2.servers." "pab" ".filename"),
// matched on the whole key, so that an id may itself hold dots; false when the key has not that shape or
// the id would be empty.
bool RegistrationKeyId(const std::string& key, std::string_view prefix, std::string_view suffix,
                       std::string& id);

} // namespace velquin
