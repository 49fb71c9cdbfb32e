// The mail grid's rows, order, groups and filter.
#include "frame/MailGridModel.h"

#include "frame/GridFilterText.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace velquin
{
namespace
{

const std::string& TextOf(const MailItemDetail& item, int column)
{
    static const std::string empty;
    switch (column)
    {
    case MailGridModel::kColFrom:
        return item.strFrom;
    case MailGridModel::kColTo:
        return item.strTo;
    case MailGridModel::kColSubject:
        return item.strSubject;
    default:
        return empty;
    }
}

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
        value = TextOf(item, column);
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

std::string MailGridModel::CellText(const MailItemDetail& item, int column)
{
    switch (column)
    {
    case kColFrom:
    case kColTo:
    case kColSubject:
        return TextOf(item, column);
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
    if (NeedsRebuild())
        m_bDirty = true;
    else
    {
        m_entries.push_back(Entry{static_cast<int>(m_rows.size() - 1), 0, 0});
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
                                         : ContainsNoCase(TextOf(item, c), m_filters[c]);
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

// Ranks of the shown rows by one column (equal keys, equal ranks), so that sorting and grouping compare
// small integers in one array instead of chasing every row's strings: a folder of 200,000 rows sorts
// without touching each row's text more than once.
std::vector<uint32_t> MailGridModel::RankColumn(const std::vector<int>& order, int column, bool byGroup) const
{
    std::vector<uint32_t> rank(m_rows.size(), 0);
    if (column == kColFrom || column == kColTo || column == kColSubject)
    {
        std::unordered_map<std::string, uint32_t> ids;
        std::vector<std::string> distinct;
        std::vector<uint32_t> idOfRow(m_rows.size(), 0);
        std::string key;
        for (int row : order)
        {
            key = TextOf(*m_rows[row], column);
            FoldAsciiCase(key);
            auto [it, added] = ids.emplace(key, static_cast<uint32_t>(distinct.size()));
            if (added)
                distinct.push_back(key);
            idOfRow[row] = it->second;
        }
        std::vector<uint32_t> byText(distinct.size());
        for (uint32_t i = 0; i < byText.size(); ++i)
            byText[i] = i;
        std::sort(byText.begin(), byText.end(),
                  [&](uint32_t a, uint32_t b) { return distinct[a] < distinct[b]; });
        std::vector<uint32_t> rankOfId(distinct.size());
        for (uint32_t r = 0; r < byText.size(); ++r)
            rankOfId[byText[r]] = r;
        for (int row : order)
            rank[row] = rankOfId[idOfRow[row]];
        return rank;
    }
    if (column == kColDate)
    {
        // Invalid dates rank first, with the empty cells; a group holds one calendar day.
        std::vector<std::pair<double, int>> keys;
        keys.reserve(order.size());
        for (int row : order)
        {
            const OleDate& d = m_rows[row]->dtDate;
            double k = d.IsValid() ? d.Days() : -1e300;
            if (byGroup && d.IsValid())
                k = static_cast<double>(static_cast<int64_t>(k));
            keys.emplace_back(k, row);
        }
        std::sort(keys.begin(), keys.end());
        uint32_t r = 0;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (i > 0 && keys[i].first != keys[i - 1].first)
                ++r;
            rank[keys[i].second] = r;
        }
        return rank;
    }
    if (column == kColAttachment)
        for (int row : order)
            rank[row] = byGroup ? (m_rows[row]->nAttachmentCount > 0)
                                : static_cast<uint32_t>(std::max(0, m_rows[row]->nAttachmentCount));
    return rank; // every row has the same importance and type
}

void MailGridModel::Rebuild()
{
    std::vector<int> order;
    order.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (PassesFilter(*m_rows[i]))
            order.push_back(static_cast<int>(i));

    // Group levels first (ascending), then the sort column inside the groups in its direction.
    std::vector<std::vector<uint32_t>> ranks;
    for (int column : m_groupColumns)
        ranks.push_back(RankColumn(order, column, true));
    const size_t groupLevels = ranks.size();
    if (m_nSortColumn >= 0)
        ranks.push_back(RankColumn(order, m_nSortColumn, false));
    if (!ranks.empty())
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b)
                         {
                             for (size_t level = 0; level < ranks.size(); ++level)
                             {
                                 const auto& r = ranks[level];
                                 if (r[a] != r[b])
                                     return level >= groupLevels && !m_bAscending ? r[a] > r[b] : r[a] < r[b];
                             }
                             return false;
                         });
    m_nShownRows = order.size();

    m_entries.clear();
    m_headers.clear();
    m_entries.reserve(order.size());
    int previous = -1;
    for (int row : order)
    {
        // A new group starts at the first level whose key differs from the previous row's; every level
        // below it starts anew too.
        bool starts = previous < 0;
        for (size_t level = 0; level < m_groupColumns.size(); ++level)
        {
            starts = starts || ranks[level][previous] != ranks[level][row];
            if (!starts)
                continue;
            const int column = m_groupColumns[level];
            const int nameId = 137 + column; // the column header texts are strings 137-143
            m_headers.push_back(std::string(GetResourceString(nameId)) + ": " +
                                GroupValue(*m_rows[row], column));
            m_entries.push_back(Entry{-1, static_cast<int>(level), static_cast<int>(m_headers.size() - 1)});
        }
        m_entries.push_back(Entry{row, 0, 0});
        previous = row;
    }
}

MailItemDetail* MailGridModel::ItemAt(size_t position) const
{
    if (position >= m_entries.size() || m_entries[position].row < 0)
        return nullptr;
    return m_rows[m_entries[position].row].get();
}

int MailGridModel::FirstRowPosition() const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].row >= 0)
            return static_cast<int>(i);
    return -1;
}

int MailGridModel::PositionOfItem(const MailItemDetail* item) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].row >= 0 && m_rows[m_entries[i].row].get() == item)
            return static_cast<int>(i);
    return -1;
}

} // namespace velquin
