// The "Select Outlook Profile and PST" dialog: a PST store of a profile, or a PST file browsed for, tried
// before the save starts. Its rules are CProfilePstChoice's.
#pragma once

#include "output/ProfilePstChoice.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxRadioButton;
class wxListCtrl;
class wxTextCtrl;
class wxButton;

namespace velquin
{

class SelectOutlookProfile : public wxDialog
{
public:
    // rows: the profiles' stores (ListProfileStores); prober: how a chosen PST is tried.
    SelectOutlookProfile(wxWindow* parent, ConversionState& state, IFrameServices& frame,
                         std::vector<ProfileStoreRow> rows, PstProber prober = ProbeChosenPst);

private:
    void OnSaveToProfile(bool announceEmpty);
    void OnAppendToPst();
    void OnBrowse();
    void OnSave();
    void UpdateControls();

    CProfilePstChoice m_choice;
    ConversionState& m_state;
    IFrameServices& m_frame;
    wxRadioButton* m_pToProfile = nullptr;
    wxRadioButton* m_pToPst = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxTextCtrl* m_pPath = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxButton* m_pSave = nullptr;
};

} // namespace velquin
