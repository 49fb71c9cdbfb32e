// The Microsoft 365 login dialog.
#include "app/COffice365Login.h"

#include "app/CMultipleSaveDlg.h"
#include "output/ui/DialogHelpers.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace velquin
{

COffice365Login::COffice365Login(wxWindow* parent, ConversionState& state, IFrameServices& frame)
    : wxDialog(parent, wxID_ANY, "Microsoft 365 Login Details"), m_choice(state), m_state(state),
      m_frame(frame)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        "Login using the M365 profile configured in Outlook, to export selected mailbox to Microsoft 365.");
    intro->Wrap(FromDIP(400));
    sizer->Add(intro, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Profile Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pProfiles = new wxChoice(this, wxID_ANY);
    m_pProfiles->SetName("ProfileName");
    row->Add(m_pProfiles, 1);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The filter link shares CMultipleSaveDlg's static handler, so both dialogs open the same
    // filter sheet on the same state.
    bottom->Add(MakeLink(this, "Apply Advanced Filter",
                         [this] { CMultipleSaveDlg::OnApplyAdvancedFilter(this, m_state, m_frame); }),
                0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    auto* save = new wxButton(this, wxID_ANY, "Save");
    save->SetBackgroundColour(wxColour(43, 87, 154));
    save->SetForegroundColour(*wxWHITE);
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
    bottom->Add(save, 0);
    sizer->Add(bottom, 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    // Esc ends the dialog with wxID_CANCEL.
    SetEscapeId(wxID_CANCEL);

    // The profile list is filled after layout, and its outcome is kept for ShowModal to act on.
    // Each stored profile name becomes one entry, and the choice's stored index is selected.
    m_fill = m_choice.FillProfileList();
    for (const std::string& name : m_choice.m_arrProfiles)
        m_pProfiles->Append(wxString::FromUTF8(name));
    m_pProfiles->SetSelection(m_choice.m_nSelected);
    CentreOnParent();
}

int COffice365Login::ShowModal()
{
    // With NoSession, the error box is shown and the dialog still opens. With NoProfiles, the box
    // is shown and wxID_CANCEL is returned without the dialog ever showing.
    switch (m_fill)
    {
    case COffice365Choice::Fill::NoSession:
        ShowStringBox(m_frame, COffice365Choice::kListCaption, COffice365Choice::kNoSessionText,
                      MessageIcon::Error);
        break;
    case COffice365Choice::Fill::NoProfiles:
        ShowStringBox(m_frame, COffice365Choice::kConfigureCaption, COffice365Choice::kNoProfileText,
                      MessageIcon::Error);
        return wxID_CANCEL;
    case COffice365Choice::Fill::Listed:
        break;
    }
    return wxDialog::ShowModal();
}

void COffice365Login::OnSave()
{
    // The list's current index goes to the choice before Save. This is wxNOT_FOUND when nothing is
    // selected.
    m_choice.m_nSelected = m_pProfiles->GetSelection();
    // A failed save shows its box and leaves the dialog open, so another profile can be tried.
    if (!m_choice.Save())
    {
        ShowStringBox(m_frame, COffice365Choice::kLoginFailedCaption, COffice365Choice::kLoginFailedText,
                      MessageIcon::Error);
        return;
    }
    EndModal(wxID_OK);
}

} // namespace velquin
