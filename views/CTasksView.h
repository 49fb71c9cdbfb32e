// The tasks view: one row per task of the loaded task folder in a virtual report grid (task picture,
// ticked for a completed task, paper clip, Subject, Due Date), a filter bar over Subject and Due Date,
// sorting by a header click, and a click on the selected row that opens the task's preview.
#pragma once

#include "frame/FileTypeIcons.h"
#include "frame/TaskGridModel.h"
#include "state/ConversionState.h"
#include "views/ModelGridView.h"

#include <functional>

class wxTextCtrl;
class wxImageList;

namespace velquin
{

// The report grid: a completed task's row greyed, and a click on the selected row heard.
class CTasksReportCtrl : public CModelReportCtrl<TaskGridModel>
{
public:
    CTasksReportCtrl(wxWindow* parent, wxWindowID id, TaskGridModel& model);

    wxString OnGetItemText(long item, long column) const override;
    // The open task's picture, or the completed task's.
    int OnGetItemColumnImage(long item, long column) const override;
    // A completed task's row is grey and struck through.
    wxItemAttr* OnGetItemAttr(long item) const override;

    // A button release over the selected row (a click on it): the row to preview.
    std::function<void(long)> m_onRowClicked;

private:
    void OnLeftUp(wxMouseEvent& event);

    mutable wxItemAttr m_doneAttr;
};

class CTasksView : public CModelGridView<TaskGridModel, CTasksReportCtrl>
{
public:
    CTasksView(wxWindow* parent, wxWindowID id, ConversionState& state, FileTypeIcons& icons,
               wxImageList* fileTypeImages, int displayScale = 100);

    // Rebuilds the rows from the state's tasks and shows the count.
    void FillTasks();
    // Empties the grid, then frees the task records.
    void ClearTasks();
    void ShowItemCount();
    // Sets a filter box's text as typing does (0 Subject, 1 Due Date).
    void SetFilterText(int box, const wxString& text);
    void OnHeaderClick(int column);
    // The task preview of a row's task, modal.
    void OpenPreview(long row);

    wxTextCtrl& FilterBox(int box) { return *m_pFilter[box]; }

    std::function<void(int)> m_onItemCount;
    std::function<void(const std::string&, const std::string&)> m_onNotice;

private:
    void Reshow();
    void FitFilterBoxes();

    ConversionState& m_state;
    FileTypeIcons& m_icons;
    wxImageList* m_pFileTypeImages;
    wxPanel* m_pFilterBar = nullptr;
    wxTextCtrl* m_pFilter[2] = {};
};

} // namespace velquin
