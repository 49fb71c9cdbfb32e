// The rows of the start dialog's file grid (and of the save filter's sender grid): a tick, a path and a
// size text per row, the header tick of the check column, the sort orders and the size texts. The
// window (CSelectedFilesGridCtrl) only shows this model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct SelectedFileRow
{
    bool bTicked = false;
    std::string strPath; // the sender text in the sender grid
    std::string strSize;
};

// The byte value of a size text ("1.57 GB", "4.88 KB", "1023 bytes"; also the older "1.57GB",
// "1023(Bytes)", "5GB"): the number
// at its start times its unit. A text without a number reads as 0, an unknown unit as bytes. The
// decimal point is '.', whatever the user's locale.
double SizeTextValue(const std::string& text);

// True for the size texts of an empty file, which a search does not list.
bool IsEmptySizeText(const std::string& text);

class SelectedFilesGridModel
{
public:
    enum Column
    {
        kColumnCheck = 0,
        kColumnPath = 1,
        kColumnSize = 2,
    };

    const std::vector<SelectedFileRow>& Rows() const { return m_rows; }
    size_t RowCount() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }

    // A file row; the header tick stays as it is.
    void AddFileRow(const std::string& path, const std::string& size, bool ticked);
    // A ticked text row; the header shows ticked.
    void AddCheckedRow(const std::string& text);
    void RemoveAll() { m_rows.clear(); }

    // The header of the check column: 1 ticked, 0 empty.
    int HeaderCheck() const { return m_nHeaderCheck; }
    // A click on the check column's header flips the header tick and gives it to every row.
    void OnHeaderClick();
    // The user ticks or unticks a row; the header shows whether any row is ticked.
    void ToggleRow(size_t row);
    void SetTicked(size_t row, bool ticked);

    // Negative when a goes before b in ascending order by the column: sizes by their byte value, other
    // columns by their text without regard to case.
    static int CompareRows(const SelectedFileRow& a, const SelectedFileRow& b, int column);
    // Sorts by the column; a stable sort, so rows that compare equal keep their order.
    void Sort(int column, bool ascending);

    // The paths of the ticked rows in grid order.
    std::vector<std::string> TickedPaths() const;

private:
    std::vector<SelectedFileRow> m_rows;
    int m_nHeaderCheck = 0;
};

} // namespace velquin
