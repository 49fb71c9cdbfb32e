// Fuzzes the tokenizer of a profile's preference file and the registrations read from its statements.
// Whatever it reads must be valid UTF-8 and must read back the same when written out again as
// statements, so no escape is decoded one way and meant another.
#include "contacts/PrefsAddressBooks.h"
#include "contacts/UserPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "platform/TextConv.h"
#include "profile/PrefsRegistrations.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace velquin;

namespace
{

// A JavaScript string literal of text: the quote, the backslash and the line ends escaped.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

bool SamePrefs(const std::vector<UserPref>& a, const std::vector<UserPref>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].strKey != b[i].strKey || a[i].strValue != b[i].strValue || a[i].bString != b[i].bString)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<UserPref> prefs =
        ParseUserPrefs(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string written;
    for (const UserPref& pref : prefs)
    {
        if (!IsValidUtf8(pref.strKey) || !IsValidUtf8(pref.strValue))
            std::abort();
        written += "user_pref(" + Quoted(pref.strKey) + ", " +
                   (pref.bString ? Quoted(pref.strValue) : pref.strValue) + ");\n";
    }
    if (!SamePrefs(ParseUserPrefs(written), prefs))
        std::abort();
    (void)CalendarRegistrations(prefs);
    (void)CalendarRegistrationsByIdValues(prefs);
    (void)AddressBookRegistrations(prefs);
    (void)AddressBookFileNames(prefs);
    return 0;
}
