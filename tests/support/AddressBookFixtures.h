// Address books for the save tests, as the Thunderbird family writes them: an "abook.sqlite" of vCards
// and a Mork "history.mab", each with contacts (non-ASCII names, three e-mail addresses, phones, the
// three postal addresses, a birthday, notes) and a mailing list.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velquin::test
{

// The vCard of each card of the SQLite book, by card id.
inline const std::pair<const char*, const char*> kBookVCards[] = {
    {"c1",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zo\xC3\xAB \xC3\x98rsted\r\nN:\xC3\x98rsted;Zo\xC3\xAB;Maria;Dr.;\r\n"
     "EMAIL;PREF=1:zoe@example.org\r\nEMAIL:zoe.o@example.net\r\nEMAIL:z@example.com\r\n"
     "TEL;TYPE=work:+49 221 100\r\nTEL;TYPE=home:+49 30 1234\r\nTEL;TYPE=cell:+49 170 5555\r\n"
     "TEL;TYPE=work,fax:+49 221 101\r\nADR;TYPE=work:;;Domplatz 2;K\xC3\xB6ln;NRW;50667;Deutschland\r\n"
     "ADR;TYPE=home:;;Hauptstra\xC3\x9F"
     "e 1;Berlin;;10115;Deutschland\r\nADR:;;Rue 3;Paris;;75001;France\r\n"
     "BDAY:1980-12-31\r\nNOTE:Zeile eins\\nZeile zwei\r\nORG:\xC3\x98rsted & S\xC3\xB6hne;Forschung\r\n"
     "TITLE:Chefin\r\nURL:http://example.org\r\nEND:VCARD\r\n"},
    {"c2", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n"},
    {"c3", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:No Mail\r\nTEL;TYPE=cell:123\r\nEND:VCARD\r\n"},
};

// An "abook.sqlite" of the given cards (id, vCard), with rows added by listSql (its lists).
inline void MakeSqliteBook(const std::filesystem::path& path,
                           const std::vector<std::pair<std::string, std::string>>& cards, const std::string& listSql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.string());
    std::string sql = "CREATE TABLE cards (uid TEXT PRIMARY KEY, localId INTEGER);"
                      "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                      "CREATE TABLE lists (uid TEXT PRIMARY KEY, localId INTEGER, name TEXT, nickName TEXT, "
                      "description TEXT);"
                      "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));BEGIN;" +
                      listSql;
    int localId = 0;
    for (const auto& [id, vcard] : cards)
    {
        sql += "INSERT INTO cards VALUES ('" + id + "', " + std::to_string(++localId) + ");";
        sql += "INSERT INTO properties VALUES ('" + id + "', '_vCard', '" + vcard + "');";
        sql += "INSERT INTO properties VALUES ('" + id + "', 'PopularityIndex', '0');";
    }
    sql += "COMMIT;";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot fill " + path.string());
}

// The book of kBookVCards, with the list "Freunde" of the first two cards.
inline void MakeSqliteBook(const std::filesystem::path& path)
{
    std::vector<std::pair<std::string, std::string>> cards;
    for (const auto& [id, vcard] : kBookVCards)
        cards.emplace_back(id, vcard);
    MakeSqliteBook(path, cards,
                   "INSERT INTO lists VALUES ('l1', 1, 'Freunde', '', 'Die Freunde');"
                   "INSERT INTO list_cards VALUES ('l1', 'c1');INSERT INTO list_cards VALUES ('l1', 'c2');");
}

// Two cards (one with a name in Mork's $-escapes) and a list of both, the last card changed by a later
// group of changes, as the client appends them.
inline const char* kMorkBook =
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n"
    "< <(a=c)> // (f=iso-8859-1)\n"
    "  (80=ns:addrbk:db:row:scope:card:all)(81=ns:addrbk:db:row:scope:list:all)\n"
    "  (82=ns:addrbk:db:row:scope:data:all)(83=DisplayName)(84=PrimaryEmail)(85=FirstName)\n"
    "  (86=LastName)(87=WorkPhone)(88=ListName)(89=Address1)(8A=Address2)(8B=RecordKey)\n"
    "  (8C=ns:addrbk:db:table:kind:pab)(8D=Notes)(8E=BirthYear)(8F=BirthMonth)(90=BirthDay)>\n"
    "<(A0=Bj$C3$B6rn $C3$9C)(A1=bjoern@example.org)(A2=Carol)(A3=carol@example.org)(A4=Team)>\n"
    "{1:^80 {(k^8C:c)(s=9)}\n"
    "  [1(^83^A0)(^84^A1)(^87=+46 8 123)(^8E=1975)(^8F=6)(^90=1)(^8B=1)]\n"
    "  [2(^83^A2)(^84^A3)(^8B=2)]\n"
    "  [1:^81(^88^A4)(^89=1)(^8A=2)(^8B=3)]}\n"
    "@$${2{@\n"
    "[2:^80(^8D=met at the fair\\)!)]\n"
    "@$$}2}@\n";

inline void MakeMorkBook(const std::filesystem::path& path)
{
    std::ofstream(path, std::ios::binary) << kMorkBook;
}

// Both books in the profile folder: "abook.sqlite" (the personal address book) and "history.mab".
inline void MakeAddressBooks(const std::filesystem::path& profile)
{
    std::filesystem::create_directories(profile);
    MakeSqliteBook(profile / "abook.sqlite");
    MakeMorkBook(profile / "history.mab");
}

} // namespace velquin::test
