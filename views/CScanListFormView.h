// The view shown while a selection is checked and scanned: an empty grid with the mail grid's columns,
// so the window looks like an empty mail list until the first folder loads.
#pragma once

#include <wx/listctrl.h>

namespace velquin
{

class CScanListFormView : public wxListCtrl
{
public:
    // Its pictures are sized for the display scale in percent.
    CScanListFormView(wxWindow* parent, wxWindowID id, int displayScale = 100);

    // Empties the grid; nothing ever adds rows, but a scan clears it as if it could.
    void RemoveAll() { DeleteAllItems(); }
};

} // namespace velquin
