// The scan list view.
#include "views/CScanListFormView.h"

#include "res/StringTable.h"
#include "views/GridImages.h"

namespace velquin
{

CScanListFormView::CScanListFormView(wxWindow* parent, wxWindowID id, int displayScale)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT)
{
    AssignImageList(MakeRowImages(GridImageSize(displayScale)), wxIMAGE_LIST_SMALL);
    // Widths in pixels, as the scan list has always had them (not scaled).
    static constexpr int kWidths[] = {40, 40, 40, 150, 150, 200, 120};
    for (int c = 0; c < 7; ++c)
    {
        const bool centred = c <= 2;
        AppendColumn(centred ? wxString() : wxString::FromUTF8(std::string(GetResourceString(137 + c))),
                     centred ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT, kWidths[c]);
        if (centred)
            SetColumnImage(*this, c, HeaderImageOfColumn(c));
    }
}

} // namespace velquin
