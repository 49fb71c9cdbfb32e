// The file grid's rows, sort orders and size texts.
#include "frame/SelectedFilesGridModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <strings.h>

namespace velquin
{

double SizeTextValue(const std::string& text)
{
    // The number at the start (from_chars reads '.' whatever the locale), then the unit after it. Both
    // forms of size text are read whole, so "1.57GB" and "1.52GB" keep their decimals.
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return 0;
    std::string unit(result.ptr, last);
    unit.erase(std::remove(unit.begin(), unit.end(), ' '), unit.end());
    if (::strcasecmp(unit.c_str(), "GB") == 0)
        return value * 1024.0 * 1024.0 * 1024.0;
    if (::strcasecmp(unit.c_str(), "MB") == 0)
        return value * 1024.0 * 1024.0;
    if (::strcasecmp(unit.c_str(), "KB") == 0)
        return value * 1024.0;
    return value;
}

bool IsEmptySizeText(const std::string& text)
{
    return text == "0" || text == "0 bytes" || text == "0(Bytes)" || text == "0 KB" || text == "0 GB" ||
           text == "0 MB";
}

void SelectedFilesGridModel::AddFileRow(const std::string& path, const std::string& size, bool ticked)
{
    m_rows.push_back({ticked, path, size});
}

void SelectedFilesGridModel::AddCheckedRow(const std::string& text)
{
    m_rows.push_back({true, text, std::string()});
    m_nHeaderCheck = 1;
}

void SelectedFilesGridModel::OnHeaderClick()
{
    m_nHeaderCheck = 1 - m_nHeaderCheck;
    for (SelectedFileRow& row : m_rows)
        row.bTicked = m_nHeaderCheck != 0;
}

void SelectedFilesGridModel::SetTicked(size_t row, bool ticked)
{
    if (row >= m_rows.size())
        return;
    m_rows[row].bTicked = ticked;
    m_nHeaderCheck = std::any_of(m_rows.begin(), m_rows.end(), [](const auto& r) { return r.bTicked; });
}

void SelectedFilesGridModel::ToggleRow(size_t row)
{
    if (row < m_rows.size())
        SetTicked(row, !m_rows[row].bTicked);
}

int SelectedFilesGridModel::CompareRows(const SelectedFileRow& a, const SelectedFileRow& b, int column)
{
    switch (column)
    {
    case kColumnSize:
    {
        const double va = SizeTextValue(a.strSize), vb = SizeTextValue(b.strSize);
        return va < vb ? -1 : va > vb ? 1 : 0;
    }
    case kColumnCheck:
        return static_cast<int>(a.bTicked) - static_cast<int>(b.bTicked);
    default:
        return ::strcasecmp(a.strPath.c_str(), b.strPath.c_str());
    }
}

void SelectedFilesGridModel::Sort(int column, bool ascending)
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const SelectedFileRow& a, const SelectedFileRow& b)
                     {
                         const int order = CompareRows(a, b, column);
                         return ascending ? order < 0 : order > 0;
                     });
}

std::vector<std::string> SelectedFilesGridModel::TickedPaths() const
{
    std::vector<std::string> paths;
    for (const SelectedFileRow& row : m_rows)
        if (row.bTicked)
            paths.push_back(row.strPath);
    return paths;
}

} // namespace velquin
