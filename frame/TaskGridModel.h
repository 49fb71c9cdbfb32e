// The rows of the tasks grid as data: one row per task of the loaded folder, the cell texts, the
// attachment mark, the order by a column header and the filter bar over Subject and Due Date. The grid
// is virtual and asks this model for the row at a display position.
#pragma once

#include "records/TasksItem.h"

#include <memory>
#include <string>
#include <vector>

namespace velquin
{

class TaskGridModel
{
public:
    enum Column : int
    {
        kColType = 0,
        kColAttachment = 1,
        kColSubject = 2,
        kColDue = 3,
        kColumnCount = 4,
    };

    // Lists the tasks (null entries skipped); the order and filter in force stay.
    void Fill(const std::vector<std::unique_ptr<TasksItem>>& tasks);
    void Clear();

    size_t RowCount() const { return m_rows.size(); }
    size_t ShownRowCount() const { return m_shown.size(); }
    // The task at a display position; null outside the rows.
    const TasksItem* ShownTask(size_t position) const;
    // The text of a cell: the subject, the due date as date and time (empty when the task has no due
    // date); the picture columns have none.
    std::string CellText(size_t position, int column) const;
    // The task has attachments: the paper clip in the Attachment column.
    static bool HasAttachment(const TasksItem& task);
    static std::string DueText(const TasksItem& task);

    // A header click: sorts by Subject or Due Date, or turns the order round when sorted by it already.
    void SortByHeader(int column);
    int SortColumn() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bAscending; }
    // The filter bar: a row shows when its Subject and Due Date cells contain the texts (ASCII case not
    // minded); an empty text lets every row through.
    void SetFilter(int column, const std::string& text);
    // The display position of a task; -1 when it is not shown.
    long PositionOf(const TasksItem* task) const;

private:
    void Reshow();

    std::vector<const TasksItem*> m_rows;
    std::vector<std::string> m_dueTexts; // the Due Date cell of each row, made once per fill
    std::vector<size_t> m_shown;         // row indexes in display order
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    std::string m_filter[kColumnCount];
};

} // namespace velquin
