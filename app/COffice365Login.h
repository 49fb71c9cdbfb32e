// The "Microsoft 365 Login Details" dialog: the user picks one of the profiles our store knows; the save
// then logs on with it and checks that it reaches Microsoft 365. Its rules are COffice365Choice's.
#pragma once

#include "output/Office365Choice.h"
#include "state/IFrameServices.h"

#include <wx/dialog.h>

class wxChoice;

namespace velquin
{

class COffice365Login : public wxDialog
{
public:
    COffice365Login(wxWindow* parent, ConversionState& state, IFrameServices& frame);

    // Runs the dialog; Cancel at once (after its box) when no profile is configured.
    int ShowModal() override;

private:
    void OnSave();

    COffice365Choice m_choice;
    ConversionState& m_state;
    IFrameServices& m_frame;
    wxChoice* m_pProfiles = nullptr;
    COffice365Choice::Fill m_fill = COffice365Choice::Fill::NoSession;
};

} // namespace velquin
