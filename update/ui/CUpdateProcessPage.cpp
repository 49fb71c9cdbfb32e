// The update wizard's check page.
#include "update/ui/CUpdateProcessPage.h"

#include "frame/ProductLinks.h"
#include "output/ui/DialogHelpers.h"
#include "platform/CRegistry.h"
#include "update/ui/CUpdatePropertySheet.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace velquin
{

CUpdateProcessPage::CUpdateProcessPage(CUpdatePropertySheet* sheet, int& autoUpdate)
    : wxWizardPageSimple(sheet), m_pSheet(sheet), m_bAutoUpdate(autoUpdate)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_REDO, wxART_MESSAGE_BOX)), 0,
             wxALL, 8);
    m_pText = new wxStaticText(this, wxID_ANY,
                               "Orvanta Update Wizard is searching for latest updates available online.");
    m_pText->SetName("UpdateState");
    m_pText->Wrap(FromDIP(340));
    row->Add(m_pText, 1, wxALL | wxALIGN_CENTER_VERTICAL, 8);
    sizer->Add(row, 1, wxEXPAND);

    m_pAutoUpdate = new wxCheckBox(this, wxID_ANY, "Check updates at startup");
    m_pAutoUpdate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAutoUpdateClicked(); });
    sizer->Add(m_pAutoUpdate, 0, wxALL, 8);
    m_strWhatsNew = ReadWebLinkSetting("WhatsNew");
    m_pWhatsNew = MakeLink(this, "What's New?", [this] { Desktop().openWebLink(m_strWhatsNew); });
    m_pWhatsNew->Hide();
    sizer->Add(m_pWhatsNew, 0, wxLEFT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    m_pAutoUpdate->SetValue(m_bAutoUpdate != 0);
}

void CUpdateProcessPage::RunCheck()
{
    CAutoUpdater& updater = m_pSheet->Updater();
    m_result = updater.CheckForUpdate();
    m_view = ProcessPageFor(m_result, updater.OfferedVersion());
    m_pText->SetLabel(wxString::FromUTF8(m_view.strText));
    m_pText->Wrap(FromDIP(340));
    m_pWhatsNew->Show(m_view.bWhatsNew && !m_strWhatsNew.empty());
    Layout();
}

void CUpdateProcessPage::OnSetActive()
{
    // Back never leads anywhere from here; Next only where a download is offered.
    if (wxWindow* back = m_pSheet->Button(wxID_BACKWARD))
        back->Hide();
    if (wxWindow* next = m_pSheet->Button(wxID_FORWARD))
        next->Show(m_view.bNext);
    if (auto* cancel = dynamic_cast<wxButton*>(m_pSheet->Button(wxID_CANCEL));
        cancel && m_view.bCancelReadsClose)
        cancel->SetLabel("Close");
}

void CUpdateProcessPage::OnAutoUpdateClicked()
{
    m_bAutoUpdate = m_pAutoUpdate->GetValue() ? 1 : 0;
    // The program's key is made when it is missing: on a machine where nothing has written it yet the
    // tick would otherwise last for this run only. A settings file that cannot be written keeps it so.
    CRegistry key;
    if (key.Create(RegRoot::LocalMachine, kProductKey))
        key.WriteDword("AutoUpdate", static_cast<uint32_t>(m_bAutoUpdate));
}

wxString CUpdateProcessPage::Text() const
{
    return m_pText->GetLabel();
}

} // namespace velquin
