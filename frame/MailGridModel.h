// The rows of the mail grid as data, without a window: the folder's mail items, the order they are
// shown in (arranged by a column or grouped by one or more columns), and the filter bar's texts. The
// grid control is virtual and asks this model for the entry at a display position, so a folder of
// hundreds of thousands of messages never costs a widget per row.
//
// Invariants:
//  1. Rows are owned here and keep their insertion index; the display list holds indexes, never copies.
//  2. The display list is rebuilt only when the arrangement, grouping or filter changed or rows arrived
//     while one of them is in force (Refresh); plain appends with nothing in force extend it directly.
//  3. Sorting is stable, so rows with equal keys keep their arrival order.
//  4. Each column's sort keys are made once (MailGridRanks) and kept until rows arrive or go; a group
//     header keeps its column and first row, and its text is made when the grid paints it.
#pragma once

#include "frame/MailGridRanks.h"
#include "records/MailRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velquin
{

class MailGridModel
{
public:
    // Column indexes of the grid.
    enum Column : int
    {
        kColImportance = 0,
        kColType = 1,
        kColAttachment = 2,
        kColFrom = 3,
        kColTo = 4,
        kColSubject = 5,
        kColDate = 6,
        kColumnCount = 7,
    };

    // One display position: a group header or a mail row.
    struct Entry
    {
        int row = -1;   // index into the rows; -1 for a group header
        int level = 0;  // grouping level of a header (0 outermost)
        int header = 0; // index into the header texts for a header
    };

    // The Arrange By commands and the column each one arranges by; -1 for an unknown command.
    static int ColumnOfArrangeCommand(int command);

    // Takes the rows of one batch; they are shown after the next Refresh when an order or filter is in
    // force, else at once.
    void AddRows(std::vector<std::unique_ptr<MailItemDetail>> rows);
    void AddRow(std::unique_ptr<MailItemDetail> row);
    // Removes every row (a new folder, a new scan); arrangement, grouping and filter stay.
    void Clear();

    // Sorts by the column, ascending, replacing an earlier sort; with groups shown the column becomes the
    // first grouping level instead (the Importance column is dropped from the levels first).
    void ArrangeBy(int column);
    // A click on a column header: sorts by that column, ascending, or, when the rows are sorted by it
    // already, turns the order round. With groups shown the rows are sorted inside their groups.
    void SortByHeader(int column);
    // The column the rows are sorted by (-1: arrival order) and its direction, for the header's arrow.
    int SortColumn() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bAscending; }
    // Turns grouping on or off; on, the rows are grouped by the last arranged column alone.
    void ShowInGroups(bool on);
    bool GroupsShown() const { return m_bShowGroups; }
    int ArrangeColumn() const { return m_nArrangeColumn; }
    const std::vector<int>& GroupColumns() const { return m_groupColumns; }

    // The filter bar: a row is shown when, for every column with a non-empty text, the column's cell
    // text contains it (without regard to ASCII case). Only From, To, Subject and Date have a filter.
    void SetFilter(int column, const std::string& text);

    // Rebuilds the display list when needed; true when it changed.
    bool Refresh();

    size_t RowCount() const { return m_rows.size(); }
    size_t EntryCount() const { return m_entries.size(); }
    Entry EntryAt(size_t position) const;
    const MailItemDetail* RowAt(int row) const { return row >= 0 ? m_rows[row].get() : nullptr; }
    // The item at a display position; null for a group header or a position past the end.
    MailItemDetail* ItemAt(size_t position) const;
    // The text of a group header: the column's name and the group's value ("From: Alice").
    std::string HeaderText(int header) const;
    // The first display position that holds a mail row; -1 when none is shown.
    int FirstRowPosition() const;
    // The display position of a row; -1 when it is filtered out.
    int PositionOfItem(const MailItemDetail* item) const;
    // The mail rows shown (those the filter lets through), group headers not counted.
    size_t ShownRowCount() const { return m_nShownRows; }

    // The widths of the seven columns for a grid of that width, in the same units as the base widths
    // (40, 40, 40, 160, 160, 210, 120): the picture columns and Date keep theirs; From, To and Subject
    // share the rest in the proportion of their base widths, none narrower than minTextWidth (the grid
    // scrolls sideways below that).
    static std::vector<int> ColumnWidths(int gridWidth, int minTextWidth = 70);
    // The grid width at which every column has its base width.
    static constexpr int kBaseGridWidth = 770;

    // The text of a cell as the grid shows it.
    static std::string CellText(const MailItemDetail& item, int column);
    // The text of From, To or Subject; empty for the other columns.
    static const std::string& ColumnText(const MailItemDetail& item, int column);

private:
    bool PassesFilter(const MailItemDetail& item) const;
    bool NeedsRebuild() const;
    void Rebuild();
    void OrderByLevels(const std::vector<const MailGridRanks::Ranks*>& levels, size_t groupLevels);

    // A group header: the first row of its group, which holds the value, the column it groups by and its
    // level.
    struct Header
    {
        int32_t row;
        int16_t column;
        int16_t level;
    };

    std::vector<std::unique_ptr<MailItemDetail>> m_rows;
    // The display list: a row index, or -1 - the index of a header. Four bytes a position, because the
    // list is made anew on every change of order and a folder may show 400,000 positions.
    std::vector<int32_t> m_entries;
    std::vector<Header> m_headers;
    // The shown rows in order, and the room to order them, kept for the next order: fresh memory costs
    // more than ordering in it.
    std::vector<int> m_order, m_sorted;
    std::vector<uint32_t> m_start;
    MailGridRanks m_ranks;
    std::vector<int> m_groupColumns; // outermost first
    std::string m_filters[kColumnCount];
    int m_nArrangeColumn = kColDate;
    int m_nSortColumn = -1; // an Arrange By without groups, or a header click, is in force
    bool m_bAscending = true;
    size_t m_nShownRows = 0;
    bool m_bShowGroups = false;
    bool m_bDirty = false;
};

} // namespace velquin
