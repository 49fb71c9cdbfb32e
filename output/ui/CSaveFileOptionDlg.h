// The "Save As" dialog: the first step of a save, where the user picks a new PST, an existing profile or
// PST, Microsoft 365, or one of the file formats. Its rules are CSaveKindChoice's.
#pragma once

#include "output/SaveKindChoice.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxRadioButton;
class wxChoice;
class wxStaticText;
class wxStaticBitmap;

namespace velquin
{

class CSaveFileOptionDlg : public wxDialog
{
public:
    CSaveFileOptionDlg(wxWindow* parent, ConversionState& state, IFrameServices& frame);

    // Control names the tests find the controls by.
    static constexpr const char* kFormatListName = "FormatList";

private:
    void OnOption(CSaveKindChoice::Option option);
    void OnNext();

    CSaveKindChoice m_choice;
    IFrameServices& m_frame;
    wxRadioButton* m_pOptions[4] = {};
    wxChoice* m_pFormats = nullptr;
    wxStaticText* m_pTitle = nullptr;
    wxStaticText* m_pDescription = nullptr;
    wxStaticText* m_pNote = nullptr;
    wxStaticBitmap* m_pNoteBullet = nullptr;
};

} // namespace velquin
