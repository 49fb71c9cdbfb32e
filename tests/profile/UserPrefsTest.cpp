// The preference-file tokenizer and the registrations read from it.
#include "contacts/UserPrefs.h"
#include "contacts/PrefsAddressBooks.h"
#include "profile/PrefsRegistrations.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace velquin;

namespace
{

std::string Render(const std::vector<UserPref>& prefs)
{
    std::string text;
    for (const auto& pref : prefs)
        text += pref.strKey + "=" + (pref.bString ? "'" + pref.strValue + "'" : pref.strValue) + "\n";
    return text;
}

} // namespace

// Every statement is read whole: names with commas, parentheses and quotes survive, escapes are decoded,
// and a malformed statement costs only its own line.
TEST(UserPrefs, TokenizesStatements)
{
    struct Case
    {
        const char* id;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "user_pref(\"a.b\", \"x\");", "a.b='x'\n"},
        {"comma paren quote", R"P(user_pref("k", "Work, \"Team\" (Office)");)P",
         "k='Work, \"Team\" (Office)'\n"},
        {"closing sequence inside", R"P(user_pref("k", "a\");b");)P", "k='a\");b'\n"},
        {"number and bool", "user_pref(\"n\", -42);\nuser_pref(\"t\", true);", "n=-42\nt=true\n"},
        {"single quotes", "user_pref('k', 'it\\'s');", "k='it's'\n"},
        {"escapes", R"P(user_pref("k", "a\\b\tc\x41\u00e9\ud83d\ude00");)P",
         "k='a\\b\tcA\xC3\xA9\xF0\x9F\x98\x80'\n"},
        {"lone surrogate", R"P(user_pref("k", "\ud800x");)P", "k='\xEF\xBF\xBDx'\n"},
        {"latin-1 bytes", "user_pref(\"k\", \"caf\xE9\");", "k='caf\xC3\xA9'\n"},
        {"comments", "// user_pref(\"a\", 1);\n/* user_pref(\"b\", 2);\n*/ user_pref(\"c\", 3);", "c=3\n"},
        {"two on a line", "user_pref(\"a\", 1); user_pref(\"b\", \"2\");", "a=1\nb='2'\n"},
        {"pref and blanks", "  pref ( \"a\" ,\t\"v\" ) ;", "a='v'\n"},
        {"unclosed string", "user_pref(\"a\", \"v);\nuser_pref(\"b\", 1);", "b=1\n"},
        {"missing semicolon", "user_pref(\"a\", 1)\nuser_pref(\"b\", 2);", "b=2\n"},
        {"no value", "user_pref(\"a\", );\nuser_pref(\"b\", 2);", "b=2\n"},
        {"other call", "lockPref(\"a\", 1);\nuser_pref(\"b\", 2);", "b=2\n"},
        {"crlf", "user_pref(\"a\", \"x\");\r\nuser_pref(\"b\", 2);\r\n", "a='x'\nb=2\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Render(ParseUserPrefs(c.input)), c.expected) << c.id;
}

// Every prefix of a file parses without fault and never yields a statement that was not complete.
TEST(UserPrefs, EveryPrefixIsSafe)
{
    const std::string text = "user_pref(\"ldap_2.servers.a.description\", \"A, \\\"B\\\" (C)\");\n"
                             "user_pref(\"x\", 12);\n";
    for (size_t n = 0; n <= text.size(); ++n)
    {
        const auto prefs = ParseUserPrefs(text.substr(0, n));
        const size_t expected = n < text.find(";\n") + 1 ? 0 : n < text.size() - 1 ? 1 : 2;
        EXPECT_EQ(prefs.size(), expected) << n;
    }
}

TEST(PrefsRegistrations, Calendars)
{
    const auto prefs = ParseUserPrefs(R"P(
user_pref("calendar.registry.a1.name", "Home");
user_pref("calendar.registry.a1.uri", "moz-storage-calendar://");
user_pref("calendar.registry.b.2.name", "Work, \"Shared\" (Office)");
user_pref("calendar.registry.c3.name", "Home");
user_pref("calendar.registry.c3.uri", "moz-storage-calendar://?id=c3");
user_pref("calendar.registry..name", "no id");
user_pref("xcalendar.registry.z.name", "other");
)P");
    std::string byKey;
    for (const auto& entry : CalendarRegistrations(prefs))
        byKey += entry.Id + ":" + entry.Name + "\n";
    // "Home" is the default local calendar: both registrations so named stay.
    EXPECT_EQ(byKey, "a1:Home\nb.2:Work, \"Shared\" (Office)\nc3:Home\n");

    // Spicebird: ids from the "id=" values after a leading "0", paired by position; the third name has
    // no id left and gets no entry.
    std::string byValue;
    for (const auto& entry : CalendarRegistrationsByIdValues(prefs))
        byValue += entry.Id + ":" + entry.Name + "\n";
    EXPECT_EQ(byValue, "0:Home\nc3:Work, \"Shared\" (Office)\n");
}

TEST(PrefsRegistrations, AddressBooks)
{
    const auto prefs = ParseUserPrefs(R"P(
user_pref("ldap_2.servers.MyBook.description", "My Book, \"2\" (old)");
user_pref("ldap_2.servers.MyBook.dirType", 2);
user_pref("ldap_2.servers.MyBook.filename", "abook-1.mab");
user_pref("ldap_2.servers.Alone.description", "No file");
user_pref("ldap_2.servers.Bare.filename", "abook-2.sqlite");
user_pref("ldap_2.servers.MyBook.filename", "abook-3.mab");
user_pref("ldap_2.servers.x.description.filename", "abook-4.mab");
)P");
    std::string registry;
    for (const auto& entry : AddressBookRegistrations(prefs))
        registry += entry.Name + "|" + entry.FileName + "\n";
    // Byte order of ids; a repeated key keeps its last value; a file without a description has no name.
    EXPECT_EQ(registry, "|abook-2.sqlite\nMy Book, \"2\" (old)|abook-3.mab\n|abook-4.mab\n");

    std::string files;
    for (const auto& [id, file] : AddressBookFileNames(prefs))
        files += id + "|" + file + "\n";
    EXPECT_EQ(files,
              "MyBook|abook-1.mab\nBare|abook-2.sqlite\nMyBook|abook-3.mab\nx.description|abook-4.mab\n");
}

// The MBX source's list starts with the two standard Mork books, also when the file is missing, and the
// registrations of a file are read from it whole.
TEST(PrefsRegistrations, MbxListStartsWithTheStandardBooks)
{
    velquin::test::TempDir dir;
    const std::string prefs = (dir / "prefs.js").string();
    std::ofstream(prefs) << "user_pref(\"ldap_2.servers.MyBook.filename\", \"abook-1.mab\");\n"
                            "user_pref(\"calendar.registry.w.name\", \"Work\");\n";
    EXPECT_EQ(PrefsAddressBookNames(ReadUserPrefs((dir / "missing.js").string())).size(), 2u);
    const auto books = PrefsAddressBookNames(ReadUserPrefs(prefs));
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books[2], std::make_pair(std::string("MyBook"), std::string("abook-1.mab")));

    EXPECT_EQ(CalendarRegistrations(ReadUserPrefs(prefs)).size(), 1u);
    const auto registry = AddressBookRegistrations(ReadUserPrefs(prefs));
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].Name, "");
}
