// The Mork tokenizer: one pass over the text in memory, building dictionaries, rows and tables, with
// change groups applied or skipped as they end.
#include "contacts/MorkDocument.h"

#include "platform/MemoryTuning.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace velquin
{
namespace
{

// Backspace and DEL count as blanks too, so they separate tokens and end an unexpected run just as
// a space does.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\b' || c == '\x7f';
}

// The bytes of a literal scope name after a ":"; ReadScope stops at the first byte outside this
// set.
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '?' || c == ':' || c == '+' || c == '-' || c == '.';
}

// Bytes that may begin a construct: an unexpected run of text ends before one of them.
bool IsStructural(char c)
{
    return c == '<' || c == '{' || c == '[' || c == '@';
}

} // namespace

// Builds a MorkDocument from the text; one object per reading.
class MorkReader
{
public:
    // The literal store is reserved here once. Every Span the reader hands out is an offset into
    // it.
    MorkReader(std::string_view text, MorkLimits limits, MorkDocument& doc)
        : m_text(text), m_limits(limits), m_doc(doc)
    {
        m_doc.m_scopes.emplace_back(); // scope 0: none given
        // Decoding only shortens a value, so the values of the whole text fit in its size: the store is
        // never moved while it grows.
        m_doc.m_literals.reserve(text.size());
        AdviseLargeBuffer(m_doc.m_literals.data(), m_doc.m_literals.capacity());
    }

    // Parses the whole text at group depth 0. m_pos is never reset, so Run is meant to be called
    // once per reader.
    void Run() { ParseItems(m_text.size(), 0); }

private:
    // Index 0 is the empty scope the constructor pushes, so no interned name ever gets it.
    // ReadScope returns it when no scope can be read, and callers then keep their default.
    static constexpr uint32_t kNoScope = 0;

    // A row or table id with the index of its scope: the same hex id in two scopes names two
    // different objects.
    struct Mid
    {
        uint64_t nId = 0;
        uint32_t nScope = kNoScope;
    };

    // Past nMaxIssues an issue is only counted. loss defaults to true; only unclosed meta cells
    // pass false.
    void AddIssue(RepairCode code, uint64_t offset, std::string detail, bool loss = true)
    {
        if (m_doc.m_issues.size() < m_limits.nMaxIssues)
            m_doc.m_issues.push_back({code, offset, std::move(detail), loss});
        else
            ++m_doc.m_nDroppedIssues;
    }

    // Bounded by end, not by the text's size, so inside a group nothing can match past the group's
    // closing marker.
    bool StartsWith(std::string_view prefix, size_t end) const
    {
        return m_pos + prefix.size() <= end && m_text.compare(m_pos, prefix.size(), prefix) == 0;
    }

    void SkipBlanks(size_t end)
    {
        while (m_pos < end)
        {
            const char c = m_text[m_pos];
            if (IsBlank(c))
                ++m_pos;
            else if (c == '/' && m_pos + 1 < end && m_text[m_pos + 1] == '/')
            {
                while (m_pos < end && m_text[m_pos] != '\n' && m_text[m_pos] != '\r')
                    ++m_pos;
            }
            else if (c == '/' && m_pos + 1 < end && m_text[m_pos + 1] == '*')
            {
                // Searching only the text before end keeps a comment from closing outside the
                // current range; an unclosed comment runs to end.
                const size_t close = m_text.substr(0, end).find("*/", m_pos + 2);
                m_pos = close == std::string_view::npos ? end : close + 2;
            }
            else if (c == '\\' && m_pos + 1 < end && (m_text[m_pos + 1] == '\r' || m_text[m_pos + 1] == '\n'))
                m_pos += 2; // a line continuation between tokens
            else
                break;
        }
    }

    // Moves to the next token inside a construct that began at start and ends with close. False when the
    // construct is over: its close is consumed, or the text ended inside it (an issue with code).
    bool NextInside(size_t end, char close, size_t start, RepairCode code, const char* what, bool loss = true)
    {
        SkipBlanks(end);
        if (m_pos >= end)
        {
            AddIssue(code, start, std::string("the file ends inside ") + what, loss);
            return false;
        }
        // Any byte other than the close is left unconsumed at m_pos for the caller to dispatch on.
        if (m_text[m_pos] != close)
            return true;
        ++m_pos;
        return false;
    }

    // A run of bytes that fits no construct: one issue for the whole run.
    void SkipUnexpected(size_t end)
    {
        // The first byte is always consumed, even a structural one, so a caller's loop that lands
        // here always moves forward. For "xyz[" the run is "xyz" and the issue quotes at most its
        // first 20 bytes.
        const size_t start = m_pos;
        ++m_pos;
        while (m_pos < end && !IsStructural(m_text[m_pos]) && !IsBlank(m_text[m_pos]))
            ++m_pos;
        AddIssue(RepairCode::UnexpectedByte, start,
                 "\"" + std::string(m_text.substr(start, std::min<size_t>(m_pos - start, 20))) + "\"");
    }

    // Skips to just past the next ")" (or to end); for a cell or alias that cannot be read.
    void SkipPastParen(size_t end)
    {
        // Escapes are not honoured here: the first ")" ends the skip.
        while (m_pos < end && m_text[m_pos] != ')')
            ++m_pos;
        if (m_pos < end)
            ++m_pos;
    }

    // Hex digits read into one number; "1A:" gives 26 and leaves m_pos on ":". Without a digit it
    // returns nullopt and m_pos has not moved.
    std::optional<uint64_t> ReadHex(size_t end)
    {
        const size_t start = m_pos;
        uint64_t value = 0;
        while (m_pos < end)
        {
            const int digit = HexDigitValue(m_text[m_pos]);
            if (digit < 0)
                break;
            value = (value << 4) | uint64_t(digit);
            ++m_pos;
        }
        if (m_pos == start)
            return std::nullopt;
        return value;
    }

    // The same name always gets the same index, and the first new name gets 1 because scope 0 is
    // taken.
    uint32_t InternScope(const std::string& name)
    {
        const auto it = m_scopeIndex.find(name);
        if (it != m_scopeIndex.end())
            return it->second;
        const uint32_t index = uint32_t(m_doc.m_scopes.size());
        m_doc.m_scopes.push_back(name);
        m_scopeIndex.emplace(name, index);
        return index;
    }

    // The scope after a ":": a column reference "^80" is named by its column dictionary entry when there
    // is one (so "^80" and the name it stands for are the same scope), else a literal name.
    uint32_t ReadScope(size_t end)
    {
        if (m_pos < end && m_text[m_pos] == '^')
        {
            ++m_pos;
            const auto id = ReadHex(end);
            if (!id)
                return kNoScope;
            if (const MorkDocument::Span* name = m_doc.m_columns.Find(*id))
                return InternScope(std::string(m_doc.Literal(*name)));
            // An id with no column entry yet becomes its own name in upper-case hex, so "^80" and
            // a later "^80" still share one scope.
            char text[24];
            std::snprintf(text, sizeof text, "^%llX", static_cast<unsigned long long>(*id));
            return InternScope(text);
        }
        const size_t start = m_pos;
        while (m_pos < end && IsNameChar(m_text[m_pos]))
            ++m_pos;
        // No name bytes: kNoScope, m_pos unmoved.
        return m_pos == start ? kNoScope : InternScope(std::string(m_text.substr(start, m_pos - start)));
    }

    // "1F:^80" reads id 0x1F with the scope named by column 0x80; a missing or unreadable scope
    // after ":" leaves defaultScope.
    std::optional<Mid> ReadMid(size_t end, uint32_t defaultScope)
    {
        const auto id = ReadHex(end);
        if (!id)
            return std::nullopt;
        Mid mid{*id, defaultScope};
        if (m_pos < end && m_text[m_pos] == ':')
        {
            ++m_pos;
            if (const uint32_t scope = ReadScope(end); scope != kNoScope)
                mid.nScope = scope;
        }
        return mid;
    }

    // The opening of a row or table after its bracket: a "-" (cut: its content is replaced) and its id.
    std::optional<Mid> ReadOpening(size_t end, uint32_t defaultScope, bool& cut)
    {
        // Skips the "[" or "{"; blanks may come before the "-".
        ++m_pos;
        SkipBlanks(end);
        cut = m_pos < end && m_text[m_pos] == '-';
        if (cut)
            ++m_pos;
        return ReadMid(end, defaultScope);
    }

    // Reads a literal up to its ")" (consumed) into the literal store.
    MorkDocument::Span ReadLiteral(size_t end)
    {
        const size_t start = m_pos;
        std::string& store = m_doc.m_literals;
        const size_t offset = store.size();
        while (m_pos < end)
        {
            const char c = m_text[m_pos];
            if (c == ')')
            {
                ++m_pos;
                return {offset, uint32_t(store.size() - offset)};
            }
            // A backslash takes the next byte as it is, so "\)" stores ")" without ending the
            // value.
            if (c == '\\')
            {
                // A backslash as the last byte ends the loop, which reports the value as not
                // closed.
                if (m_pos + 1 >= end)
                    break;
                const char next = m_text[m_pos + 1];
                m_pos += 2;
                // "\" followed by CR LF consumes three bytes and stores nothing; "\" then LF LF
                // consumes only two, so the second LF is kept as text.
                if (next == '\r' || next == '\n')
                {
                    // The line break of a continuation, CR LF or LF CR counted as one.
                    if (m_pos < end && (m_text[m_pos] == '\r' || m_text[m_pos] == '\n') &&
                        m_text[m_pos] != next)
                        ++m_pos;
                    continue;
                }
                store += next;
                continue;
            }
            if (c == '$')
            {
                // Both hex digits must lie before end: "$20" stores one byte of value 0x20, while
                // "$G1" or a "$" near end is stored as a plain "$".
                const int hi = m_pos + 2 < end ? HexDigitValue(m_text[m_pos + 1]) : -1;
                const int lo = m_pos + 2 < end ? HexDigitValue(m_text[m_pos + 2]) : -1;
                if (hi >= 0 && lo >= 0)
                {
                    store += char(hi * 16 + lo);
                    m_pos += 3;
                    continue;
                }
                store += '$';
                ++m_pos;
                continue;
            }
            // Ordinary bytes are copied in one append, up to the next byte that needs decoding.
            size_t run = m_pos + 1;
            while (run < end && m_text[run] != ')' && m_text[run] != '\\' && m_text[run] != '$')
                ++run;
            store.append(m_text.data() + m_pos, run - m_pos);
            m_pos = run;
        }
        // An unclosed value keeps what was decoded so far and still returns its span.
        m_pos = end;
        AddIssue(RepairCode::ValueNotClosed, start, "the file ends inside a value");
        return {offset, uint32_t(store.size() - offset)};
    }

    // One column key per distinct "^id". Its name is looked up only when asked for, so a column
    // dictionary that comes after the row still names it.
    uint32_t ColumnIndexForRef(uint64_t id)
    {
        const auto it = m_columnRefIndex.find(id);
        if (it != m_columnRefIndex.end())
            return it->second;
        const uint32_t index = uint32_t(m_doc.m_columnKeys.size());
        m_doc.m_columnKeys.push_back({true, id, {}});
        m_columnRefIndex.emplace(id, index);
        return index;
    }

    // Named columns are keyed apart from referenced ones: "(^80=…)" and "(Email=…)" get different
    // column indexes even when 0x80 names Email.
    uint32_t ColumnIndexForName(std::string_view name)
    {
        const auto it = m_columnNameIndex.find(std::string(name));
        if (it != m_columnNameIndex.end())
            return it->second;
        const uint32_t index = uint32_t(m_doc.m_columnKeys.size());
        m_doc.m_columnKeys.push_back({false, 0, std::string(name)});
        m_columnNameIndex.emplace(std::string(name), index);
        return index;
    }

    // A cell from its "(" through its ")"; false (skipped past its ")") when it cannot be read.
    bool ReadCell(size_t end, MorkDocument::Cell& cell)
    {
        const size_t start = m_pos;
        ++m_pos;
        if (m_pos < end && m_text[m_pos] == '^')
        {
            ++m_pos;
            const auto id = ReadHex(end);
            if (!id)
            {
                AddIssue(RepairCode::BadCell, start, "a column reference without its id");
                SkipPastParen(end);
                return false;
            }
            if (m_pos < end && m_text[m_pos] == ':')
            {
                ++m_pos;
                // The scope after a column reference is read only to step past it.
                ReadScope(end);
            }
            cell.nColumn = ColumnIndexForRef(*id);
        }
        else
        {
            const size_t nameStart = m_pos;
            // A literal column name runs to "=", "^" or ")", blanks included.
            while (m_pos < end && m_text[m_pos] != '=' && m_text[m_pos] != '^' && m_text[m_pos] != ')')
                ++m_pos;
            cell.nColumn = ColumnIndexForName(m_text.substr(nameStart, m_pos - nameStart));
        }
        if (m_pos < end && m_text[m_pos] == '=')
        {
            ++m_pos;
            const MorkDocument::Span span = ReadLiteral(end);
            cell.bValueRef = false;
            cell.nValue = span.nOffset;
            cell.nLength = span.nLength;
            return true;
        }
        // "^id" names a value in the atom dictionary, or in the column dictionary when its scope
        // is "c".
        if (m_pos < end && m_text[m_pos] == '^')
        {
            ++m_pos;
            const auto id = ReadHex(end);
            if (id && m_pos < end && m_text[m_pos] == ':')
            {
                ++m_pos;
                const uint32_t scope = ReadScope(end);
                cell.bValueInColumns = m_doc.m_scopes[scope] == "c";
            }
            // Blanks may come between the reference and its ")".
            SkipBlanks(end);
            if (id && m_pos < end && m_text[m_pos] == ')')
            {
                ++m_pos;
                cell.bValueRef = true;
                cell.nValue = *id;
                return true;
            }
        }
        // For "(Name)" the name is read, no "=" or "^" follows, and m_pos sits on ")": a BadCell
        // issue quoting "(Name)", and SkipPastParen consumes the ")". Its column key has already
        // been created.
        if (m_pos >= end)
            AddIssue(RepairCode::CellNotClosed, start, "the file ends inside a cell");
        else
            AddIssue(RepairCode::BadCell, start,
                     "\"" + std::string(m_text.substr(start, std::min<size_t>(m_pos + 1 - start, 40))) +
                         "\"");
        SkipPastParen(end);
        return false;
    }

    uint32_t RowFor(const Mid& mid, size_t offset, bool& created)
    {
        // The row index holds one id map per scope and grows when a higher scope index first holds
        // a row.
        if (mid.nScope >= m_doc.m_rowIndex.size())
            m_doc.m_rowIndex.resize(mid.nScope + 1);
        auto& rowsOfScope = m_doc.m_rowIndex[mid.nScope];
        const uint32_t* known = rowsOfScope.Find(mid.nId);
        // An existing row keeps the offset of its first appearance.
        created = known == nullptr;
        if (!created)
            return *known;
        const uint32_t index = uint32_t(m_doc.m_rows.size());
        m_doc.m_rows.push_back({mid.nScope, mid.nId, {}, offset});
        // The rows of a book have much the same columns: room for as many cells as the last row had.
        if (index > 0)
            m_doc.m_rows.back().arrCells.reserve(m_doc.m_rows[index - 1].arrCells.size());
        rowsOfScope.Set(mid.nId, index);
        return index;
    }

    // A row from its "[" through its "]"; its position, or -1 when it has no readable id.
    int64_t ParseRow(size_t end, uint32_t defaultScope)
    {
        // A row seen again without a cut keeps its earlier cells, and the new ones are appended
        // after them.
        const size_t start = m_pos;
        bool cut = false;
        const auto mid = ReadOpening(end, defaultScope, cut);
        if (!mid)
        {
            // Without an id, the row is skipped to its "]". Any "]" counts, even one inside a
            // value.
            AddIssue(RepairCode::BadRow, start, "a row without its id");
            while (m_pos < end && m_text[m_pos] != ']')
                ++m_pos;
            m_pos = std::min(end, m_pos + 1);
            return -1;
        }
        bool created = false;
        const uint32_t index = RowFor(*mid, start, created);
        if (cut)
            m_doc.m_rows[index].arrCells.clear();
        // In a row that had no cells before, an empty value is the same as no value: not kept.
        const bool fresh = created || cut;
        bool removeNext = false;
        while (NextInside(end, ']', start, RepairCode::RowNotClosed, "the row"))
        {
            const char c = m_text[m_pos];
            if (c == '(')
            {
                MorkDocument::Cell cell;
                if (ReadCell(end, cell))
                {
                    cell.bRemoval = removeNext;
                    // In a new or cut row, "(Email=)" is dropped. The same empty cell in a row
                    // that already existed, or one marked for removal, is kept.
                    if (!(fresh && !cell.bValueRef && cell.nLength == 0 && !cell.bRemoval))
                        m_doc.m_rows[index].arrCells.push_back(cell);
                }
                // A "-" applies only to the very next cell, even when that cell cannot be read.
                removeNext = false;
            }
            else if (c == '[')
                SkipMeta(end, ']');
            else if (c == '-')
            {
                removeNext = true;
                ++m_pos;
            }
            else
                SkipUnexpected(end);
        }
        return index;
    }

    // A meta-row or meta-dict: its cells are read and dropped.
    void SkipMeta(size_t end, char close)
    {
        // Cells are read only to move past them. An unclosed meta-row or meta-dict is reported
        // with loss false.
        const size_t start = m_pos;
        ++m_pos;
        while (NextInside(end, close, start, RepairCode::MetaNotClosed, "meta cells", false))
        {
            if (m_text[m_pos] == '(')
            {
                MorkDocument::Cell cell;
                ReadCell(end, cell);
            }
            else
                SkipUnexpected(end);
        }
    }

    void ParseDict(size_t end)
    {
        const size_t start = m_pos;
        ++m_pos;
        // Starts false in every dictionary and, once set by "(a=c)", holds for all later entries
        // of this dictionary only.
        bool columns = false;
        while (NextInside(end, '>', start, RepairCode::DictNotClosed, "a dictionary"))
        {
            const char c = m_text[m_pos];
            if (c == '<')
            {
                // The meta-dict: (a=c) makes this a dictionary of column names.
                const size_t metaStart = m_pos + 1;
                // The meta-dict ends at the first ">", escapes not considered. Blanks are squeezed
                // out so "< (a = c) >" is recognised too.
                const size_t close = m_text.substr(0, end).find('>', metaStart);
                const std::string_view meta =
                    m_text.substr(metaStart, (close == std::string_view::npos ? end : close) - metaStart);
                std::string squeezed;
                for (char m : meta)
                    if (!IsBlank(m))
                        squeezed += m;
                columns = columns || squeezed.find("(a=c)") != std::string::npos;
                m_pos = close == std::string_view::npos ? end : close + 1;
                continue;
            }
            if (c != '(')
            {
                SkipUnexpected(end);
                continue;
            }
            const size_t aliasStart = m_pos;
            ++m_pos;
            const auto id = ReadHex(end);
            while (m_pos < end && IsBlank(m_text[m_pos]))
                ++m_pos; // writers break long entries between the id and its "="
            // With no id or no "=", the alias is skipped to its ")". It is reported as an unclosed
            // dictionary when the text ends there, else as a bad alias.
            if (!id || m_pos >= end || m_text[m_pos] != '=')
            {
                AddIssue(
                    m_pos >= end ? RepairCode::DictNotClosed : RepairCode::BadAlias, aliasStart,
                    "\"" +
                        std::string(m_text.substr(aliasStart, std::min<size_t>(m_pos - aliasStart + 1, 40))) +
                        "\"");
                SkipPastParen(end);
                continue;
            }
            ++m_pos;
            const MorkDocument::Span span = ReadLiteral(end);
            (columns ? m_doc.m_columns : m_doc.m_atoms).Set(*id, span);
        }
    }

    // m_tableMembers mirrors each table's rows as a set. Adding a row already there is ignored,
    // removing an absent row does nothing, and a row removed then re-added goes to the end.
    void AddToTable(uint32_t table, uint32_t row, bool remove)
    {
        MorkDocument::Table& t = m_doc.m_tables[table];
        auto& members = m_tableMembers[table];
        if (remove)
        {
            if (members.erase(row))
                t.arrRows.erase(std::find(t.arrRows.begin(), t.arrRows.end(), row));
            return;
        }
        if (members.insert(row).second)
            t.arrRows.push_back(row);
    }

    void ParseTable(size_t end)
    {
        const size_t start = m_pos;
        bool cut = false;
        // Tables are keyed by scope and id, so a second "{" with the same key continues the same
        // table.
        const auto mid = ReadOpening(end, kNoScope, cut);
        if (!mid)
        {
            AddIssue(RepairCode::BadTable, start, "a table without its id");
            return;
        }
        const MorkDocument::RowKey key{mid->nScope, mid->nId};
        uint32_t table;
        if (const auto it = m_tableIndex.find(key); it != m_tableIndex.end())
            table = it->second;
        else
        {
            table = uint32_t(m_doc.m_tables.size());
            m_doc.m_tables.push_back({mid->nScope, mid->nId, {}, {}});
            m_tableMembers.emplace_back();
            m_tableIndex.emplace(key, table);
        }
        // A cut empties the table's row list and its member set together, keeping them in step.
        if (cut)
        {
            m_doc.m_tables[table].arrRows.clear();
            m_tableMembers[table].clear();
        }
        bool removeNext = false;
        while (NextInside(end, '}', start, RepairCode::TableNotClosed, "the table"))
        {
            const char c = m_text[m_pos];
            if (c == '{')
                ParseMetaTable(end, table);
            else if (c == '[')
            {
                // Rows written inside a table default to the table's scope.
                const int64_t row = ParseRow(end, mid->nScope);
                if (row >= 0)
                    AddToTable(table, uint32_t(row), removeNext);
                removeNext = false;
            }
            else if (c == '-')
            {
                removeNext = true;
                ++m_pos;
            }
            else if (HexDigitValue(c) >= 0)
            {
                const size_t at = m_pos;
                // The hex digit under m_pos guarantees ReadHex succeeds, so ref always holds a
                // value. A reference to an unseen row creates it empty.
                const auto ref = ReadMid(end, mid->nScope);
                if (m_pos < end && m_text[m_pos] == '!')
                {
                    ++m_pos;
                    ReadHex(end); // a priority: no meaning for the content
                }
                bool created = false;
                AddToTable(table, RowFor(*ref, at, created), removeNext);
                removeNext = false;
            }
            else
                SkipUnexpected(end);
        }
    }

    // The meta-table: its "k" cell names the table's kind.
    void ParseMetaTable(size_t end, uint32_t table)
    {
        // Only a cell of the literal column "k" is used; later "k" cells replace earlier ones.
        const size_t start = m_pos;
        ++m_pos;
        while (NextInside(end, '}', start, RepairCode::MetaNotClosed, "a meta-table"))
        {
            const char c = m_text[m_pos];
            if (c == '(')
            {
                MorkDocument::Cell cell;
                if (ReadCell(end, cell) && m_doc.m_columnKeys[cell.nColumn].strName == "k")
                {
                    // The kind refers to a column name: "(k^BC:c)"; a plain reference is one too.
                    if (cell.bValueRef)
                        cell.bValueInColumns = true;
                    m_doc.m_tables[table].strKind = std::string(m_doc.Value(cell));
                }
            }
            else if (c == '[')
                SkipMeta(end, ']');
            else if (HexDigitValue(c) >= 0)
                ReadMid(end, kNoScope); // a row the meta-table names: no content of its own
            else
                SkipUnexpected(end);
        }
    }

    void ParseGroup(size_t end, int depth)
    {
        const size_t start = m_pos;
        // The caller has checked these four bytes. The group id that follows is read and not used.
        m_pos += 4; // "@$${"
        ReadHex(end);
        if (!StartsWith("{@", end))
        {
            AddIssue(RepairCode::BadGroup, start, "a group start without its \"{@\"");
            return;
        }
        m_pos += 2;
        // Nothing in a group is parsed until its end marker is found, so a group cut off by the
        // end of the text changes nothing, and all the text after it is dropped.
        const size_t marker = m_text.substr(0, end).find("@$$}", m_pos);
        if (marker == std::string_view::npos)
        {
            AddIssue(RepairCode::GroupNotEnded, start,
                     "the file ends inside a group of changes; they were not applied");
            m_pos = end;
            return;
        }
        const size_t contentStart = m_pos;
        m_pos = marker + 4;
        // "~~}@" right after the marker means the group was aborted: the whole group is stepped
        // over unparsed.
        if (StartsWith("~~}@", end))
        {
            m_pos += 4; // aborted: its changes never happened
            return;
        }
        ReadHex(end);
        // After a committed group's marker comes an id and, optionally, "}@".
        if (StartsWith("}@", end))
            m_pos += 2;
        const size_t after = m_pos;
        // A group deeper than nMaxGroupNesting is skipped whole, and m_pos is already past it.
        if (depth + 1 > m_limits.nMaxGroupNesting)
        {
            AddIssue(RepairCode::GroupTooDeep, start,
                     "groups nested too deep; the inner one was not applied");
            return;
        }
        // The group's content is parsed with end set to its marker, so no construct inside it can
        // read past the group.
        m_pos = contentStart;
        ParseItems(marker, depth + 1);
        m_pos = after;
    }

    // Each branch consumes at least one byte, so the loop always reaches end. Rows found here
    // belong to no table and get no default scope.
    void ParseItems(size_t end, int depth)
    {
        while (true)
        {
            SkipBlanks(end);
            if (m_pos >= end)
                return;
            switch (m_text[m_pos])
            {
            case '<':
                ParseDict(end);
                break;
            case '{':
                ParseTable(end);
                break;
            case '[':
                ParseRow(end, kNoScope);
                break;
            case '@':
                if (StartsWith("@$${", end))
                    ParseGroup(end, depth);
                else
                    SkipUnexpected(end);
                break;
            default:
                SkipUnexpected(end);
                break;
            }
        }
    }

    std::string_view m_text;
    MorkLimits m_limits;
    MorkDocument& m_doc;
    // The cursor every read advances; each parse routine leaves it just past what it consumed.
    size_t m_pos = 0;
    // Scope name to its index in m_doc.m_scopes, so each name is stored once.
    std::unordered_map<std::string, uint32_t> m_scopeIndex;
    std::unordered_map<uint64_t, uint32_t> m_columnRefIndex;
    std::unordered_map<std::string, uint32_t> m_columnNameIndex;
    // Scope and id of a table to its index in m_doc.m_tables.
    std::unordered_map<MorkDocument::RowKey, uint32_t, MorkDocument::RowKeyHash> m_tableIndex;
    // Parallel to m_doc.m_tables, index for index, because ParseTable pushes to both together.
    std::vector<std::unordered_set<uint32_t>> m_tableMembers;
};

// A named column returns its own text. A reference is looked up in the column dictionary each
// time, and each failed lookup adds one to m_nUnresolved and yields an empty view.
std::string_view MorkDocument::ColumnName(uint32_t column) const
{
    const ColumnKey& key = m_columnKeys[column];
    if (!key.bRef)
        return key.strName;
    const Span* name = m_columns.Find(key.nId);
    if (!name)
    {
        ++m_nUnresolved;
        return {};
    }
    return Literal(*name);
}

// A literal cell is read straight from the store. A reference is looked up in the dictionary the
// cell names, and an unresolved one is counted and read as empty.
std::string_view MorkDocument::Value(const Cell& cell) const
{
    if (!cell.bValueRef)
        return Literal({cell.nValue, cell.nLength});
    const Span* span = (cell.bValueInColumns ? m_columns : m_atoms).Find(cell.nValue);
    if (!span)
    {
        ++m_nUnresolved;
        return {};
    }
    return Literal(*span);
}

// The same test as ColumnName, without counting a failure.
bool MorkDocument::ColumnResolves(uint32_t column) const
{
    const ColumnKey& key = m_columnKeys[column];
    return !key.bRef || m_columns.Find(key.nId) != nullptr;
}

// The same test as Value, without counting a failure.
bool MorkDocument::ValueResolves(const Cell& cell) const
{
    return !cell.bValueRef || (cell.bValueInColumns ? m_columns : m_atoms).Find(cell.nValue) != nullptr;
}

// The scope is found by name in a linear search. A scope that was interned but holds no row may
// lie past m_rowIndex, and then gives null.
const MorkDocument::Row* MorkDocument::FindRow(std::string_view scope, uint64_t id) const
{
    const auto s = std::find(m_scopes.begin(), m_scopes.end(), scope);
    if (s == m_scopes.end())
        return nullptr;
    const size_t scopeIndex = size_t(s - m_scopes.begin());
    const uint32_t* row = scopeIndex < m_rowIndex.size() ? m_rowIndex[scopeIndex].Find(id) : nullptr;
    return row ? &m_rows[*row] : nullptr;
}

// The reader and its lookup tables live only for this call; the document keeps the dictionaries,
// rows, tables and issues.
MorkDocument ParseMork(std::string_view text, MorkLimits limits)
{
    MorkDocument doc;
    MorkReader(text, limits, doc).Run();
    return doc;
}

} // namespace velquin
