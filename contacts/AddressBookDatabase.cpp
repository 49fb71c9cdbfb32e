// The abook.sqlite reader: opening without touching the user's book, the three tables, and the cards
// built from their vCards or their older card properties.
#include "contacts/AddressBookDatabase.h"

#include "contacts/ThunderbirdCardBuilder.h"
#include "contacts/VCardContact.h"
#include "platform/TempFolders.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_map>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// A busy book is waited for this long before it is read as immutable: the running client may hold
// its lock for as long as it runs.
constexpr int kBusyWaitMs = 500;

// The path as a file: URI, every byte but the unreserved ones and "/" percent-encoded, so that "?", "#"
// or "%" in a folder name cannot become URI syntax.
std::string FileUri(const fs::path& path, const char* query)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path.string())
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri += char(c);
        else
            uri += '%', uri += kHex[c >> 4], uri += kHex[c & 15];
    }
    return uri + "?" + query;
}

// Byte 18 of the database header is 2 for a database in WAL mode.
bool IsWalDatabase(const fs::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header))
    {
        error = "the file cannot be read or is too short for a database";
        return false;
    }
    if (std::string_view(header, 16) != std::string_view("SQLite format 3\0", 16))
    {
        error = "the file is no SQLite database";
        return false;
    }
    return header[18] == 2;
}

// A copy of the book and its "-wal" file in a folder of the run's private folder, removed with the
// object.
class BookCopy
{
public:
    bool Make(const fs::path& book, std::string& error)
    {
        const fs::path run = TempFolders::Instance().RunFolder();
        if (run.empty())
        {
            error = "the private work folder cannot be made";
            return false;
        }
        std::string dir = (run / "abook-XXXXXX").string();
        if (!::mkdtemp(dir.data()))
        {
            error = "a copy of the book cannot be made in the private work folder";
            return false;
        }
        m_dir = dir;
        m_copy = m_dir / "abook.sqlite";
        std::error_code ec;
        fs::copy_file(book, m_copy, ec);
        if (!ec)
            fs::copy_file(fs::path(book.string() + "-wal"), fs::path(m_copy.string() + "-wal"), ec);
        if (ec)
            error = "the book cannot be copied: " + ec.message();
        return !ec;
    }
    const fs::path& Path() const { return m_copy; }
    ~BookCopy()
    {
        std::error_code ec;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }

private:
    fs::path m_dir;
    fs::path m_copy;
};

class Statement
{
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Prepared() const { return m_rc == SQLITE_OK && m_stmt; }
    int PrepareCode() const { return m_rc; }
    sqlite3_stmt* Get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// One card while its properties are read: its vCards and the older properties the builder knows.
struct PendingCard
{
    std::vector<std::string> vcards;
    std::vector<std::pair<ThunderbirdColumn, std::string>> columns;
    std::vector<std::pair<std::string, std::string>> chats; // "_Skype" and friends: name, value
};

class DatabaseReader
{
public:
    DatabaseReader(sqlite3* db, AddressBookContents& out) : m_db(db), m_out(out) {}

    // False when the database was busy before anything was read: the caller reads it as immutable.
    bool Read()
    {
        if (!ReadProperties())
            return false;
        BuildCards();
        ReadLists();
        ReadMembers();
        if (m_nRepaired)
            m_out.arrIssues.push_back({"NotUtf8", 0,
                                       std::to_string(m_nRepaired) +
                                           " values were not UTF-8 and were read as "
                                           "Windows-1252",
                                       false});
        return true;
    }

private:
    std::string Column(sqlite3_stmt* stmt, int i)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        if (!text)
            return std::string(); // NULL is no text at all
        bool repaired = false;
        std::string value =
            ContactTextToUtf8(std::string_view(text, size_t(sqlite3_column_bytes(stmt, i))), &repaired);
        m_nRepaired += repaired;
        return value;
    }

    void StepFailed(const char* table, int rc)
    {
        m_out.arrIssues.push_back({"DatabaseError", 0,
                                   std::string("reading table ") + table + " stopped: " + sqlite3_errstr(rc) +
                                       " (" + sqlite3_errmsg(m_db) + ")",
                                   true});
    }

    bool ReadProperties()
    {
        Statement stmt(m_db, "SELECT card, name, value FROM properties");
        if (!stmt.Prepared())
        {
            if (stmt.PrepareCode() == SQLITE_BUSY)
                return false;
            m_out.strError = std::string("no address book: ") + sqlite3_errmsg(m_db);
            return true;
        }
        int rc;
        bool any = false;
        while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW)
        {
            any = true;
            const std::string card = Column(stmt.Get(), 0);
            auto found = m_cardIndex.find(card);
            if (found == m_cardIndex.end())
            {
                found = m_cardIndex.emplace(card, m_pending.size()).first;
                m_cardIds.push_back(card);
                m_pending.emplace_back();
            }
            TakeProperty(stmt.Get(), 1, m_pending[found->second]);
        }
        if (rc == SQLITE_BUSY && !any)
            return false;
        if (rc != SQLITE_DONE)
            ReadCardByCard(rc);
        return true;
    }

    // The property of the row's columns name and name + 1 (its value) into the card.
    void TakeProperty(sqlite3_stmt* stmt, int nameColumn, PendingCard& pending)
    {
        const auto* nameText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, nameColumn));
        if (!nameText)
            return;
        const std::string_view name(nameText, size_t(sqlite3_column_bytes(stmt, nameColumn)));
        if (name == "_vCard")
            pending.vcards.push_back(Column(stmt, nameColumn + 1));
        else if (name.size() > 1 && name.front() == '_' &&
                 ThunderbirdColumnFor(name) == ThunderbirdColumn::ChatName)
            pending.chats.emplace_back(std::string(name), Column(stmt, nameColumn + 1));
        else if (const ThunderbirdColumn column = ThunderbirdColumnFor(name);
                 column != ThunderbirdColumn::Unknown)
            pending.columns.emplace_back(column, Column(stmt, nameColumn + 1));
    }

    // A damaged page stops the reading of the table in row order, and every card after it would be
    // lost. The card index (Thunderbird's properties_card) usually lies on other pages: the book's cards
    // are listed from it and read again one at a time, so that only the cards whose own rows are damaged
    // are lost, and the save says how many.
    void ReadCardByCard(int scanError)
    {
        const std::string stopped = std::string("reading table properties stopped: ") +
                                    sqlite3_errstr(scanError) + " (" + sqlite3_errmsg(m_db) + ")";
        std::vector<std::string> ids;
        {
            Statement list(m_db, "SELECT DISTINCT card FROM properties");
            int rc = SQLITE_ERROR;
            while (list.Prepared() && (rc = sqlite3_step(list.Get())) == SQLITE_ROW)
                ids.push_back(Column(list.Get(), 0));
            if (rc != SQLITE_DONE)
            {
                m_out.arrIssues.push_back({"DatabaseError", 0,
                                           stopped + "; the book's cards after the first " +
                                               std::to_string(m_pending.size()) +
                                               " could not be listed, so how many were lost is not known",
                                           true});
                return;
            }
        }
        m_cardIndex.clear();
        m_cardIds.clear();
        m_pending.clear();
        Statement one(m_db, "SELECT name, value FROM properties WHERE card = ?1");
        std::vector<std::string> lost;
        for (const std::string& id : ids)
        {
            PendingCard pending;
            int rc = SQLITE_ERROR;
            if (one.Prepared())
            {
                sqlite3_reset(one.Get());
                sqlite3_bind_text(one.Get(), 1, id.data(), int(id.size()), SQLITE_STATIC);
                while ((rc = sqlite3_step(one.Get())) == SQLITE_ROW)
                    TakeProperty(one.Get(), 0, pending);
            }
            if (rc != SQLITE_DONE)
            {
                lost.push_back(id);
                continue;
            }
            m_cardIndex.emplace(id, m_pending.size());
            m_cardIds.push_back(id);
            m_pending.push_back(std::move(pending));
        }
        std::string named;
        for (size_t i = 0; i < lost.size() && i < 5; ++i)
            named += (i ? ", " : " (") + lost[i];
        if (!lost.empty())
            named += lost.size() > 5 ? ", ...)" : ")";
        ContactReadIssue issue{"DatabaseError", 0,
                               stopped + "; read again card by card: " + std::to_string(lost.size()) +
                                   " of its " + std::to_string(ids.size()) + " cards could not be read" +
                                   named,
                               !lost.empty()};
        issue.nItems = int64_t(lost.size());
        m_out.arrIssues.push_back(std::move(issue));
    }

    void BuildCards()
    {
        ThunderbirdCardBuilder builder;
        VCard vcard; // one for every card, so its property list is not regrown for each
        m_cardPosition.assign(m_pending.size(), -1);
        for (size_t i = 0; i < m_pending.size(); ++i)
        {
            PendingCard& pending = m_pending[i];
            for (auto& [column, value] : pending.columns)
                builder.Add(column, value);
            for (auto& [name, value] : pending.chats)
                builder.Add(name, value);
            ContactCard older = builder.Finish();
            // Each vCard row makes a card; the older properties fill what the first one left empty.
            std::vector<ContactCard> cards;
            std::vector<std::pair<ContactReadIssue, size_t>> issues; // with the card of this row they concern
            for (const std::string& text : pending.vcards)
            {
                const size_t before = cards.size();
                CVCardParser parser(text);
                while (parser.Next(vcard))
                    cards.push_back(ContactCardFromVCard(vcard));
                for (const VCardIssue& issue : parser.Issues())
                    issues.push_back(
                        {{VCardIssueName(issue.code), issue.nOffset,
                          "card " + m_cardIds[i] + ": " + issue.strDetail, IsVCardLoss(issue.code)},
                         issue.nCard < 0 ? size_t(-1) : before + size_t(issue.nCard)});
            }
            if (cards.empty())
                cards.push_back(std::move(older));
            else
                for (const auto& [field, value] : older.Fields())
                    cards.front().SetIfEmpty(field, value);
            std::vector<int64_t> position(cards.size(), -1);
            for (size_t c = 0; c < cards.size(); ++c)
            {
                if (cards[c].Empty())
                    continue;
                if (m_cardPosition[i] < 0)
                    m_cardPosition[i] = int64_t(m_out.arrCards.size());
                position[c] = int64_t(m_out.arrCards.size());
                m_out.arrCards.push_back(std::move(cards[c]));
            }
            // A card saved without what its reading lost is a card saved with a repair.
            for (auto& [issue, card] : issues)
            {
                if (issue.bLoss && card < position.size())
                    issue.nCard = position[card];
                m_out.arrIssues.push_back(std::move(issue));
            }
            pending = PendingCard(); // its texts are not needed any more
        }
        m_pending.clear();
    }

    void ReadLists()
    {
        Statement stmt(m_db, "SELECT * FROM lists");
        if (!stmt.Prepared())
            return; // a book without lists
        int uid = 0, name = -1, nick = -1, description = -1;
        for (int i = 0; i < sqlite3_column_count(stmt.Get()); ++i)
        {
            const std::string column = sqlite3_column_name(stmt.Get(), i);
            if (column == "uid")
                uid = i;
            else if (column == "name")
                name = i;
            else if (column == "nickName")
                nick = i;
            else if (column == "description")
                description = i;
        }
        int rc;
        while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW)
        {
            ContactList list;
            if (name >= 0)
                list.strName = Column(stmt.Get(), name);
            if (nick >= 0)
                list.strNickName = Column(stmt.Get(), nick);
            if (description >= 0)
                list.strDescription = Column(stmt.Get(), description);
            m_listIndex.emplace(Column(stmt.Get(), uid), m_out.arrLists.size());
            m_out.arrLists.push_back(std::move(list));
        }
        if (rc != SQLITE_DONE)
            StepFailed("lists", rc);
    }

    void ReadMembers()
    {
        if (m_out.arrLists.empty())
            return;
        Statement stmt(m_db, "SELECT list, card FROM list_cards");
        if (!stmt.Prepared())
            return;
        int rc;
        while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW)
        {
            const auto list = m_listIndex.find(Column(stmt.Get(), 0));
            const auto card = m_cardIndex.find(Column(stmt.Get(), 1));
            if (list == m_listIndex.end() || card == m_cardIndex.end() || m_cardPosition[card->second] < 0)
                continue; // a member whose card is gone, or holds nothing
            m_out.arrLists[list->second].arrMembers.push_back(uint32_t(m_cardPosition[card->second]));
        }
        if (rc != SQLITE_DONE)
            StepFailed("list_cards", rc);
    }

    sqlite3* m_db;
    AddressBookContents& m_out;
    std::unordered_map<std::string, size_t> m_cardIndex; // card id to its pending card
    std::vector<std::string> m_cardIds;
    std::vector<PendingCard> m_pending;
    std::vector<int64_t> m_cardPosition; // pending card to its first card in the book, -1 for none
    std::unordered_map<std::string, size_t> m_listIndex;
    size_t m_nRepaired = 0;
};

// Reads the database at the URI into out; false when it was busy and nothing was read.
bool ReadUri(const std::string& uri, AddressBookContents& out, bool waitWhenBusy)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK)
    {
        out.strError =
            std::string("the book cannot be opened: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return true;
    }
    if (waitWhenBusy)
        sqlite3_busy_timeout(db, kBusyWaitMs);
    const bool read = DatabaseReader(db, out).Read();
    sqlite3_close(db);
    return read;
}

} // namespace

AddressBookContents ReadAddressBookDatabaseFile(const fs::path& path)
{
    AddressBookContents out;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        out.strError = "the book is missing or no file";
        return out;
    }
    std::string error;
    const bool wal = IsWalDatabase(path, error);
    if (!error.empty())
    {
        out.strError = error;
        return out;
    }
    const fs::path walFile = path.string() + "-wal";
    // SQLite opens the write-ahead log and the rollback journal beside the book by name, following a
    // link there: a book whose side file is a link is read as it stands in its own file, the side file
    // left alone (immutable), and the issue says so.
    for (const char* suffix : {"-wal", "-journal"})
    {
        const fs::path side = path.string() + suffix;
        if (fs::is_symlink(fs::symlink_status(side, ec)))
        {
            out.arrIssues.push_back(
                {"SideFileIsLink", 0,
                 side.string() + " is a link and was not followed: changes it may hold are not read", true});
            ReadUri(FileUri(path, "mode=ro&immutable=1"), out, false);
            return out;
        }
    }
    if (wal && fs::file_size(walFile, ec) > 0 && !ec)
    {
        BookCopy copy;
        if (!copy.Make(path, error))
        {
            out.strError = error;
            return out;
        }
        ReadUri(FileUri(copy.Path(), "mode=ro"), out, true);
        return out;
    }
    if (wal || !ReadUri(FileUri(path, "mode=ro"), out, true))
    {
        out = AddressBookContents();
        ReadUri(FileUri(path, "mode=ro&immutable=1"), out, false);
    }
    return out;
}

} // namespace velquin
