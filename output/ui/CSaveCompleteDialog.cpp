// The saving-completed dialog.
#include "output/ui/CSaveCompleteDialog.h"

#include "output/ui/CSaveListDialog.h"
#include "output/ui/DialogHelpers.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace velquin
{
namespace
{

constexpr int kTitle = 60100, kLinkText = 60106, kOpenFailed = 60107, kViewList = 60113;

} // namespace

CSaveCompleteDialog::CSaveCompleteDialog(wxWindow* parent, const ConversionState& state,
                                         IFrameServices& frame)
    : wxDialog(parent, wxID_ANY, ResText(kTitle)), m_state(state), m_frame(frame),
      m_text(DescribeSaveCompletion(state))
{
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(m_text.bWarning ? wxART_WARNING : wxART_INFORMATION,
                                                         wxART_MESSAGE_BOX)),
             0, wxALL, 10);
    auto* message = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(m_text.strMessage));
    message->SetName("Message");
    message->Wrap(FromDIP(420));
    top->Add(message, 1, wxALL | wxEXPAND, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // Nothing to open for a Microsoft 365 mailbox.
    m_pLink = MakeLink(this, m_text.bShowLink ? ResText(kLinkText) : wxString(),
                       [this]
                       {
                           OnOpenContainingFolder();
                           m_pLink->SetForegroundColour(wxColour(128, 0, 128));
                           m_pLink->Refresh();
                       });
    bottom->Add(m_pLink, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    bottom->AddStretchSpacer();
    // The list of what was repaired or not saved; the log report holds the same lines.
    if (m_text.bShowList)
    {
        m_pViewList = new wxButton(this, wxID_ANY, ResText(kViewList));
        m_pViewList->SetName("ViewList");
        m_pViewList->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewList(); });
        bottom->Add(m_pViewList, 0, wxTOP | wxBOTTOM, 10);
    }
    m_pOk = new wxButton(this, wxID_OK, "OK");
    m_pOk->SetDefault();
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    bottom->Add(m_pOk, 0, wxALL, 10);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND);
    sizer->Add(bottom, 0, wxEXPAND);
    SetSizerAndFit(sizer);
    SetMinSize(FromDIP(wxSize(380, 150)));
    CentreOnParent();
    // Enter closes the dialog: the toolkit gives Enter to the button that has the focus, which would
    // otherwise be View List, the first one in the tab order.
    Bind(wxEVT_INIT_DIALOG,
         [this](wxInitDialogEvent& event)
         {
             event.Skip();
             m_pOk->SetFocus();
         });
}

void CSaveCompleteDialog::OnViewList()
{
    {
        CSaveListDialog list(this, m_state.m_outcome.m_saveOutcome);
        list.ShowModal();
    }
    // Back from the list, Enter closes this dialog instead of opening the list again.
    m_pOk->SetFocus();
}

bool CSaveCompleteDialog::OnOpenContainingFolder()
{
    const std::filesystem::path folder = ContainingFolderOf(m_state);
    if (folder.empty())
        return false;
    if (Desktop().openFolder(folder.string()))
        return true;
    ShowStringBox(m_frame, kTitle, kOpenFailed, MessageIcon::Warning, folder.string());
    return false;
}

} // namespace velquin
