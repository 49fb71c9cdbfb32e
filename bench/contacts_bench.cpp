// Benchmark driver of the address-book readers, run by bench/run-contacts: generates one book of the same
// cards from a fixed seed as a Mork ".mab", an "abook.sqlite" of vCards and a ".vcf" file, and times the
// reading of each into cards and lists.
//
//   contacts_bench generate mab|abook|vcf FILE COUNT SEED   write COUNT cards (and a list per 1,000)
//   contacts_bench read mab|abook|vcf FILE                  prints "cards N lists L seconds S peak_rss_kib R"
#include "contacts/AddressBookDatabase.h"
#include "contacts/MorkAddressBook.h"
#include "contacts/VCardContact.h"
#include "platform/FileWrite.h"
#include "platform/MemoryTuning.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace velquin;

namespace
{

const char* kFirst[] = {"Ann", "Bob", "Carla", "Dmitri", "Eve", "Frank", "Zoë", "Jürgen", "Åsa", "Li"};
const char* kLast[] = {"Example", "Builder", "Díaz",   "Ivanov", "Adams",
                       "Li",      "Ørsted",  "Müller", "Berg",   "Wong"};
const char* kCities[] = {"Berlin", "Köln", "Paris", "Springfield", "Oslo", "Madrid"};
const char* kCompanies[] = {"ACME", "Ørsted & Söhne", "Initech", "Globex", "Umbrella"};

struct GenCard
{
    std::string first, last, display, email1, email2, work, home, cell, street, city, zip, company, notes;
    std::string birthYear, birthMonth, birthDay;
};

class Generator
{
public:
    explicit Generator(uint64_t seed) : m_rng(seed) {}

    GenCard Next(size_t n)
    {
        GenCard c;
        c.first = kFirst[Pick(std::size(kFirst))];
        c.last = kLast[Pick(std::size(kLast))];
        c.display = c.first + " " + c.last;
        c.email1 = "user" + std::to_string(n) + "@example.org";
        if (Pick(3) == 0)
            c.email2 = "u" + std::to_string(n) + ".home@example.net";
        c.work = "+49 221 " + std::to_string(100000 + Pick(900000));
        if (Pick(2) == 0)
            c.home = "+49 30 " + std::to_string(100000 + Pick(900000));
        if (Pick(2) == 0)
            c.cell = "+49 170 " + std::to_string(1000000 + Pick(9000000));
        if (Pick(3) == 0)
        {
            c.street = "Hauptstraße " + std::to_string(1 + Pick(200));
            c.city = kCities[Pick(std::size(kCities))];
            c.zip = std::to_string(10000 + Pick(89999));
        }
        if (Pick(2) == 0)
            c.company = kCompanies[Pick(std::size(kCompanies))];
        if (Pick(5) == 0)
            c.notes = "Met at the fair, likes (good) coffee.";
        if (Pick(4) == 0)
        {
            c.birthYear = std::to_string(1950 + Pick(50));
            c.birthMonth = std::to_string(1 + Pick(12));
            c.birthDay = std::to_string(1 + Pick(28));
        }
        return c;
    }

private:
    size_t Pick(size_t n) { return size_t(m_rng() % n); }
    std::mt19937_64 m_rng;
};

std::string VCardOf(const GenCard& c)
{
    std::string v =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + c.display + "\r\nN:" + c.last + ";" + c.first + ";;;\r\n";
    v += "EMAIL;PREF=1:" + c.email1 + "\r\n";
    if (!c.email2.empty())
        v += "EMAIL:" + c.email2 + "\r\n";
    v += "TEL;TYPE=work:" + c.work + "\r\n";
    if (!c.home.empty())
        v += "TEL;TYPE=home:" + c.home + "\r\n";
    if (!c.cell.empty())
        v += "TEL;TYPE=cell:" + c.cell + "\r\n";
    if (!c.street.empty())
        v += "ADR;TYPE=home:;;" + c.street + ";" + c.city + ";;" + c.zip + ";Deutschland\r\n";
    if (!c.company.empty())
        v += "ORG:" + c.company + "\r\n";
    if (!c.notes.empty())
        v += "NOTE:" + c.notes + "\r\n";
    if (!c.birthYear.empty())
        v += "BDAY:" + c.birthYear + "-" + (c.birthMonth.size() < 2 ? "0" : "") + c.birthMonth + "-" +
             (c.birthDay.size() < 2 ? "0" : "") + c.birthDay + "\r\n";
    return v + "UID:" + c.email1 + "\r\nEND:VCARD\r\n";
}

// A Mork value: ")", "\" and "$" escaped, bytes past ASCII as $XX, as the client writes them.
std::string MorkEscape(const std::string& text)
{
    std::string out;
    for (unsigned char ch : text)
    {
        if (ch == ')' || ch == '\\' || ch == '$')
            out += '\\', out += char(ch);
        else if (ch >= 0x80)
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, "$%02X", ch);
            out += hex;
        }
        else
            out += char(ch);
    }
    return out;
}

// The columns of a card row as the client writes them: every column, most of them empty.
const char* kMorkColumns[] = {"FirstName",
                              "LastName",
                              "PhoneticFirstName",
                              "PhoneticLastName",
                              "DisplayName",
                              "NickName",
                              "PrimaryEmail",
                              "LowercasePrimaryEmail",
                              "SecondEmail",
                              "PreferMailFormat",
                              "PopularityIndex",
                              "WorkPhone",
                              "HomePhone",
                              "FaxNumber",
                              "PagerNumber",
                              "CellularNumber",
                              "HomeAddress",
                              "HomeAddress2",
                              "HomeCity",
                              "HomeState",
                              "HomeZipCode",
                              "HomeCountry",
                              "WorkAddress",
                              "WorkAddress2",
                              "WorkCity",
                              "WorkState",
                              "WorkZipCode",
                              "WorkCountry",
                              "JobTitle",
                              "Department",
                              "Company",
                              "_AimScreenName",
                              "AnniversaryYear",
                              "AnniversaryMonth",
                              "AnniversaryDay",
                              "SpouseName",
                              "FamilyName",
                              "WebPage1",
                              "WebPage2",
                              "BirthYear",
                              "BirthMonth",
                              "BirthDay",
                              "Custom1",
                              "Custom2",
                              "Custom3",
                              "Custom4",
                              "Notes",
                              "LastModifiedDate",
                              "RecordKey",
                              "DbRowID",
                              "PhotoType",
                              "AllowRemoteContent"};

void GenerateMork(const std::string& file, size_t count, uint64_t seed)
{
    std::ofstream out(file, std::ios::binary);
    out << "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> // (f=iso-8859-1)\n"
           "  (80=ns:addrbk:db:row:scope:card:all)(81=ns:addrbk:db:row:scope:list:all)\n"
           "  "
           "(82=ns:addrbk:db:row:scope:data:all)(83=ns:addrbk:db:table:kind:pab)(84=ListName)(85=Address1)\n"
           "  (86=Address2)(87=Address3)(88=Address4)(89=Address5)";
    for (size_t i = 0; i < std::size(kMorkColumns); ++i)
    {
        char entry[64];
        std::snprintf(entry, sizeof entry, "(%zX=%s)", 0x90 + i, kMorkColumns[i]);
        out << (i % 5 == 0 ? "\n  " : "") << entry;
    }
    out << ">\n";
    const auto column = [](const char* name)
    {
        for (size_t i = 0; i < std::size(kMorkColumns); ++i)
            if (std::strcmp(kMorkColumns[i], name) == 0)
                return 0x90 + i;
        return size_t(0);
    };
    Generator gen(seed);
    std::vector<GenCard> cards;
    cards.reserve(count);
    for (size_t n = 0; n < count; ++n)
        cards.push_back(gen.Next(n));
    // The values as dictionary entries, then the table of rows that refer to them.
    uint64_t atom = 0x100;
    std::string dict = "<", rows;
    for (size_t n = 0; n < cards.size(); ++n)
    {
        const GenCard& c = cards[n];
        const std::pair<const char*, const std::string*> values[] = {{"FirstName", &c.first},
                                                                     {"LastName", &c.last},
                                                                     {"DisplayName", &c.display},
                                                                     {"PrimaryEmail", &c.email1},
                                                                     {"LowercasePrimaryEmail", &c.email1},
                                                                     {"SecondEmail", &c.email2},
                                                                     {"WorkPhone", &c.work},
                                                                     {"HomePhone", &c.home},
                                                                     {"CellularNumber", &c.cell},
                                                                     {"HomeAddress", &c.street},
                                                                     {"HomeCity", &c.city},
                                                                     {"HomeZipCode", &c.zip},
                                                                     {"Company", &c.company},
                                                                     {"Notes", &c.notes},
                                                                     {"BirthYear", &c.birthYear},
                                                                     {"BirthMonth", &c.birthMonth},
                                                                     {"BirthDay", &c.birthDay}};
        char head[32];
        std::snprintf(head, sizeof head, "\n  [%zX", n + 1);
        rows += head;
        for (const char* name : kMorkColumns)
        {
            const std::string* value = nullptr;
            for (const auto& [col, v] : values)
                if (std::strcmp(col, name) == 0)
                    value = v;
            char cell[48];
            if (value && !value->empty())
            {
                std::snprintf(cell, sizeof cell, "(^%zX^%llX)", column(name),
                              static_cast<unsigned long long>(atom));
                char id[24];
                std::snprintf(id, sizeof id, "(%llX=", static_cast<unsigned long long>(atom++));
                dict += id + MorkEscape(*value) + ")";
                if (dict.size() > 70 && dict.back() == ')')
                    out << dict << "\n", dict.clear();
            }
            else if (std::strcmp(name, "RecordKey") == 0)
                std::snprintf(cell, sizeof cell, "(^%zX=%zX)", column(name), n + 1);
            else
                std::snprintf(cell, sizeof cell, "(^%zX=)", column(name));
            rows += cell;
        }
        rows += "]";
    }
    out << dict << ">\n{1:^80 {(k^83:c)(s=9)}" << rows;
    // A list per thousand cards, of five members each.
    for (size_t l = 0; l * 1000 < count; ++l)
    {
        char row[160];
        std::snprintf(row, sizeof row,
                      "\n  [%zX:^81(^84=List %zu)(^85=%zX)(^86=%zX)(^87=%zX)(^88=%zX)(^89=%zX)]", l + 1, l,
                      l * 1000 + 1, l * 1000 + 2, l * 1000 + 3, l * 1000 + 4, l * 1000 + 5);
        out << row;
    }
    out << "}\n";
}

void GenerateVcf(const std::string& file, size_t count, uint64_t seed)
{
    std::ofstream out(file, std::ios::binary);
    Generator gen(seed);
    for (size_t n = 0; n < count; ++n)
        out << VCardOf(gen.Next(n));
}

void GenerateAbook(const std::string& file, size_t count, uint64_t seed)
{
    std::remove(file.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF;BEGIN;CREATE TABLE cards (uid TEXT PRIMARY KEY, localId INTEGER);"
                 "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                 "CREATE TABLE lists (uid TEXT PRIMARY KEY, localId INTEGER, name TEXT, nickName TEXT, "
                 "description TEXT);CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* prop = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cards VALUES (?, ?)", -1, &card, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO properties VALUES (?, ?, ?)", -1, &prop, nullptr);
    Generator gen(seed);
    const auto property = [&](const std::string& uid, const char* name, const std::string& value)
    {
        sqlite3_bind_text(prop, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(prop, 2, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(prop, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(prop);
        sqlite3_reset(prop);
    };
    for (size_t n = 0; n < count; ++n)
    {
        const std::string uid = "card-" + std::to_string(n);
        sqlite3_bind_text(card, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(card, 2, int64_t(n + 1));
        sqlite3_step(card);
        sqlite3_reset(card);
        property(uid, "_vCard", VCardOf(gen.Next(n)));
        property(uid, "PopularityIndex", "0");
        property(uid, "LastModifiedDate", "1700000000");
    }
    for (size_t l = 0; l * 1000 < count; ++l)
    {
        const std::string list = "list-" + std::to_string(l);
        std::string sql = "INSERT INTO lists VALUES ('" + list + "', " + std::to_string(l + 1) + ", 'List " +
                          std::to_string(l) + "', '', '');";
        for (size_t m = 0; m < 5 && l * 1000 + m < count; ++m)
            sql += "INSERT INTO list_cards VALUES ('" + list + "', 'card-" + std::to_string(l * 1000 + m) +
                   "');";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(card);
    sqlite3_finalize(prop);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

AddressBookContents ReadVcf(const std::string& file)
{
    std::string text;
    ReadSmallFile(file, size_t(1) << 31, text);
    AddressBookContents book;
    CVCardParser parser(text);
    VCard card;
    while (parser.Next(card))
        book.arrCards.push_back(ContactCardFromVCard(card));
    return book;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "generate") == 0)
    {
        const std::string kind = argv[2];
        const size_t count = std::strtoull(argv[4], nullptr, 10);
        const uint64_t seed = std::strtoull(argv[5], nullptr, 10);
        if (kind == "mab")
            GenerateMork(argv[3], count, seed);
        else if (kind == "abook")
            GenerateAbook(argv[3], count, seed);
        else
            GenerateVcf(argv[3], count, seed);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "read") == 0)
    {
        const std::string kind = argv[2];
        TuneAllocatorForMailWork(); // as the program does when it starts
        const auto start = std::chrono::steady_clock::now();
        const AddressBookContents book = kind == "mab"     ? ReadMorkAddressBookFile(argv[3])
                                         : kind == "abook" ? ReadAddressBookDatabaseFile(argv[3])
                                                           : ReadVcf(argv[3]);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("cards %zu lists %zu seconds %.4f peak_rss_kib %ld\n", book.arrCards.size(),
                    book.arrLists.size(), seconds, usage.ru_maxrss);
        return book.strError.empty() ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: contacts_bench generate mab|abook|vcf FILE COUNT SEED | read mab|abook|vcf FILE\n");
    return 2;
}
