// The mail grid.
#include "views/CMailView.h"

#include "res/StringTable.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace velquin
{
namespace
{

// Command id of the Show in Groups item. The Arrange By items use 32873 to 32880, bound as one
// range in the constructor.
constexpr int kShowInGroupsCmd = 32881;
// Rows reach the list at most this often while a folder loads.
constexpr int kBatchMs = 100;

} // namespace

// Header entries all share one attribute object. It is mutable because the const OnGetItemAttr
// hands out a pointer to it.
CMailReportCtrl::CMailReportCtrl(wxWindow* parent, wxWindowID id, MailGridModel& model)
    : CModelReportCtrl(parent, id, model)
{
    m_headerAttr.SetBackgroundColour(wxColour(230, 236, 245));
    m_headerAttr.SetFont(GetFont().Bold());
}

// Virtual-list callback. item is a position in the model's entries, which mix group headers and
// mail rows. A header entry (row < 0) shows text only in the From column, indented two spaces per
// level; level 2 gives four leading spaces. Mail rows are formatted by CellText.
wxString CMailReportCtrl::OnGetItemText(long item, long column) const
{
    // Positions outside the entries return empty text rather than reaching EntryAt.
    if (item < 0 || static_cast<size_t>(item) >= m_model.EntryCount())
        return wxString();
    const auto& entry = m_model.EntryAt(item);
    if (entry.row < 0)
        return column == MailGridModel::kColFrom
                   ? wxString(wxString(' ', 2 * entry.level) +
                              wxString::FromUTF8(m_model.HeaderText(entry.header)))
                   : wxString();
    return wxString::FromUTF8(MailGridModel::CellText(*m_model.RowAt(entry.row), static_cast<int>(column)));
}

// A position for which ItemAt returns no mail gets no picture (-1). Each mail row shows the open
// envelope in the Type column, and the paper clip only when its attachment count is non-zero.
int CMailReportCtrl::OnGetItemColumnImage(long item, long column) const
{
    const MailItemDetail* mail = m_model.ItemAt(item);
    if (!mail)
        return -1;
    if (column == MailGridModel::kColType)
        return kRowImageOpenEnvelope;
    if (column == MailGridModel::kColAttachment && mail->nAttachmentCount != 0)
        return kRowImagePaperClip;
    return -1;
}

wxItemAttr* CMailReportCtrl::OnGetItemAttr(long item) const
{
    // Only header entries get the tinted bold attribute. Returning null leaves mail rows with the
    // list's default look.
    if (item >= 0 && static_cast<size_t>(item) < m_model.EntryCount() && m_model.EntryAt(item).row < 0)
        return &m_headerAttr;
    return nullptr;
}

CMailView::CMailView(wxWindow* parent, wxWindowID id, bool showInGroups, int displayScale)
    : CModelGridView(parent, id), m_batchTimer(this)
{
    MakeGrid(displayScale);
    // Starting widths come from the model's base width. FitColumns later replaces them with widths
    // for the grid's real client width.
    const std::vector<int> widths = MailGridModel::ColumnWidths(MailGridModel::kBaseGridWidth);
    for (int c = 0; c < MailGridModel::kColumnCount; ++c)
    {
        // Columns up to kColAttachment are centred and carry a header image instead of a caption.
        // The others take their caption from string id 137 + c.
        const bool centred = c <= MailGridModel::kColAttachment;
        // The first three columns show a picture in their header and cells; their names stay for the menu.
        m_pGrid->AppendColumn(centred ? wxString()
                                      : wxString::FromUTF8(std::string(GetResourceString(137 + c))),
                              centred ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT, FromDIP(widths[c]));
        if (centred)
            SetColumnImage(*m_pGrid, c, HeaderImageOfColumn(c));
    }

    // The filter bar: one search box over each of From, To, Subject and Date.
    auto* filters = new wxBoxSizer(wxHORIZONTAL);
    // The spacer covers the starting widths of columns 0 to 2, so the first box starts after them.
    filters->AddSpacer(FromDIP(widths[0] + widths[1] + widths[2]));
    for (int i = 0; i < 4; ++i)
    {
        const int column = MailGridModel::kColFrom + i;
        m_pFilter[i] = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition,
                                      wxSize(FromDIP(widths[column]), -1));
        m_pFilter[i]->SetHint(wxString::FromUTF8(std::string(GetResourceString(144))));
        // Each edit sets that column's filter in the model and reshows at once. SetFilterText
        // reaches this same handler through the text event.
        m_pFilter[i]->Bind(wxEVT_TEXT,
                           [this, column, i](wxCommandEvent&)
                           {
                               m_model.SetFilter(column, m_pFilter[i]->GetValue().utf8_string());
                               Reshow();
                           });
        filters->Add(m_pFilter[i], 0);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(filters, 0, wxEXPAND);
    sizer->Add(m_pGrid, 1, wxEXPAND);
    SetSizer(sizer);

    // Grouping is set on the model before any rows or Reshow.
    if (showInGroups)
        m_model.ShowInGroups(true);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FlushRows(); });
    m_pGrid->Bind(wxEVT_LIST_COL_RIGHT_CLICK, &CMailView::OnColumnRightClick, this);
    m_pGrid->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnHeaderClick(e.GetColumn()); });
    m_pGrid->Bind(wxEVT_SIZE,
                  [this](wxSizeEvent& e)
                  {
                      e.Skip();
                      // After the grid has taken its new size (its client width is read).
                      CallAfter([this] { FitColumns(); });
                  });
    m_pGrid->Bind(wxEVT_LIST_ITEM_SELECTED, &CMailView::OnSelected, this);
    // One handler serves the whole id range 32873 to 32880. OnArrangeBy ignores ids that map to no
    // column.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { OnArrangeBy(e.GetId()); }, 32873, 32880);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnShowInGroups(); }, kShowInGroupsCmd);
}

// The one-shot timer starts only when none is running. A burst of rows therefore causes one Reshow
// per kBatchMs (100 ms) instead of one per row.
void CMailView::AddMailRow(std::unique_ptr<MailItemDetail> item)
{
    m_model.AddRow(std::move(item));
    if (!m_batchTimer.IsRunning())
        m_batchTimer.StartOnce(kBatchMs);
}

// Stopping the timer keeps a pending tick from reshowing again. SelectFirstRow and SelectItem call
// this first, so rows still waiting are in the list before they search it.
void CMailView::FlushRows()
{
    m_batchTimer.Stop();
    Reshow();
}

void CMailView::Reshow()
{
    // The selection stays with its mail, wherever a new order or filter puts it (or goes, when the
    // filter hides it): positions change, the mail does not.
    const MailItemDetail* selected = SelectedItem();
    // The old position is read before Refresh, to compare with where the same mail lands
    // afterwards.
    const long before = m_pGrid->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const bool changed = m_model.Refresh();
    // The item count is synced on every call, whether or not Refresh reported a change.
    if (static_cast<size_t>(m_pGrid->GetItemCount()) != m_model.EntryCount())
        m_pGrid->SetItemCount(static_cast<long>(m_model.EntryCount()));
    if (changed && selected)
    {
        const int now = m_model.PositionOfItem(selected);
        if (now != before)
        {
            // Moved quietly: the mail is the one the reading pane shows already.
            m_bQuietSelection = true;
            // The old position is cleared only if it still lies within the list, which may have
            // shrunk.
            if (before >= 0 && before < m_pGrid->GetItemCount())
                m_pGrid->SetItemState(before, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            // A negative position means the filter now hides the mail, so the selection is simply
            // dropped.
            if (now >= 0)
            {
                m_pGrid->SetItemState(now, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                m_pGrid->EnsureVisible(now);
            }
            m_bQuietSelection = false;
        }
    }
    m_pGrid->Refresh();
    // Reported on every Reshow, even when the count did not change.
    if (m_onCountChanged)
        m_onCountChanged(m_model.ShownRowCount());
}

MailItemDetail* CMailView::SelectedItem() const
{
    const long position = m_pGrid->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return position < 0 ? nullptr : m_model.ItemAt(static_cast<size_t>(position));
}

void CMailView::SetFilterText(int box, const wxString& text)
{
    // Box numbers outside 0 to 3 are ignored.
    if (box >= 0 && box < 4)
        m_pFilter[box]->SetValue(text); // sends the text event, as typing does
}

void CMailView::OnHeaderClick(int column)
{
    // Columns outside the model's range are ignored before sorting.
    if (column < 0 || column >= MailGridModel::kColumnCount)
        return;
    m_model.SortByHeader(column);
    ShowSortArrow();
    Reshow();
}

void CMailView::ShowSortArrow()
{
    if (m_model.SortColumn() < 0)
        m_pGrid->RemoveSortIndicator();
    else
        m_pGrid->ShowSortIndicator(m_model.SortColumn(), m_model.SortAscending());
}

// Called after a resize through CallAfter. A zero client width, as before the first layout,
// returns early. Widths are computed in DIP and converted back to pixels.
void CMailView::FitColumns()
{
    const int width = m_pGrid->GetClientSize().x;
    if (width <= 0)
        return;
    const std::vector<int> widths = MailGridModel::ColumnWidths(ToDIP(width));
    // Columns and box sizes are set only when they differ, and Layout runs only if a box changed,
    // so an unchanged width costs no relayout.
    for (int c = 0; c < MailGridModel::kColumnCount; ++c)
        if (m_pGrid->GetColumnWidth(c) != FromDIP(widths[c]))
            m_pGrid->SetColumnWidth(c, FromDIP(widths[c]));
    bool moved = false;
    for (int i = 0; i < 4; ++i)
    {
        // The box keeps the height it was made with; only its width follows its column.
        const wxSize size(FromDIP(widths[MailGridModel::kColFrom + i]), m_pFilter[i]->GetSize().y);
        if (m_pFilter[i]->GetMinSize().x != size.x)
        {
            m_pFilter[i]->SetMinSize(size);
            moved = true;
        }
    }
    if (moved)
        Layout();
}

void CMailView::RemoveAll()
{
    // Stops any pending batch so a late tick does not reshow the cleared model.
    m_batchTimer.Stop();
    m_model.Clear();
    m_pGrid->SetItemCount(0);
    m_pGrid->Refresh();
}

bool CMailView::SelectFirstRow()
{
    FlushRows();
    // A negative position means no mail row is shown, for example when everything is filtered out.
    const int position = m_model.FirstRowPosition();
    if (position < 0)
        return false;
    m_pGrid->SetItemState(position, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pGrid->EnsureVisible(position);
    return true;
}

bool CMailView::SelectItem(const MailItemDetail* item)
{
    FlushRows();
    const int position = m_model.PositionOfItem(item);
    if (position < 0)
        return false;
    m_pGrid->SetItemState(position, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pGrid->EnsureVisible(position);
    return true;
}

void CMailView::OnArrangeBy(int command)
{
    const int column = MailGridModel::ColumnOfArrangeCommand(command);
    if (column < 0)
        return;
    m_model.ArrangeBy(column);
    // Stored so the popup menu checks this command the next time it opens.
    m_nArrangeCmd = command;
    ShowSortArrow();
    Reshow();
}

void CMailView::OnShowInGroups()
{
    // The callback receives the new state before the model switches to it.
    const bool on = !m_model.GroupsShown();
    if (m_onShowInGroupsChanged)
        m_onShowInGroupsChanged(on);
    m_model.ShowInGroups(on);
    Reshow();
}

void CMailView::OnColumnRightClick(wxListEvent& event)
{
    // The menu is offered only over a grid that has rows.
    if (m_model.RowCount() == 0)
        return;
    static constexpr struct
    {
        int command;
        const char* text;
    } kItems[] = {{32873, "Date"}, {32874, "From"},       {32875, "To"},        {32877, "Subject"},
                  {32878, "Type"}, {32879, "Attachment"}, {32880, "Importance"}};
    auto* arrange = new wxMenu;
    for (const auto& item : kItems)
        arrange->AppendCheckItem(item.command, item.text)->Check(item.command == m_nArrangeCmd);
    arrange->AppendSeparator();
    arrange->AppendCheckItem(kShowInGroupsCmd, "Show in Groups")->Check(m_model.GroupsShown());
    wxMenu menu;
    menu.AppendSubMenu(arrange, "Arrange By");
    // The chosen command returns as a menu event on this window and is handled by the bindings in
    // the constructor.
    PopupMenu(&menu);
}

void CMailView::OnSelected(wxListEvent& event)
{
    // Selections moved by Reshow to follow their mail are skipped, so only other selections reach
    // m_onRowSelected.
    if (m_bQuietSelection)
        return;
    MailItemDetail* item = m_model.ItemAt(event.GetIndex());
    if (item && m_onRowSelected)
        m_onRowSelected(item);
}

} // namespace velquin
