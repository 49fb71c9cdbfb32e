// The grid of mailbox files (or senders) with a check column: a list control that shows a
// SelectedFilesGridModel. A click on the check column's header ticks or unticks every row; a click on
// another header sorts by that column, ascending first, then descending.
#pragma once

#include "frame/SelectedFilesGridModel.h"

#include <functional>
#include <wx/listctrl.h>

class wxImageList;

namespace velquin
{

class CSelectedFilesGridCtrl : public wxListCtrl
{
public:
    // Columns after the check column, by caption ("File Path", "File Size"; "From" for senders).
    CSelectedFilesGridCtrl(wxWindow* parent, wxWindowID id, const std::vector<wxString>& captions);
    ~CSelectedFilesGridCtrl() override;

    SelectedFilesGridModel& Model() { return m_model; }
    const SelectedFilesGridModel& Model() const { return m_model; }

    void AddFileRow(const std::string& path, const std::string& size, bool ticked);
    void AddCheckedRow(const std::string& text);
    void RemoveAllRows();
    // Shows the model again (after the model was changed directly).
    void Relay();
    // The text a cell shows: shortened in its middle to fit the column.
    wxString ShownText(const std::string& text, int column);
    // The path column takes what the grid's width leaves beside the others.
    void FitPathColumn();

    // The header check and every row's tick, as a header click gives them.
    void OnHeaderCheckClick();
    // Sorts by a column the way a header click does.
    void OnSortClick(int column);

    // Told after a tick changed.
    std::function<void()> m_onTicksChanged;

private:
    void OnColumnClick(wxListEvent& event);
    void OnItemChecked(wxListEvent& event);

    SelectedFilesGridModel m_model;
    wxImageList* m_pHeaderImages = nullptr;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    bool m_bRelaying = false;
};

} // namespace velquin
