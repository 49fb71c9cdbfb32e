// The rows of a Mork address book onto cards and lists.
#include "contacts/MorkAddressBook.h"

#include "contacts/MorkDocument.h"
#include "contacts/ThunderbirdCardBuilder.h"
#include "platform/FileWrite.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>

namespace velquin
{
namespace
{

constexpr std::string_view kCardScope = "ns:addrbk:db:row:scope:card:all";
constexpr std::string_view kListScope = "ns:addrbk:db:row:scope:list:all";
constexpr std::string_view kPabKind = "ns:addrbk:db:table:kind:pab";
constexpr std::string_view kDeletedKind = "ns:addrbk:db:table:kind:deleted";

// What a column means in a card or list row.
struct ColumnRole
{
    enum Kind
    {
        Unknown,
        Card,
        RecordKey,
        ListName,
        ListNickName,
        ListDescription,
        Member,  // "AddressN"
        Unnamed, // a reference to a column name the book's dictionaries lack
    } kind = Unknown;
    ThunderbirdColumn column = ThunderbirdColumn::Unknown;
    std::string chatLabel;
    int nMember = 0; // N of "AddressN"
};

ColumnRole RoleOf(std::string_view name)
{
    ColumnRole role;
    if (name == "RecordKey")
        role.kind = ColumnRole::RecordKey;
    else if (name == "ListName")
        role.kind = ColumnRole::ListName;
    else if (name == "ListNickName")
        role.kind = ColumnRole::ListNickName;
    else if (name == "ListDescription")
        role.kind = ColumnRole::ListDescription;
    else if (name.size() > 7 && name.substr(0, 7) == "Address" &&
             std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
             name.size() < 16)
    {
        role.kind = ColumnRole::Member;
        role.nMember = std::stoi(std::string(name.substr(7)));
    }
    else if ((role.column = ThunderbirdColumnFor(name)) != ThunderbirdColumn::Unknown)
    {
        role.kind = ColumnRole::Card;
        if (name.size() > 1 && name.front() == '_')
        {
            role.chatLabel = std::string(name.substr(1));
            if (role.chatLabel.size() > 10 &&
                role.chatLabel.substr(role.chatLabel.size() - 10) == "ScreenName")
                role.chatLabel.resize(role.chatLabel.size() - 10);
        }
    }
    return role;
}

// A member value is the hexadecimal row id of its card.
bool ParseHexId(std::string_view text, uint64_t& id)
{
    if (text.empty() || text.size() > 16)
        return false;
    id = 0;
    for (char c : text)
    {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        id = (id << 4) | uint64_t(digit);
    }
    return true;
}

class BookBuilder
{
public:
    BookBuilder(const MorkDocument& doc, AddressBookContents& out) : m_doc(doc), m_out(out)
    {
        m_roles.resize(doc.ColumnCount());
        m_rolesKnown.assign(doc.ColumnCount(), false);
    }

    void Build()
    {
        for (const MorkIssue& issue : m_doc.Issues())
            m_out.arrIssues.push_back({issue.code, issue.nOffset, issue.strDetail, issue.bLoss});
        if (m_doc.DroppedIssues())
            m_out.arrIssues.push_back(
                {RepairCode::MoreIssues, 0, std::to_string(m_doc.DroppedIssues()) + " further issues", true});
        std::vector<bool> seen(m_doc.Rows().size(), false);
        for (const MorkDocument::Table* table : ChosenTables())
            for (uint32_t row : table->arrRows)
                if (!seen[row])
                {
                    seen[row] = true;
                    TakeRow(m_doc.Rows()[row]);
                }
        ResolveMembers();
        // A reference to no dictionary entry costs what its cell held, and no more: a field of a card or
        // list is a repair of that item (named with it), a card of nothing else is lost, and a cell of a
        // column no card keeps (bookkeeping, or the table's own description) costs nothing.
        if (m_nCardsLost)
        {
            ContactReadIssue lost{
                RepairCode::UnresolvedReference, m_nFirstCardLostAt,
                std::to_string(m_nCardsLost) +
                    (m_nCardsLost == 1 ? " card holds only values that refer to dictionary entries the book "
                                         "does not have, and is lost"
                                       : " cards hold only values that refer to dictionary entries the book "
                                         "does not have, and are lost")};
            lost.nItems = int64_t(m_nCardsLost);
            m_out.arrIssues.push_back(std::move(lost));
        }
        if (const size_t unkept = m_nUnresolvedUnkept + m_doc.Unresolved())
            m_out.arrIssues.push_back({RepairCode::UnresolvedReference, 0,
                                       std::to_string(unkept) +
                                           " cells of columns that no card or list keeps refer to dictionary "
                                           "entries the book does not have; nothing of the cards and lists "
                                           "is lost",
                                       false});
        if (m_nRepaired)
            m_out.arrIssues.push_back(
                {RepairCode::NotUtf8, 0,
                 std::to_string(m_nRepaired) + " values were not UTF-8 and were read as Windows-1252",
                 false});
    }

private:
    std::vector<const MorkDocument::Table*> ChosenTables() const
    {
        std::vector<const MorkDocument::Table*> chosen;
        for (const auto& t : m_doc.Tables())
            if (t.strKind == kPabKind)
                chosen.push_back(&t);
        if (chosen.empty())
            for (const auto& t : m_doc.Tables())
                if (t.strKind != kDeletedKind)
                    chosen.push_back(&t);
        return chosen;
    }

    const ColumnRole& Role(uint32_t column)
    {
        if (!m_rolesKnown[column])
        {
            if (m_doc.ColumnResolves(column))
                m_roles[column] = RoleOf(m_doc.ColumnName(column));
            else
                m_roles[column].kind = ColumnRole::Unnamed;
            m_rolesKnown[column] = true;
        }
        return m_roles[column];
    }

    // How a cell whose column or value the dictionaries lack is named: "DisplayName", or "a column
    // whose name is missing".
    std::string ColumnText(uint32_t column)
    {
        return m_doc.ColumnResolves(column) ? std::string(m_doc.ColumnName(column))
                                            : std::string("a column whose name is missing");
    }

    // The cell's text; its value reads as empty, and lost is set, when it refers to a dictionary entry
    // the book does not have.
    std::string Text(const MorkDocument::Cell& cell, bool& lost)
    {
        if (cell.bRemoval)
            return std::string();
        if (!m_doc.ValueResolves(cell))
        {
            lost = true;
            return std::string();
        }
        bool repaired = false;
        std::string text = ContactTextToUtf8(m_doc.Value(cell), &repaired);
        m_nRepaired += repaired;
        return text;
    }

    void TakeRow(const MorkDocument::Row& row)
    {
        const std::string_view scope = m_doc.ScopeName(row.nScope);
        if (scope == kCardScope)
            TakeCard(row);
        else if (scope == kListScope)
            TakeList(row);
    }

    // A value whose column has no name may belong to any field: it is left out, and named, unless it is
    // empty or a removal.
    bool LostWithoutColumn(const MorkDocument::Cell& cell)
    {
        bool lost = false;
        const std::string value = Text(cell, lost);
        return lost || !value.empty();
    }

    void TakeCard(const MorkDocument::Row& row)
    {
        std::string recordKey;
        Unread unread;
        for (const MorkDocument::Cell& cell : row.arrCells)
        {
            const ColumnRole& role = Role(cell.nColumn);
            bool lost = false;
            if (role.kind == ColumnRole::Card)
                m_builder.Add(role.column, Text(cell, lost), role.chatLabel);
            else if (role.kind == ColumnRole::RecordKey)
                recordKey = Text(cell, lost);
            else if (role.kind == ColumnRole::Unnamed)
                lost = LostWithoutColumn(cell);
            else
                m_nUnresolvedUnkept += !cell.bRemoval && !m_doc.ValueResolves(cell);
            // A record key only finds the card for a list that names it so; such a member is named.
            if (lost && role.kind != ColumnRole::RecordKey)
                unread.Add(ColumnText(cell.nColumn));
        }
        ContactCard card = m_builder.Finish();
        if (card.Empty())
        {
            if (unread.nCells && m_nCardsLost++ == 0)
                m_nFirstCardLostAt = row.nOffset;
            return;
        }
        const uint32_t index = uint32_t(m_out.arrCards.size());
        if (unread.nCells)
        {
            ContactReadIssue issue = unread.Issue(row.nOffset, "left empty on the card");
            issue.nCard = int64_t(index);
            m_out.arrIssues.push_back(std::move(issue));
        }
        m_cardsByRowId.emplace(row.nId, index);
        if (!recordKey.empty())
            m_cardsByRecordKey.emplace(recordKey, index);
        m_out.arrCards.push_back(std::move(card));
    }

    void TakeList(const MorkDocument::Row& row)
    {
        ContactList list;
        Unread unread;
        // By N: a list of many thousand members is read in time linear in its cells.
        std::map<int, std::string> members;
        for (const MorkDocument::Cell& cell : row.arrCells)
        {
            const ColumnRole& role = Role(cell.nColumn);
            bool lost = false;
            switch (role.kind)
            {
            case ColumnRole::ListName:
                list.strName = Text(cell, lost);
                break;
            case ColumnRole::ListNickName:
                list.strNickName = Text(cell, lost);
                break;
            case ColumnRole::ListDescription:
                list.strDescription = Text(cell, lost);
                break;
            case ColumnRole::Member:
            {
                // A later cell of the same N replaces the earlier one; a removal takes the member out, and
                // so does a value that cannot be read (named below).
                std::string value = Text(cell, lost);
                if (cell.bRemoval || lost)
                    members.erase(role.nMember);
                else
                    members[role.nMember] = std::move(value);
                break;
            }
            case ColumnRole::Unnamed:
                lost = LostWithoutColumn(cell);
                break;
            default:
                m_nUnresolvedUnkept += !cell.bRemoval && !m_doc.ValueResolves(cell);
                break;
            }
            if (lost)
                unread.Add(ColumnText(cell.nColumn));
        }
        if (unread.nCells)
        {
            ContactReadIssue issue = unread.Issue(row.nOffset, "left out of the list");
            issue.nList = int64_t(m_out.arrLists.size());
            m_out.arrIssues.push_back(std::move(issue));
        }
        m_listOffsets.push_back(row.nOffset);
        m_pendingMembers.emplace_back(std::make_move_iterator(members.begin()),
                                      std::make_move_iterator(members.end()));
        m_out.arrLists.push_back(std::move(list));
    }

    void ResolveMembers()
    {
        for (size_t l = 0; l < m_out.arrLists.size(); ++l)
            for (const auto& [n, value] : m_pendingMembers[l])
            {
                uint64_t id = 0;
                auto byRow = ParseHexId(value, id) ? m_cardsByRowId.find(id) : m_cardsByRowId.end();
                if (byRow != m_cardsByRowId.end())
                {
                    m_out.arrLists[l].arrMembers.push_back(byRow->second);
                    continue;
                }
                const auto byKey = m_cardsByRecordKey.find(value);
                if (byKey != m_cardsByRecordKey.end())
                    m_out.arrLists[l].arrMembers.push_back(byKey->second);
                else
                {
                    ContactReadIssue missing{RepairCode::MemberNotFound, m_listOffsets[l],
                                             "list \"" + m_out.arrLists[l].strName + "\": Address" +
                                                 std::to_string(n) + " names the card " + value +
                                                 ", which the book does not hold"};
                    missing.nList = int64_t(l);
                    AddListIssue(m_out.arrIssues, std::move(missing));
                }
            }
    }

    // The cells of one card or list row whose column or value the dictionaries lack: one issue of that
    // card or list, naming the first few columns.
    struct Unread
    {
        uint64_t nCells = 0;
        std::vector<std::string> arrColumns; // the first few, each once

        void Add(std::string column)
        {
            ++nCells;
            if (arrColumns.size() < 5 &&
                std::find(arrColumns.begin(), arrColumns.end(), column) == arrColumns.end())
                arrColumns.push_back(std::move(column));
        }
        ContactReadIssue Issue(uint64_t offset, const char* done) const
        {
            std::string columns;
            for (const std::string& column : arrColumns)
                columns += (columns.empty() ? "" : ", ") + column;
            return {RepairCode::UnresolvedReference, offset,
                    std::to_string(nCells) + (nCells == 1 ? " cell (" : " cells (") + columns +
                        (nCells == 1 ? ") refers" : ") refer") +
                        " to dictionary entries the book does not have; their values are " + done};
        }
    };

    const MorkDocument& m_doc;
    AddressBookContents& m_out;
    std::vector<ColumnRole> m_roles;
    std::vector<bool> m_rolesKnown;
    ThunderbirdCardBuilder m_builder;
    std::unordered_map<uint64_t, uint32_t> m_cardsByRowId;
    std::unordered_map<std::string, uint32_t> m_cardsByRecordKey;
    std::vector<std::vector<std::pair<int, std::string>>> m_pendingMembers;
    std::vector<uint64_t> m_listOffsets; // where each list's row is
    size_t m_nRepaired = 0;
    size_t m_nUnresolvedUnkept = 0; // unresolved cells of columns no card or list keeps
    size_t m_nCardsLost = 0;        // card rows whose every value was unresolved
    uint64_t m_nFirstCardLostAt = 0;
};

} // namespace

AddressBookContents ReadMorkAddressBook(std::string_view text)
{
    AddressBookContents out;
    const MorkDocument doc = ParseMork(text);
    BookBuilder(doc, out).Build();
    return out;
}

AddressBookContents ReadMorkAddressBookFile(const std::filesystem::path& path)
{
    std::string text;
    const int error = ReadSmallFile(path, kMaxMorkBookBytes, text);
    if (error != 0)
    {
        AddressBookContents out;
        out.strError = error == ENOENT ? "the book is missing"
                       : error == EFBIG
                           ? "the book is larger than " + std::to_string(kMaxMorkBookBytes >> 20) + " MiB"
                       : error == EINVAL ? "the book is no regular file"
                                         : std::string("the book cannot be read: ") + std::strerror(error);
        return out;
    }
    return ReadMorkAddressBook(text);
}

} // namespace velquin
