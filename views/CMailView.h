// The mail grid: a virtual report list over MailGridModel (no widget per row), the filter bar over From,
// To, Subject and Date, and the header's Arrange By menu. Rows arrive one by one while a folder loads;
// the list shows them in batches.
#pragma once

#include "frame/MailGridModel.h"
#include "views/ModelGridView.h"

#include <functional>
#include <wx/timer.h>

class wxTextCtrl;

namespace velquin
{

// The report list: group headers in bold on a tinted row.
class CMailReportCtrl : public CModelReportCtrl<MailGridModel>
{
public:
    CMailReportCtrl(wxWindow* parent, wxWindowID id, MailGridModel& model);

    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    mutable wxItemAttr m_headerAttr;
};

class CMailView : public CModelGridView<MailGridModel, CMailReportCtrl>
{
public:
    // Its pictures are sized for the display scale in percent.
    CMailView(wxWindow* parent, wxWindowID id, bool showInGroups, int displayScale = 100);

    // Takes one row; it is shown with the next batch.
    void AddMailRow(std::unique_ptr<MailItemDetail> item);
    // Shows the rows that arrived since the last batch.
    void FlushRows();
    // Empties the grid (a new folder or scan).
    void RemoveAll();
    size_t RowCount() const { return m_model.RowCount(); }
    // The mail rows the filter lets through.
    size_t ShownRowCount() const { return m_model.ShownRowCount(); }
    // The mail of the selected row; null when none is selected.
    MailItemDetail* SelectedItem() const;
    // Sets a filter box's text as typing does (0 From, 1 To, 2 Subject, 3 Date).
    void SetFilterText(int box, const wxString& text);
    // A click on the header of the column.
    void OnHeaderClick(int column);
    // Selects the first mail row (after any group header); false when none is shown.
    bool SelectFirstRow();
    // Selects the row of an item; false when it is not shown.
    bool SelectItem(const MailItemDetail* item);

    void OnArrangeBy(int command);
    void OnShowInGroups();

    int m_nArrangeCmd = 32873;

    // A row was selected by the user (not during a folder load; the frame decides).
    std::function<void(MailItemDetail*)> m_onRowSelected;
    // The count of shown rows changed (a batch arrived, a filter was typed).
    std::function<void(size_t)> m_onCountChanged;
    // The user turned "Show in groups" on or off; the app keeps the choice for the next grid.
    std::function<void(bool)> m_onShowInGroupsChanged;

private:
    void Reshow();
    // Spreads the grid's width over the columns and lines the filter boxes up under theirs.
    void FitColumns();
    // The header's arrow on the sorted column, pointing the way of the order.
    void ShowSortArrow();
    void OnColumnRightClick(wxListEvent& event);
    void OnSelected(wxListEvent& event);

    wxTextCtrl* m_pFilter[4] = {};
    wxTimer m_batchTimer;
    bool m_bQuietSelection = false; // the selection follows its mail after a new order or filter
};

} // namespace velquin
