// The tasks grid's rows.
#include "frame/TaskGridModel.h"

#include "frame/GridFilterText.h"
#include "platform/DateTimeStyle.h"
#include "records/ShownDate.h"

#include <algorithm>

namespace velquin
{
bool TaskGridModel::HasAttachment(const TasksItem& task)
{
    return task.nFlag > 0 || !task.arrAttachmentNames.empty();
}

std::string TaskGridModel::DueText(const TasksItem& task)
{
    return IsShownDate(task.dtDue) ? DateTimeStyle::User().DateTime(task.dtDue) : std::string();
}

void TaskGridModel::Fill(const std::vector<std::unique_ptr<TasksItem>>& tasks)
{
    Clear();
    m_rows.reserve(tasks.size());
    m_dueTexts.reserve(tasks.size());
    for (const auto& task : tasks)
        if (task)
        {
            m_rows.push_back(task.get());
            m_dueTexts.push_back(DueText(*task));
        }
    Reshow();
}

void TaskGridModel::Clear()
{
    m_rows.clear();
    m_dueTexts.clear();
    m_shown.clear();
}

const TasksItem* TaskGridModel::ShownTask(size_t position) const
{
    return position < m_shown.size() ? m_rows[m_shown[position]] : nullptr;
}

std::string TaskGridModel::CellText(size_t position, int column) const
{
    if (position >= m_shown.size())
        return std::string();
    const size_t row = m_shown[position];
    if (column == kColSubject)
        return m_rows[row]->strSubject;
    if (column == kColDue)
        return m_dueTexts[row];
    return std::string();
}

void TaskGridModel::SortByHeader(int column)
{
    if (column != kColSubject && column != kColDue)
        return;
    if (m_nSortColumn == column)
        m_bAscending = !m_bAscending;
    else
    {
        m_nSortColumn = column;
        m_bAscending = true;
    }
    Reshow();
}

void TaskGridModel::SetFilter(int column, const std::string& text)
{
    if (column != kColSubject && column != kColDue)
        return;
    m_filter[column] = LowerAscii(text);
    Reshow();
}

long TaskGridModel::PositionOf(const TasksItem* task) const
{
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_rows[m_shown[i]] == task)
            return static_cast<long>(i);
    return -1;
}

void TaskGridModel::Reshow()
{
    m_shown.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (ContainsNoCase(m_rows[i]->strSubject, m_filter[kColSubject]) &&
            ContainsNoCase(m_dueTexts[i], m_filter[kColDue]))
            m_shown.push_back(i);
    if (m_nSortColumn < 0)
        return;
    // Tasks without a due date sort after the dated ones, whichever way the order runs.
    const auto before = [this](size_t a, size_t b)
    {
        const TasksItem& ta = *m_rows[a];
        const TasksItem& tb = *m_rows[b];
        if (m_nSortColumn == kColSubject)
            return m_bAscending ? ta.strSubject < tb.strSubject : tb.strSubject < ta.strSubject;
        const bool da = IsShownDate(ta.dtDue), db = IsShownDate(tb.dtDue);
        if (da != db)
            return da;
        if (!da)
            return false;
        return m_bAscending ? ta.dtDue.Days() < tb.dtDue.Days() : tb.dtDue.Days() < ta.dtDue.Days();
    };
    std::stable_sort(m_shown.begin(), m_shown.end(), before);
}

} // namespace velquin
