// The "Enter Password" dialog of a protected PST. The password stays in this dialog until the caller
// takes it; the dialog's field is emptied when it closes.
#pragma once

#include "state/IFrameServices.h"

#include <optional>
#include <string>
#include <wx/dialog.h>

class wxTextCtrl;

namespace velquin
{

class EnterPstPwdDlg : public wxDialog
{
public:
    EnterPstPwdDlg(wxWindow* parent, IFrameServices& frame);
    ~EnterPstPwdDlg() override;

    // Runs the dialog; the password entered, or nullopt when it was closed.
    std::optional<std::string> Ask();

private:
    void OnOK();

    IFrameServices& m_frame;
    wxTextCtrl* m_pPassword = nullptr;
    std::string m_strPassword;
};

} // namespace velquin
