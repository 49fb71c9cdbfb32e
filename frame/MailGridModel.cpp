// The mail grid's rows, order, groups and filter.
#include "frame/MailGridModel.h"

#include "frame/GridFilterText.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace velquin
{
namespace
{

// The day of a date, the unit the Date column groups by.
std::string DayText(const OleDate& date)
{
    std::tm tm{};
    if (!date.GetLocal(tm))
        return std::string();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buffer;
}

std::string GroupValue(const MailItemDetail& item, int column)
{
    std::string value;
    switch (column)
    {
    case MailGridModel::kColDate:
        value = DayText(item.dtDate);
        break;
    case MailGridModel::kColAttachment:
        value = item.nAttachmentCount > 0 ? "Yes" : "No";
        break;
    case MailGridModel::kColImportance:
        value = "Normal";
        break;
    case MailGridModel::kColType:
        value = "Mail";
        break;
    default:
        value = MailGridModel::ColumnText(item, column);
    }
    return value.empty() ? "(none)" : value;
}

} // namespace

int MailGridModel::ColumnOfArrangeCommand(int command)
{
    switch (command)
    {
    case 32873:
        return kColDate;
    case 32874:
        return kColFrom;
    case 32875:
        return kColTo;
    case 32877:
        return kColSubject;
    case 32878:
        return kColType;
    case 32879:
        return kColAttachment;
    case 32880:
        return kColImportance;
    default:
        return -1;
    }
}

const std::string& MailGridModel::ColumnText(const MailItemDetail& item, int column)
{
    static const std::string empty;
    switch (column)
    {
    case kColFrom:
        return item.strFrom;
    case kColTo:
        return item.strTo;
    case kColSubject:
        return item.strSubject;
    default:
        return empty;
    }
}

std::string MailGridModel::CellText(const MailItemDetail& item, int column)
{
    switch (column)
    {
    case kColFrom:
    case kColTo:
    case kColSubject:
        return ColumnText(item, column);
    case kColDate:
    {
        std::tm tm{};
        if (!item.dtDate.GetLocal(tm))
            return std::string();
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min);
        return buffer;
    }
    default:
        return std::string();
    }
}

void MailGridModel::AddRow(std::unique_ptr<MailItemDetail> row)
{
    if (!row)
        return;
    m_rows.push_back(std::move(row));
    m_ranks.Forget();
    if (NeedsRebuild())
        m_bDirty = true;
    else
    {
        m_entries.push_back(static_cast<int32_t>(m_rows.size() - 1));
        ++m_nShownRows;
    }
}

void MailGridModel::AddRows(std::vector<std::unique_ptr<MailItemDetail>> rows)
{
    m_rows.reserve(m_rows.size() + rows.size());
    for (auto& row : rows)
        AddRow(std::move(row));
}

void MailGridModel::Clear()
{
    m_rows.clear();
    m_ranks.Release();
    m_order = {};
    m_sorted = {};
    m_start = {};
    m_entries.clear();
    m_headers.clear();
    m_nShownRows = 0;
    m_bDirty = false;
}

void MailGridModel::ArrangeBy(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    m_nArrangeColumn = column;
    if (m_bShowGroups)
    {
        std::erase(m_groupColumns, static_cast<int>(kColImportance));
        std::erase(m_groupColumns, column);
        m_groupColumns.insert(m_groupColumns.begin(), column);
    }
    else
    {
        m_nSortColumn = column;
        m_bAscending = true;
    }
    m_bDirty = true;
}

void MailGridModel::SortByHeader(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    m_bAscending = column == m_nSortColumn ? !m_bAscending : true;
    m_nSortColumn = column;
    m_bDirty = true;
}

std::vector<int> MailGridModel::ColumnWidths(int gridWidth, int minTextWidth)
{
    std::vector<int> widths = {40, 40, 40, 160, 160, 210, 120};
    const int fixed = widths[kColImportance] + widths[kColType] + widths[kColAttachment] + widths[kColDate];
    const int base = widths[kColFrom] + widths[kColTo] + widths[kColSubject];
    const int room = std::max(gridWidth - fixed, 3 * minTextWidth);
    int given = 0;
    for (int c : {kColFrom, kColTo})
    {
        widths[c] = std::max(minTextWidth, static_cast<int>(int64_t{room} * widths[c] / base));
        given += widths[c];
    }
    // Subject takes what is left, so the columns fill the grid to the pixel.
    widths[kColSubject] = std::max(minTextWidth, room - given);
    return widths;
}

void MailGridModel::ShowInGroups(bool on)
{
    m_bShowGroups = on;
    m_groupColumns.clear();
    if (on)
        m_groupColumns.push_back(m_nArrangeColumn);
    m_bDirty = true;
}

void MailGridModel::SetFilter(int column, const std::string& text)
{
    if (column < kColFrom || column > kColDate)
        return;
    const std::string lower = LowerAscii(text);
    if (lower != m_filters[column])
    {
        m_filters[column] = lower;
        m_bDirty = true;
    }
}

bool MailGridModel::NeedsRebuild() const
{
    if (m_nSortColumn >= 0 || !m_groupColumns.empty())
        return true;
    for (const auto& f : m_filters)
        if (!f.empty())
            return true;
    return false;
}

bool MailGridModel::PassesFilter(const MailItemDetail& item) const
{
    for (int c = kColFrom; c <= kColDate; ++c)
    {
        if (m_filters[c].empty())
            continue;
        const bool match = c == kColDate ? ContainsNoCase(CellText(item, c), m_filters[c])
                                         : ContainsNoCase(ColumnText(item, c), m_filters[c]);
        if (!match)
            return false;
    }
    return true;
}

bool MailGridModel::Refresh()
{
    if (!m_bDirty)
        return false;
    Rebuild();
    m_bDirty = false;
    return true;
}

// Orders the shown rows by the levels, the group levels ascending and the last level (the sort column) in
// its direction: one stable counting sort by rank per level, the innermost level first, so rows equal on
// every level keep their arrival order. Linear in the rows and the distinct keys.
void MailGridModel::OrderByLevels(const std::vector<const MailGridRanks::Ranks*>& levels, size_t groupLevels)
{
    std::vector<uint32_t>& start = m_start;
    for (size_t level = levels.size(); level-- > 0;)
    {
        const auto& rank = levels[level]->rank;
        const uint32_t count = levels[level]->count;
        const bool descending = level >= groupLevels && !m_bAscending;
        auto digit = [&](int row) { return descending ? count - 1 - rank[row] : rank[row]; };
        start.assign(size_t{count} + 1, 0);
        for (int row : m_order)
            ++start[digit(row) + 1];
        for (uint32_t d = 0; d < count; ++d)
            start[d + 1] += start[d];
        m_sorted.resize(m_order.size());
        for (int row : m_order)
            m_sorted[start[digit(row)]++] = row;
        m_order.swap(m_sorted);
    }
}

void MailGridModel::Rebuild()
{
    m_order.clear();
    m_order.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (PassesFilter(*m_rows[i]))
            m_order.push_back(static_cast<int>(i));

    // Group levels first (ascending), then the sort column inside the groups in its direction.
    std::vector<const MailGridRanks::Ranks*> levels;
    for (int column : m_groupColumns)
        levels.push_back(&m_ranks.Of(m_rows, column, true));
    const size_t groupLevels = levels.size();
    if (m_nSortColumn >= 0)
        levels.push_back(&m_ranks.Of(m_rows, m_nSortColumn, false));
    OrderByLevels(levels, groupLevels);
    m_nShownRows = m_order.size();

    // A new group starts at the first level whose key differs from the previous row's; every level below
    // it starts anew too. The headers are counted first, so the display list is made in one piece.
    auto firstNewLevel = [&](size_t position)
    {
        size_t level = 0;
        if (position > 0)
            while (level < groupLevels &&
                   levels[level]->rank[m_order[position - 1]] == levels[level]->rank[m_order[position]])
                ++level;
        return level;
    };
    size_t headers = 0;
    for (size_t position = 0; position < m_order.size(); ++position)
        headers += groupLevels - firstNewLevel(position);
    m_headers.clear();
    m_headers.reserve(headers);
    m_entries.clear();
    m_entries.reserve(m_order.size() + headers);
    for (size_t position = 0; position < m_order.size(); ++position)
    {
        const int row = m_order[position];
        for (size_t level = firstNewLevel(position); level < groupLevels; ++level)
        {
            m_entries.push_back(-1 - static_cast<int32_t>(m_headers.size()));
            m_headers.push_back(
                Header{row, static_cast<int16_t>(m_groupColumns[level]), static_cast<int16_t>(level)});
        }
        m_entries.push_back(row);
    }
}

MailGridModel::Entry MailGridModel::EntryAt(size_t position) const
{
    const int32_t e = m_entries[position];
    if (e >= 0)
        return Entry{e, 0, 0};
    const int header = -1 - e;
    return Entry{-1, m_headers[header].level, header};
}

std::string MailGridModel::HeaderText(int header) const
{
    const Header& h = m_headers[header];
    const int nameId = 137 + h.column; // the column header texts are strings 137-143
    return std::string(GetResourceString(nameId)) + ": " + GroupValue(*m_rows[h.row], h.column);
}

MailItemDetail* MailGridModel::ItemAt(size_t position) const
{
    if (position >= m_entries.size() || m_entries[position] < 0)
        return nullptr;
    return m_rows[m_entries[position]].get();
}

int MailGridModel::FirstRowPosition() const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] >= 0)
            return static_cast<int>(i);
    return -1;
}

int MailGridModel::PositionOfItem(const MailItemDetail* item) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] >= 0 && m_rows[m_entries[i]].get() == item)
            return static_cast<int>(i);
    return -1;
}

} // namespace velquin
