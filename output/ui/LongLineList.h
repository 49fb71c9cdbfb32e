// Report lists whose lines may be longer than any window (the log report's paths, the reasons of the
// save's list): every line can be read whole, by scrolling sideways or in a box under the list.
#pragma once

#include <functional>
#include <wx/string.h>

class wxListCtrl;
class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace velquin
{

// A row's whole text in the column the helpers below look after.
using ListRowText = std::function<wxString(long row)>;

// Widens the column to the widest text of the first maxRows rows (never below its width now), so that
// the list scrolls sideways to the end of its longest line instead of cutting it.
void FitColumnToRows(wxListCtrl& list, int column, const ListRowText& text, long maxRows = 5000);

// Adds under the list (to sizer) a read-only box that shows the selected row's whole text, wrapped, so
// that a line of any length can be read and copied; returns the box (named "WholeLine").
wxTextCtrl* AddWholeLineBox(wxWindow* parent, wxSizer* sizer, wxListCtrl& list, ListRowText text);

} // namespace velquin
