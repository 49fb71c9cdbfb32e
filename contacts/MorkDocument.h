// A Mork file (the ".mab" address books and ".msf" summaries of the Thunderbird family) read in memory
// into its dictionaries, rows and tables, with its change groups applied in file order.
//
// The grammar followed, byte for byte:
//   file  = *( dict | table | row | group ), with blanks, "//" line comments and "/* */" comments between
//   dict  = "<" [ "<" cells ">" ] *( "(" hex "=" literal ")" ) ">"      the meta cell (a=c) makes it columns
//   table = "{" ["-"] mid *( "{" meta cells "}" | row | ["-"] mid ["!" hex] ) "}"   "-": cut or remove
//   row   = "[" ["-"] mid *( ["-"] cell | "[" meta cells "]" ) "]"      "-" first: replace all cells
//   cell  = "(" ( "^" mid | name ) ( "=" literal | "^" mid ) ")"
//   mid   = hex [ ":" ( "^" hex | name ) ]                               a row without scope takes its
//   table's group = "@$${" hex "{@" *( dict | table | row ) ( "@$$}" hex "}@" | "@$$}~~}@" )   commit or
//   abort literal: bytes up to ")"; "$" and two hex digits is one byte; "\" before a line break joins the
//   lines, before any other byte takes that byte as it is (so "\)" is a ")").
//
// Invariants of the result:
//  1. A committed group is applied where it stands; an aborted one, or one the file ends inside, is not
//     (the latter with an issue, since the changes of a cut-off save are missing).
//  2. Every construct the file ends inside, and every byte that fits no construct, is an issue with its
//     offset; the reading goes on after it, so one bad byte costs one construct, never the book.
//  3. References are resolved when the values are asked for, so a dictionary may follow the rows that
//     use it; a reference to no entry reads as empty and counts in nUnresolved.
#pragma once

#include "records/ItemRepair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velquin
{

struct MorkLimits
{
    size_t nMaxIssues = 200; // issues kept in full; the rest are only counted
    int nMaxGroupNesting = 4;
};

struct MorkIssue
{
    RepairCode code = RepairCode::UnexpectedByte; // RowNotClosed, UnexpectedByte, ...
    uint64_t nOffset = 0;
    std::string strDetail;
    bool bLoss = true; // content may be missing because of it
};

class MorkDocument
{
public:
    // One cell of a row: a column and a value, each either a dictionary reference or a literal. A removal
    // cell ("-" before it) says the row no longer has that column.
    struct Cell
    {
        uint32_t nColumn = 0; // index into the document's column keys
        bool bValueRef = false;
        bool bValueInColumns = false; // a value reference with scope ":c"
        bool bRemoval = false;
        uint64_t nValue = 0;  // the referenced id, or the literal's offset in the literal store
        uint32_t nLength = 0; // of the literal
    };
    struct Row
    {
        uint32_t nScope = 0; // index into the document's scope names
        uint64_t nId = 0;
        std::vector<Cell> arrCells; // in file order; a later cell of a column replaces an earlier one
        uint64_t nOffset = 0;       // where the row was first written or referred to
    };
    struct Table
    {
        uint32_t nScope = 0;
        uint64_t nId = 0;
        std::string strKind;           // the meta-table's "k" cell
        std::vector<uint32_t> arrRows; // row positions, in the order the table took them
    };

    const std::vector<Row>& Rows() const { return m_rows; }
    const std::vector<Table>& Tables() const { return m_tables; }
    const std::vector<MorkIssue>& Issues() const { return m_issues; }
    size_t DroppedIssues() const { return m_nDroppedIssues; }
    size_t Unresolved() const { return m_nUnresolved; }

    std::string_view ScopeName(uint32_t scope) const { return m_scopes[scope]; }
    size_t ColumnCount() const { return m_columnKeys.size(); }
    // The column's name: its dictionary entry, or the literal name the cell gave.
    std::string_view ColumnName(uint32_t column) const;
    std::string_view Value(const Cell& cell) const;
    // Whether the column's name, or the cell's value, is there to be read: a literal always is, a
    // reference when the dictionaries hold its entry. Counts nothing in Unresolved().
    bool ColumnResolves(uint32_t column) const;
    bool ValueResolves(const Cell& cell) const;
    // The row of that scope name and id, or null.
    const Row* FindRow(std::string_view scope, uint64_t id) const;

private:
    friend class MorkReader;
    struct RowKey
    {
        uint32_t nScope;
        uint64_t nId;
        bool operator==(const RowKey& o) const { return nScope == o.nScope && nId == o.nId; }
    };
    struct RowKeyHash
    {
        size_t operator()(const RowKey& k) const { return std::hash<uint64_t>()(k.nId * 31 + k.nScope); }
    };
    struct Span
    {
        uint64_t nOffset = 0;
        uint32_t nLength = 0;
    };
    // Entries by id. Writers number ids upward as they make them, so a vector indexed by id holds a
    // book's hundreds of thousands of values and rows without a node each; an id far beyond the others
    // (more than twice the entries so far) goes to the map, so no id can make the vector large.
    template <class T>
    class IdIndex
    {
    public:
        void Set(uint64_t id, const T& value)
        {
            if (!m_sparse.empty() && id < m_dense.size() && !m_dense[id])
                m_sparse.erase(id); // the vector has grown over an id that went to the map
            if (id < m_dense.size() || id <= 2 * m_nEntries + 4096)
            {
                if (id >= m_dense.size())
                    m_dense.resize(id + 1);
                m_nEntries += !m_dense[id];
                m_dense[id] = value;
                return;
            }
            m_nEntries += m_sparse.insert_or_assign(id, value).second;
        }
        const T* Find(uint64_t id) const
        {
            if (id < m_dense.size() && m_dense[id])
                return &*m_dense[id];
            const auto it = m_sparse.find(id);
            return it == m_sparse.end() ? nullptr : &it->second;
        }

    private:
        std::vector<std::optional<T>> m_dense;
        std::unordered_map<uint64_t, T> m_sparse;
        size_t m_nEntries = 0;
    };
    struct ColumnKey
    {
        bool bRef = false;
        uint64_t nId = 0;    // of a reference
        std::string strName; // of a literal name
    };
    std::string_view Literal(Span span) const
    {
        return std::string_view(m_literals).substr(span.nOffset, span.nLength);
    }

    std::string m_literals;  // every decoded literal, one after the other
    IdIndex<Span> m_atoms;   // scope "a"
    IdIndex<Span> m_columns; // scope "c"
    std::vector<ColumnKey> m_columnKeys;
    std::vector<std::string> m_scopes;
    std::vector<Row> m_rows;
    std::vector<IdIndex<uint32_t>> m_rowIndex; // row positions by scope, then id
    std::vector<Table> m_tables;
    std::vector<MorkIssue> m_issues;
    size_t m_nDroppedIssues = 0;
    mutable size_t m_nUnresolved = 0;
};

// Reads the text of a Mork file. Never fails: what cannot be read is in the document's issues.
MorkDocument ParseMork(std::string_view text, MorkLimits limits = {});

} // namespace velquin
