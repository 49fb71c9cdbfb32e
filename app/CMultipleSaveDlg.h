// The "Choose Destination" dialog of new output (a new PST or mail files): Browse for the destination,
// optionally the advanced filter, then Save makes the dated output folder. Its rules are
// CSaveDestination's.
#pragma once

#include "output/SaveDestination.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxTextCtrl;
class wxButton;

namespace velquin
{

class CMultipleSaveDlg : public wxDialog
{
public:
    // choiceResult: the Save command's choice result, 1 after Save and -1 when the window is closed.
    CMultipleSaveDlg(wxWindow* parent, ConversionState& state, IFrameServices& frame, int& choiceResult);

    // The advanced filter, also reached from the Microsoft 365 login dialog.
    static void OnApplyAdvancedFilter(wxWindow* parent, ConversionState& state, IFrameServices& frame);

private:
    void OnBrowse();
    void OnSave();

    CSaveDestination m_destination;
    ConversionState& m_state;
    IFrameServices& m_frame;
    int& m_nChoiceResult;
    wxTextCtrl* m_pPath = nullptr;
    wxButton* m_pSave = nullptr;
};

} // namespace velquin
