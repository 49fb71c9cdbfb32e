// The rows of a Mork address book onto cards and lists.
#include "profile/MorkAddressBook.h"

#include "contacts/ThunderbirdCardBuilder.h"
#include "platform/FileWrite.h"
#include "platform/TextConv.h"
#include "profile/MorkDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>

namespace velquin
{
namespace
{

// Rows whose scope is the card scope become cards and rows of the list scope become lists; TakeRow
// skips rows of any other scope. Only tables of the "pab" kind are read, and only when there is
// none is every table except those of the "deleted" kind read.
constexpr std::string_view kCardScope = "ns:addrbk:db:row:scope:card:all";
constexpr std::string_view kListScope = "ns:addrbk:db:row:scope:list:all";
constexpr std::string_view kPabKind = "ns:addrbk:db:table:kind:pab";
constexpr std::string_view kDeletedKind = "ns:addrbk:db:table:kind:deleted";

// What a column means in a card or list row.
struct ColumnRole
{
    // The role is worked out once per column, by RoleOf, and cached in BookBuilder.
    enum Kind
    {
        Unknown,
        Card,
        RecordKey,
        ListName,
        ListNickName,
        ListDescription,
        Member, // "AddressN"
    } kind = Unknown;
    ThunderbirdColumn column = ThunderbirdColumn::Unknown;
    std::string chatLabel;
    int nMember = 0; // N of "AddressN"
};

// The checks run in order: the three list columns and RecordKey, then "Address" followed by
// digits, then the card columns. A name such as "Address12" is therefore a member column and is
// never offered to ThunderbirdColumnFor, while a bare "Address" is.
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
        // The name holds only digits, between one and eight of them (size from 8 to 15), so stoi
        // can neither throw nor overflow: "Address12" gives nMember 12, and "Address99999999"
        // gives 99999999.
        role.nMember = std::stoi(std::string(name.substr(7)));
    }
    else if ((role.column = ThunderbirdColumnFor(name)) != ThunderbirdColumn::Unknown)
    {
        role.kind = ColumnRole::Card;
        // A card column whose name starts with an underscore carries a chat label: the name
        // without the underscore, with a trailing "ScreenName" cut off only when something
        // precedes it. "_AimScreenName" gives "Aim", but "_ScreenName" keeps "ScreenName".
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
    // At most 16 hexadecimal digits, so the 64-bit id cannot overflow. "1A" gives 26; an empty
    // text or any character that is not a hexadecimal digit gives false.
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

// Build copies the parser's issues, takes each row of the chosen tables once, then resolves list
// members. Members are resolved last because a list may name a card whose row comes after it.
class BookBuilder
{
public:
    BookBuilder(const MorkDocument& doc, AddressBookContents& out) : m_doc(doc), m_out(out)
    {
        // Both vectors are indexed by column number, so every cell's nColumn must be below the
        // document's ColumnCount.
        m_roles.resize(doc.ColumnCount());
        m_rolesKnown.assign(doc.ColumnCount(), false);
    }

    void Build()
    {
        for (const MorkIssue& issue : m_doc.Issues())
            m_out.arrIssues.push_back({issue.code, issue.nOffset, issue.strDetail, issue.bLoss});
        // Issues the parser did not keep are reported as a single MoreIssues entry carrying their
        // count, marked as a loss.
        if (m_doc.DroppedIssues())
            m_out.arrIssues.push_back(
                {RepairCode::MoreIssues, 0, std::to_string(m_doc.DroppedIssues()) + " further issues", true});
        // A row listed in more than one chosen table is taken only the first time, so its card or
        // list is not added twice.
        std::vector<bool> seen(m_doc.Rows().size(), false);
        for (const MorkDocument::Table* table : ChosenTables())
            for (uint32_t row : table->arrRows)
                if (!seen[row])
                {
                    seen[row] = true;
                    TakeRow(m_doc.Rows()[row]);
                }
        ResolveMembers();
        if (m_doc.Unresolved())
            m_out.arrIssues.push_back(
                {RepairCode::UnresolvedReference, 0,
                 std::to_string(m_doc.Unresolved()) +
                     " cells refer to dictionary entries the book does not have; they read "
                     "as empty",
                 true});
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
            m_roles[column] = RoleOf(m_doc.ColumnName(column));
            m_rolesKnown[column] = true;
        }
        return m_roles[column];
    }

    std::string Text(const MorkDocument::Cell& cell)
    {
        // A removal cell reads as empty text; for a card column, that empty value is what the
        // builder receives.
        if (cell.bRemoval)
            return std::string();
        bool repaired = false;
        std::string text = ContactTextToUtf8(m_doc.Value(cell), &repaired);
        // m_nRepaired counts the values ContactTextToUtf8 had to read as Windows-1252, for the one
        // summary issue Build adds.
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

    void TakeCard(const MorkDocument::Row& row)
    {
        std::string recordKey;
        for (const MorkDocument::Cell& cell : row.arrCells)
        {
            const ColumnRole& role = Role(cell.nColumn);
            if (role.kind == ColumnRole::Card)
                m_builder.Add(role.column, Text(cell), role.chatLabel);
            else if (role.kind == ColumnRole::RecordKey)
                recordKey = Text(cell);
        }
        ContactCard card = m_builder.Finish();
        // An empty card is dropped before any map entry is made for it, so a list member naming
        // its row id or record key is reported as not found.
        if (card.Empty())
            return;
        // Both maps point at the card's position in arrCards. emplace keeps the first entry, so
        // when two cards share a record key, lists resolve that key to the earlier card.
        const uint32_t index = uint32_t(m_out.arrCards.size());
        m_cardsByRowId.emplace(row.nId, index);
        if (!recordKey.empty())
            m_cardsByRecordKey.emplace(recordKey, index);
        m_out.arrCards.push_back(std::move(card));
    }

    void TakeList(const MorkDocument::Row& row)
    {
        ContactList list;
        // By N: a list of many thousand members is read in time linear in its cells.
        std::map<int, std::string> members;
        for (const MorkDocument::Cell& cell : row.arrCells)
        {
            const ColumnRole& role = Role(cell.nColumn);
            switch (role.kind)
            {
            case ColumnRole::ListName:
                list.strName = Text(cell);
                break;
            case ColumnRole::ListNickName:
                list.strNickName = Text(cell);
                break;
            case ColumnRole::ListDescription:
                list.strDescription = Text(cell);
                break;
            case ColumnRole::Member:
            {
                // A later cell of the same N replaces the earlier one; a removal takes the member out.
                if (cell.bRemoval)
                    members.erase(role.nMember);
                else
                    members[role.nMember] = Text(cell);
                break;
            }
            default:
                break;
            }
        }
        // One entry is pushed for each list, so m_pendingMembers[l] belongs to arrLists[l];
        // ResolveMembers depends on this pairing.
        m_pendingMembers.emplace_back(std::make_move_iterator(members.begin()),
                                      std::make_move_iterator(members.end()));
        m_out.arrLists.push_back(std::move(list));
    }

    // Each member value is tried first as a hexadecimal row id, then as a record key. For example,
    // "1F" looks for the card of row 31; if there is none, "1F" is looked up as a record key, and
    // if that fails too a MemberNotFound issue is added and the member is left out of the list.
    void ResolveMembers()
    {
        for (size_t l = 0; l < m_out.arrLists.size(); ++l)
            for (const auto& [n, value] : m_pendingMembers[l])
            {
                uint64_t id = 0;
                // A value that is not hexadecimal skips the row-id lookup and goes straight to the
                // record key.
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
                    m_out.arrIssues.push_back({RepairCode::MemberNotFound, 0,
                                               "list \"" + m_out.arrLists[l].strName + "\": Address" +
                                                   std::to_string(n) + " names the card " + value +
                                                   ", which the book does not hold",
                                               false});
            }
    }

    const MorkDocument& m_doc;
    AddressBookContents& m_out;
    std::vector<ColumnRole> m_roles;
    std::vector<bool> m_rolesKnown;
    ThunderbirdCardBuilder m_builder;
    std::unordered_map<uint64_t, uint32_t> m_cardsByRowId;
    std::unordered_map<std::string, uint32_t> m_cardsByRecordKey;
    std::vector<std::vector<std::pair<int, std::string>>> m_pendingMembers;
    size_t m_nRepaired = 0;
};

} // namespace

AddressBookContents ReadMorkAddressBook(std::string_view text)
{
    AddressBookContents out;
    // The whole text is parsed before any card is built; the builder only reads the parsed
    // document.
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
        // The shift turns the byte limit into whole MiB, rounded down. Error codes other than the
        // three named here are reported with their strerror text.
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
