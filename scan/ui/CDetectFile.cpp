// The file check's wait dialog.
#include "scan/ui/CDetectFile.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{

CDetectFile::CDetectFile(wxWindow* parent, ConversionState& state)
    : CJobDialog(
          parent, [this] { m_thread.Run(); }, wxBORDER_RAISED | wxSYSTEM_MENU),
      m_thread(state.m_selection)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Please wait while software analyses selected file..."), 0,
               wxALL, 12);
    // The check reads a few bytes per file; the bar only says the program is busy.
    auto* bar = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, ConvertDialogToPixels(wxSize(290, 10)));
    sizer->Add(bar, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

} // namespace velquin
