// The PST password dialog.
#include "output/ui/EnterPstPwdDlg.h"

#include "output/ProfilePstChoice.h"
#include "output/ui/DialogHelpers.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{
namespace
{

// String-table ids handed to ShowStringBox for the caption and text of the box shown when
// CProfilePstChoice::AcceptPassword refuses the entry.
constexpr int kSaveCaption = 291, kPasswordRequired = 292;

} // namespace

// OK and Enter in the field both go through OnOK, so wxID_OK is only reached once the password is
// accepted. Escape ends the dialog with wxID_CANCEL.
EnterPstPwdDlg::EnterPstPwdDlg(wxWindow* parent, IFrameServices& frame)
    : wxDialog(parent, wxID_ANY, "Enter Password"), m_frame(frame)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Enter the password of selected Profile/PST to save converted mailbox."),
               0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pPassword = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(220, -1)),
                                 wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_pPassword->SetName("Password");
    row->Add(m_pPassword, 1);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    auto* ok = new wxButton(this, wxID_ANY, "OK");
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    // wxTE_PROCESS_ENTER gives the field this event, so Enter runs the same check as the button.
    m_pPassword->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOK(); });
    sizer->Add(ok, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    // Escape or closing the window ends the modal loop with wxID_CANCEL, which Ask turns into
    // nullopt.
    SetEscapeId(wxID_CANCEL);
    m_pPassword->SetFocus();
    CentreOnParent();
}

EnterPstPwdDlg::~EnterPstPwdDlg()
{
    // Wipes a password still held when the dialog goes away without Ask having taken it.
    WipeSecret(m_strPassword);
}

std::optional<std::string> EnterPstPwdDlg::Ask()
{
    const int result = ShowModal();
    // The field is emptied whatever the result, so the typed password does not stay in the window
    // after it closes.
    m_pPassword->ChangeValue(wxString());
    if (result != wxID_OK)
    {
        WipeSecret(m_strPassword);
        return std::nullopt;
    }
    // The returned value gets its own copy before the member is wiped, so the dialog keeps none of
    // the password.
    std::optional<std::string> password(m_strPassword);
    WipeSecret(m_strPassword);
    return password;
}

void EnterPstPwdDlg::OnOK()
{
    // An earlier, refused entry is wiped before the field's new value replaces it.
    WipeSecret(m_strPassword);
    m_strPassword = m_pPassword->GetValue().utf8_string();
    // A refused password leaves the dialog open behind an information box, so the user can type
    // again.
    if (!CProfilePstChoice::AcceptPassword(m_strPassword))
    {
        ShowStringBox(m_frame, kSaveCaption, kPasswordRequired, MessageIcon::Information);
        return;
    }
    EndModal(wxID_OK);
}

} // namespace velquin
