// The abook.sqlite reader: the corpus dumps with the facts of the manifest, books of vCards, the faults
// of a reader that filled tables from callbacks, and the promise that the user's book stays untouched.
#include "contacts/AddressBookDatabase.h"
#include "tests/support/AddressBookText.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace velquin;
using test::BookText;
using test::IssueCodes;
namespace fs = std::filesystem;

namespace
{

const char* kSchema = "CREATE TABLE cards (uid TEXT PRIMARY KEY, localId INTEGER);"
                      "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                      "CREATE TABLE lists (uid TEXT PRIMARY KEY, localId INTEGER, name TEXT, nickName TEXT, "
                      "description TEXT);"
                      "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));";

// A database made from SQL text; the connection stays open when keep is given.
void MakeDatabase(const fs::path& path, const std::string& sql, sqlite3** keep = nullptr)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    if (keep)
        *keep = db;
    else
        sqlite3_close(db);
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// One card of vCard text (CR LF lines) as SQL.
std::string VCardRow(const std::string& uid, const std::string& lines)
{
    return "INSERT INTO properties VALUES (" + Quoted(uid) + ", '_vCard', " +
           Quoted("BEGIN:VCARD\r\nVERSION:4.0\r\n" + lines + "END:VCARD\r\n") + ");";
}

} // namespace

// The corpus dumps, each rebuilt into a database: cards, lists and members as the manifest gives them.
// These books predate vCards: each card is its own card properties.
TEST(AddressBookDatabase, CorpusDumpsMatchTheManifest)
{
    struct Case
    {
        const char* file;
        std::string book;
    };
    const Case cases[] = {
        {"cardForEmail.sql",
         "Empty Email <>\nDisplayName1 <PrimaryEmail1@test.invalid>\n"
         "John Doe <john.doe@mailinator.invalid>\nJane Doe <jane.doe@mailinator.invalid>\n"},
        {"collect.sql", "Other Book <other@book.invalid>\n"},
        {"abLists1.sql", "test1@foo.invalid <test1@foo.invalid>\ntest2@foo.invalid <test2@foo.invalid>\n"
                         "test3@foo.invalid <test3@foo.invalid>\ntest4@foo.invalid <test4@foo.invalid>\n"
                         "test5@foo.invalid <test5@foo.invalid>\n"
                         "list TestList1: test1@foo.invalid, test2@foo.invalid, test3@foo.invalid\n"
                         "list TestList2: test4@foo.invalid\nlist TestList3: test5@foo.invalid\n"},
    };
    const fs::path folder = test::CorpusFolder() / "comm-central" / "addrbook";
    if (!fs::exists(folder))
        GTEST_SKIP() << "no shared corpus";
    test::TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path db = dir / (std::string(c.file) + ".sqlite");
        MakeDatabase(db, test::ReadFileText(folder / c.file));
        const AddressBookContents book = ReadAddressBookDatabaseFile(db);
        EXPECT_EQ(book.strError, "");
        EXPECT_EQ(BookText(book), c.book);
        EXPECT_EQ(IssueCodes(book), "");
    }
    // The card whose every classic field is filled, the non-ASCII address among them.
    const AddressBookContents book = ReadAddressBookDatabaseFile(dir / "cardForEmail.sql.sqlite");
    ASSERT_EQ(book.arrCards.size(), 4u);
    EXPECT_EQ(
        test::CardFields(book.arrCards[1]),
        "DisplayName=DisplayName1\nFirstName=FirstName1\nLastName=LastName1\nNickName=NickName1\n"
        "Company=Organization1\nDepartment=Department1\nJobTitle=JobTitle1\nEmail1=PrimaryEmail1@test."
        "invalid\n"
        "Email2=SecondEmail1\xC3\x90@test.invalid\nWorkPhone=WorkPhone1\nHomePhone=HomePhone1\n"
        "MobilePhone=CellularNumber1\nPager=PagerNumber1\nFax=FaxNumber1\n"
        "WorkStreet=WorkAddress1\r\nWorkAddress21\nWorkCity=WorkCity1\nWorkState=WorkState1\n"
        "WorkPostalCode=WorkZipCode1\nWorkCountry=WorkCountry1\nHomeStreet=HomeAddress11\r\nHomeAddress21\n"
        "HomeCity=HomeCity1\nHomeState=HomeState1\nHomePostalCode=HomeZipCode1\nHomeCountry=HomeCountry1\n"
        "WorkWebPage=http://WebPage21\nHomeWebPage=http://WebPage11\nNotes=Notes1\nCustom1=Custom11\n"
        "Custom2=Custom21\nCustom3=Custom31\nCustom4=Custom41\nIMAddress=ScreenName1\n");
}

// Books of vCards as the current client writes them. The first rows are regressions of the callback
// reader: NULL read as the text "NULL", a list named by its second column (the local id), a member's
// address taken from whichever e-mail type a hash table gave first, addresses never carried.
TEST(AddressBookDatabase, ReadsVCardBooks)
{
    struct Case
    {
        const char* id;
        std::string sql;
        std::string book;
    };
    const Case cases[] = {
        {"NULL is no text",
         "INSERT INTO lists VALUES ('l1', 1, NULL, NULL, NULL);" + VCardRow("c1", "FN:Ann\r\n") +
             "INSERT INTO properties VALUES ('c1', 'NickName', NULL);",
         "Ann <>\nlist :\n"},
        {"the list's name column", "INSERT INTO lists VALUES ('l1', 7, 'Friends', 'fr', 'd');",
         "list Friends:\n"},
        {"a member's address is its first by preference",
         VCardRow("c1", "FN:Bo\r\nEMAIL;TYPE=home:home@x\r\nEMAIL;PREF=1;TYPE=work:work@x\r\n") +
             "INSERT INTO lists VALUES ('l1', 1, 'L', '', '');INSERT INTO list_cards VALUES ('l1', 'c1');",
         "Bo <work@x>\nlist L: Bo\n"},
        {"members in list_cards order, unknown cards left out",
         VCardRow("c1", "FN:One\r\n") + VCardRow("c2", "FN:Two\r\n") +
             "INSERT INTO lists VALUES ('l1', 1, 'L', '', '');INSERT INTO list_cards VALUES ('l1', 'c2');"
             "INSERT INTO list_cards VALUES ('l1', 'gone');INSERT INTO list_cards VALUES ('l1', 'c1');",
         "One <>\nTwo <>\nlist L: Two, One\n"},
        {"a card without a vCard is read from its properties",
         "INSERT INTO properties VALUES ('c1', 'DisplayName', 'Old Style');"
         "INSERT INTO properties VALUES ('c1', 'PrimaryEmail', 'old@x');",
         "Old Style <old@x>\n"},
        {"older properties fill what the vCard lacks",
         VCardRow("c1", "FN:New\r\n") + "INSERT INTO properties VALUES ('c1', 'DisplayName', 'Old');"
                                        "INSERT INTO properties VALUES ('c1', 'PrimaryEmail', 'old@x');",
         "New <old@x>\n"},
        {"a card of bookkeeping only is no card",
         "INSERT INTO properties VALUES ('c1', 'PopularityIndex', '3');", ""},
        {"two vCards of one card are two cards",
         VCardRow("c1", "FN:First\r\n") + VCardRow("c1", "FN:Second\r\n"), "First <>\nSecond <>\n"},
    };
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const fs::path db = dir / ("book" + std::to_string(n++) + ".sqlite");
        MakeDatabase(db, kSchema + c.sql);
        const AddressBookContents book = ReadAddressBookDatabaseFile(db);
        EXPECT_EQ(book.strError, "");
        EXPECT_EQ(BookText(book), c.book);
    }
    // The three postal addresses of a vCard reach the card.
    const fs::path db = dir / "addresses.sqlite";
    MakeDatabase(db,
                 kSchema + VCardRow("c1", "FN:A\r\nADR;TYPE=work:;;1 Work St;W;;1;X\r\n"
                                          "ADR;TYPE=home:;;2 Home St;H;;2;Y\r\nADR:;;3 Other St;O;;3;Z\r\n"));
    const AddressBookContents book = ReadAddressBookDatabaseFile(db);
    ASSERT_EQ(book.arrCards.size(), 1u);
    EXPECT_EQ(book.arrCards[0].Get(CardField::WorkStreet), "1 Work St");
    EXPECT_EQ(book.arrCards[0].Get(CardField::HomeCity), "H");
    EXPECT_EQ(book.arrCards[0].Get(CardField::OtherCountry), "Z");
}

// What is no address book says so; a book without list tables is a book without lists.
TEST(AddressBookDatabase, NamesWhatItCannotRead)
{
    test::TempDir dir;
    test::WriteFileText(dir / "text.sqlite", "just text, no database at all");
    EXPECT_EQ(ReadAddressBookDatabaseFile(dir / "text.sqlite").strError, "the file is no SQLite database");
    EXPECT_EQ(ReadAddressBookDatabaseFile(dir / "missing.sqlite").strError, "the book is missing or no file");
    MakeDatabase(dir / "other.sqlite", "CREATE TABLE moz_places (id INTEGER);");
    EXPECT_EQ(ReadAddressBookDatabaseFile(dir / "other.sqlite").strError,
              "no address book: no such table: properties");
    MakeDatabase(dir / "nolists.sqlite", "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);" +
                                             VCardRow("c1", "FN:Only\r\n"));
    const AddressBookContents book = ReadAddressBookDatabaseFile(dir / "nolists.sqlite");
    EXPECT_EQ(BookText(book), "Only <>\n");
    EXPECT_EQ(IssueCodes(book), "");
}

// Reading leaves the book's folder as it was (no journal, no -shm, no change of bytes or times), in
// every state the running client may leave it: closed, in WAL mode with and without a "-wal" file, and
// locked. A locked book and a "-wal" file's rows are read all the same.
TEST(AddressBookDatabase, LeavesTheBookUntouched)
{
    struct Case
    {
        const char* id;
        bool wal;
        bool keepOpen; // a writer holds the book: its WAL file stays, or its exclusive lock
    };
    const Case cases[] = {
        {"closed", false, false},
        {"WAL mode, no -wal file", true, false},
        {"WAL mode with a -wal file", true, true},
        {"locked", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        test::TempDir dir;
        const fs::path book = dir / "abook.sqlite";
        sqlite3* writer = nullptr;
        std::string sql =
            std::string(c.wal ? "PRAGMA journal_mode=WAL;" : "") + kSchema + VCardRow("c1", "FN:Ann\r\n");
        if (c.keepOpen && c.wal)
            sql += "PRAGMA wal_autocheckpoint=0;" + VCardRow("c2", "FN:Bo\r\n");
        if (c.keepOpen && !c.wal)
            sql += "PRAGMA locking_mode=EXCLUSIVE;BEGIN EXCLUSIVE;";
        MakeDatabase(book, sql, c.keepOpen ? &writer : nullptr);
        if (c.keepOpen && c.wal)
        {
            ASSERT_GT(fs::file_size(dir / "abook.sqlite-wal"), 0u);
        }
        const auto before = test::FolderState(dir.Path());
        const AddressBookContents read = ReadAddressBookDatabaseFile(book);
        EXPECT_EQ(read.strError, "");
        EXPECT_EQ(BookText(read), c.keepOpen && c.wal ? "Ann <>\nBo <>\n" : "Ann <>\n");
        EXPECT_EQ(test::FolderState(dir.Path()), before);
        if (writer)
            sqlite3_close(writer);
    }
}
