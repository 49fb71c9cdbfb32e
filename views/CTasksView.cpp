// The tasks view.
#include "views/CTasksView.h"

#include "views/CTasksJournalPreviewDlg.h"
#include "views/GridImages.h"

#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace velquin
{

CTasksReportCtrl::CTasksReportCtrl(wxWindow* parent, wxWindowID id, TaskGridModel& model)
    : CModelReportCtrl(parent, id, model)
{
    m_doneAttr.SetTextColour(wxColour(128, 128, 128));
    m_doneAttr.SetFont(GetFont().Strikethrough());
    // The rows are drawn by an inner window where the list is the toolkit's own; the release is heard
    // there as well as here.
    Bind(wxEVT_LEFT_UP, &CTasksReportCtrl::OnLeftUp, this);
    for (wxWindow* child : GetChildren())
        child->Bind(wxEVT_LEFT_UP, &CTasksReportCtrl::OnLeftUp, this);
}

wxString CTasksReportCtrl::OnGetItemText(long item, long column) const
{
    return item < 0 ? wxString() : wxString::FromUTF8(m_model.CellText(static_cast<size_t>(item), column));
}

int CTasksReportCtrl::OnGetItemColumnImage(long item, long column) const
{
    const TasksItem* task = item < 0 ? nullptr : m_model.ShownTask(static_cast<size_t>(item));
    if (!task)
        return -1;
    if (column == TaskGridModel::kColType)
        return task->nCompleted != 0 ? kRowImageTaskDone : kRowImageTask;
    if (column == TaskGridModel::kColAttachment && TaskGridModel::HasAttachment(*task))
        return kRowImagePaperClip;
    return -1;
}

wxItemAttr* CTasksReportCtrl::OnGetItemAttr(long item) const
{
    const TasksItem* task = item < 0 ? nullptr : m_model.ShownTask(static_cast<size_t>(item));
    return task && task->nCompleted != 0 ? &m_doneAttr : nullptr;
}

void CTasksReportCtrl::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    const wxPoint point = source && source != this
                              ? ScreenToClient(source->ClientToScreen(event.GetPosition()))
                              : event.GetPosition();
    int flags = 0;
    const long row = HitTest(point, flags);
    const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || row != selected || !(flags & wxLIST_HITTEST_ONITEM))
        return;
    // After the toolkit's own handling of the release: the dialog must not run inside it.
    if (m_onRowClicked)
        CallAfter([this, row] { m_onRowClicked(row); });
}

CTasksView::CTasksView(wxWindow* parent, wxWindowID id, ConversionState& state, FileTypeIcons& icons,
                       wxImageList* fileTypeImages, int displayScale)
    : CModelGridView(parent, id), m_state(state), m_icons(icons), m_pFileTypeImages(fileTypeImages)
{
    m_pFilterBar = new wxPanel(this, wxID_ANY);
    MakeGrid(displayScale);
    struct ColumnInfo
    {
        const char* header;
        int width;
        wxListColumnFormat format;
    };
    const ColumnInfo columns[] = {{"", 40, wxLIST_FORMAT_CENTRE},
                                  {"", 40, wxLIST_FORMAT_CENTRE},
                                  {"Subject", 300, wxLIST_FORMAT_LEFT},
                                  {"Due Date", 180, wxLIST_FORMAT_LEFT}};
    for (const ColumnInfo& c : columns)
        m_pGrid->AppendColumn(c.header, c.format, FromDIP(c.width));
    SetColumnImage(*m_pGrid, TaskGridModel::kColType, kHeaderImagePage);
    SetColumnImage(*m_pGrid, TaskGridModel::kColAttachment, kHeaderImagePaperClip);

    for (int box = 0; box < 2; ++box)
    {
        m_pFilter[box] = new wxTextCtrl(m_pFilterBar, wxID_ANY);
        m_pFilter[box]->SetHint("<Search>");
        // The filter boxes have no context menu.
        m_pFilter[box]->Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
        m_pFilter[box]->Bind(wxEVT_TEXT, [this, box](wxCommandEvent&)
                             { SetFilterText(box, m_pFilter[box]->GetValue()); });
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pFilterBar, 0, wxEXPAND);
    sizer->Add(m_pGrid, 1, wxEXPAND);
    SetSizer(sizer);
    m_pFilterBar->SetMinSize(wxSize(-1, m_pFilter[0]->GetBestSize().y));

    m_pGrid->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnHeaderClick(e.GetColumn()); });
    m_pGrid->Bind(wxEVT_LIST_COL_END_DRAG,
                  [this](wxListEvent& e)
                  {
                      e.Skip();
                      CallAfter([this] { FitFilterBoxes(); });
                  });
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& e)
         {
             e.Skip();
             CallAfter([this] { FitFilterBoxes(); });
         });
    m_pGrid->m_onRowClicked = [this](long row) { OpenPreview(row); };
}

void CTasksView::FitFilterBoxes()
{
    // Each box stands under its column: Subject and Due Date.
    int x = 0;
    for (int column = 0; column < TaskGridModel::kColumnCount; ++column)
    {
        const int width = m_pGrid->GetColumnWidth(column);
        if (column >= TaskGridModel::kColSubject)
            m_pFilter[column - TaskGridModel::kColSubject]->SetSize(x, 0, width,
                                                                    m_pFilterBar->GetClientSize().y);
        x += width;
    }
}

void CTasksView::Reshow()
{
    m_pGrid->SetItemCount(static_cast<long>(m_model.ShownRowCount()));
    m_pGrid->Refresh();
    ShowItemCount();
}

void CTasksView::FillTasks()
{
    wxBusyCursor wait;
    m_model.Fill(m_state.m_views.m_arrTasks);
    Reshow();
    m_pGrid->Update();
}

void CTasksView::ClearTasks()
{
    // The grid lets go of the rows before the records they point at go.
    m_model.Clear();
    m_pGrid->SetItemCount(0);
    m_pGrid->Refresh();
    m_state.m_views.m_arrTasks.clear();
    m_state.m_views.m_arrTasks.shrink_to_fit();
}

void CTasksView::ShowItemCount()
{
    if (m_onItemCount)
        m_onItemCount(static_cast<int>(m_model.ShownRowCount()));
}

void CTasksView::SetFilterText(int box, const wxString& text)
{
    if (box < 0 || box > 1)
        return;
    if (m_pFilter[box]->GetValue() != text)
        m_pFilter[box]->ChangeValue(text);
    m_model.SetFilter(TaskGridModel::kColSubject + box, text.utf8_string());
    Reshow();
}

void CTasksView::OnHeaderClick(int column)
{
    m_model.SortByHeader(column);
    Reshow();
}

void CTasksView::OpenPreview(long row)
{
    const TasksItem* task = row < 0 ? nullptr : m_model.ShownTask(static_cast<size_t>(row));
    if (!task)
        return;
    CTasksJournalPreviewDlg dialog(wxGetTopLevelParent(this), task, m_icons, m_pFileTypeImages);
    dialog.m_onNotice = m_onNotice;
    dialog.ShowModal();
}

} // namespace velquin
