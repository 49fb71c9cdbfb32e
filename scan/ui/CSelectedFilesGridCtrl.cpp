// The file grid with its check column.
#include "scan/ui/CSelectedFilesGridCtrl.h"

#include <algorithm>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

namespace velquin
{
namespace
{

// The header pictures of the check column: an empty box (0) and a ticked one (1), drawn by the
// desktop's own renderer so they match the rows' boxes.
wxBitmap CheckBoxImage(wxWindow* window, bool ticked)
{
    const wxSize size(16, 16);
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(window->GetBackgroundColour()));
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(size), ticked ? wxCONTROL_CHECKED : 0);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

CSelectedFilesGridCtrl::CSelectedFilesGridCtrl(wxWindow* parent, wxWindowID id,
                                               const std::vector<wxString>& captions)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN)
{
    EnableCheckBoxes(true);
    m_pHeaderImages = new wxImageList(16, 16, true, 2);
    m_pHeaderImages->Add(CheckBoxImage(this, false));
    m_pHeaderImages->Add(CheckBoxImage(this, true));
    SetImageList(m_pHeaderImages, wxIMAGE_LIST_SMALL);

    wxListItem check;
    check.SetText(wxString());
    check.SetImage(0);
    check.SetWidth(FromDIP(25) + 16);
    InsertColumn(0, check);
    for (size_t i = 0; i < captions.size(); ++i)
        InsertColumn(static_cast<long>(i + 1), captions[i], wxLIST_FORMAT_LEFT, FromDIP(i == 0 ? 380 : 110));

    Bind(wxEVT_LIST_COL_CLICK, &CSelectedFilesGridCtrl::OnColumnClick, this);
    // The path column takes the grid's width; its texts are shortened again whenever it changes.
    Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent&) { CallAfter([this] { Relay(); }); });
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             CallAfter([this] { FitPathColumn(); });
         });
    Bind(wxEVT_LIST_ITEM_CHECKED, &CSelectedFilesGridCtrl::OnItemChecked, this);
    Bind(wxEVT_LIST_ITEM_UNCHECKED, &CSelectedFilesGridCtrl::OnItemChecked, this);
}

CSelectedFilesGridCtrl::~CSelectedFilesGridCtrl()
{
    SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    delete m_pHeaderImages;
}

void CSelectedFilesGridCtrl::AddFileRow(const std::string& path, const std::string& size, bool ticked)
{
    m_model.AddFileRow(path, size, ticked);
    Relay();
}

void CSelectedFilesGridCtrl::AddCheckedRow(const std::string& text)
{
    m_model.AddCheckedRow(text);
    Relay();
}

void CSelectedFilesGridCtrl::RemoveAllRows()
{
    m_model.RemoveAll();
    Relay();
}

void CSelectedFilesGridCtrl::Relay()
{
    // Ticks set here are the model's own, not the user's: the check events they raise are ignored.
    m_bRelaying = true;
    Freeze();
    DeleteAllItems();
    const auto& rows = m_model.Rows();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const long item = InsertItem(static_cast<long>(i), wxString(), -1);
        SetItem(item, 1, ShownText(rows[i].strPath, 1));
        if (GetColumnCount() > 2)
            SetItem(item, 2, wxString::FromUTF8(rows[i].strSize));
        CheckItem(item, rows[i].bTicked);
    }
    wxListItem header;
    header.SetMask(wxLIST_MASK_IMAGE);
    header.SetImage(m_model.HeaderCheck());
    SetColumn(0, header);
    Thaw();
    m_bRelaying = false;
}

wxString CSelectedFilesGridCtrl::ShownText(const std::string& text, int column)
{
    // Paths found by a search share their start (the searched folder) and differ at their end: a long
    // one loses its middle, never its file name, so no two rows look alike.
    const wxString whole = wxString::FromUTF8(text);
    const int room = GetColumnWidth(column) - FromDIP(12);
    if (room <= 0)
        return whole;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    return wxControl::Ellipsize(whole, dc, wxELLIPSIZE_MIDDLE, room);
}

void CSelectedFilesGridCtrl::FitPathColumn()
{
    if (GetColumnCount() < 2)
        return;
    int others = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        if (c != 1)
            others += GetColumnWidth(c);
    const int width = std::max(FromDIP(120), GetClientSize().x - others);
    if (width == GetColumnWidth(1))
        return;
    SetColumnWidth(1, width);
    Relay();
}

void CSelectedFilesGridCtrl::OnHeaderCheckClick()
{
    m_model.OnHeaderClick();
    Relay();
    if (m_onTicksChanged)
        m_onTicksChanged();
}

void CSelectedFilesGridCtrl::OnSortClick(int column)
{
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    m_nSortColumn = column;
    m_model.Sort(column, m_bSortAscending);
    Relay();
}

void CSelectedFilesGridCtrl::OnColumnClick(wxListEvent& event)
{
    if (event.GetColumn() == 0)
        OnHeaderCheckClick();
    else if (event.GetColumn() > 0)
        OnSortClick(event.GetColumn());
}

void CSelectedFilesGridCtrl::OnItemChecked(wxListEvent& event)
{
    if (m_bRelaying || event.GetIndex() < 0)
        return;
    m_model.SetTicked(static_cast<size_t>(event.GetIndex()), IsItemChecked(event.GetIndex()));
    // The header box shows whether any row is ticked.
    wxListItem header;
    header.SetMask(wxLIST_MASK_IMAGE);
    header.SetImage(m_model.HeaderCheck());
    SetColumn(0, header);
    if (m_onTicksChanged)
        m_onTicksChanged();
}

} // namespace velquin
