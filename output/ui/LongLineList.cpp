// Long lines of report lists.
#include "output/ui/LongLineList.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace velquin
{

void FitColumnToRows(wxListCtrl& list, int column, const ListRowText& text, long maxRows)
{
    // Measuring with the list's own font makes the widths match what the list draws.
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    // The list pads each cell on both sides; a little more keeps the last character clear of the edge.
    const int padding = list.FromDIP(24);
    // Starting from the column's present width means the column is only ever widened, never
    // narrowed.
    int widest = list.GetColumnWidth(column);
    // Only the first maxRows rows are measured, which bounds the cost. For example, with 20000
    // rows and the default of 5000, only rows 0 to 4999 count.
    const long rows = std::min(long(list.GetItemCount()), maxRows);
    for (long row = 0; row < rows; ++row)
        widest = std::max(widest, dc.GetTextExtent(text(row)).x + padding);
    list.SetColumnWidth(column, widest);
}

wxTextCtrl* AddWholeLineBox(wxWindow* parent, wxSizer* sizer, wxListCtrl& list, ListRowText text)
{
    // A fixed height of 80 DIP; the sizer's wxEXPAND gives it the list's width, and the text wraps
    // inside it.
    auto* box =
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, parent->FromDIP(80)),
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
    box->SetName("WholeLine");
    // The parent's background marks the box as read-only text rather than an input field.
    box->SetBackgroundColour(parent->GetBackgroundColour());
    sizer->Add(box, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    // The row-text function is moved into the handler, which owns it for as long as the binding
    // lasts.
    list.Bind(wxEVT_LIST_ITEM_SELECTED,
              [box, text = std::move(text)](wxListEvent& event)
              {
                  box->ChangeValue(text(event.GetIndex()));
                  // Skip lets the list's other handlers of the same event, such as a dialog's own
                  // selection handler, still run.
                  event.Skip();
              });
    list.Bind(wxEVT_LIST_ITEM_DESELECTED,
              [box](wxListEvent& event)
              {
                  box->Clear();
                  event.Skip();
              });
    return box;
}

} // namespace velquin
