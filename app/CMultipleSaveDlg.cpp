// The destination dialog.
#include "app/CMultipleSaveDlg.h"

#include "output/ui/CSaveFilter.h"
#include "output/ui/DialogHelpers.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{

CMultipleSaveDlg::CMultipleSaveDlg(wxWindow* parent, ConversionState& state, IFrameServices& frame,
                                   int& choiceResult)
    : wxDialog(parent, wxID_ANY, "Choose Destination"), m_destination(state, ReadLastDestination()),
      m_state(state), m_frame(frame), m_nChoiceResult(choiceResult)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Destination Path:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The path may be typed as well as browsed for.
    // The destination of the last save is offered again.
    m_pPath = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(m_destination.ShownPath()), wxDefaultPosition,
                             FromDIP(wxSize(360, -1)));
    m_pPath->SetName("DestinationPath");
    m_pPath->Bind(wxEVT_TEXT,
                  [this](wxCommandEvent&) { m_destination.Typed(m_pPath->GetValue().utf8_string()); });
    BindEditMenu(m_pPath);
    row->Add(m_pPath, 1, wxRIGHT, 6);
    auto* browse = new wxButton(this, wxID_ANY, "Browse");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    row->Add(browse, 0);
    sizer->Add(row, 0, wxALL | wxEXPAND, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(
        MakeLink(this, "Apply Advanced Filter", [this] { OnApplyAdvancedFilter(this, m_state, m_frame); }), 0,
        wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    m_pSave = new wxButton(this, wxID_ANY, "Save");
    m_pSave->SetBackgroundColour(wxColour(43, 87, 154));
    m_pSave->SetForegroundColour(*wxWHITE);
    m_pSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
    // Enter presses Save; Save with no path says so, so it is never greyed out.
    m_pSave->SetDefault();
    bottom->Add(m_pSave, 0);
    sizer->Add(bottom, 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);

    // Esc does not close the dialog; the window's close button cancels.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent&)
         {
             m_destination.Close();
             m_nChoiceResult = m_destination.m_nChoiceResult;
             EndModal(wxID_CANCEL);
         });
    CentreOnParent();
}

void CMultipleSaveDlg::OnApplyAdvancedFilter(wxWindow* parent, ConversionState& state, IFrameServices& frame)
{
    CSaveFilter filter(parent, state, frame);
    filter.ShowModal();
}

void CMultipleSaveDlg::OnBrowse()
{
    const std::optional<std::string> path =
        m_state.m_output.m_bBrowseForFolder
            ? Desktop().pickFolder(this, ResText(CSaveDestination::kBrowseTitle),
                                   PickerStartFolder(m_pPath->GetValue()))
            : Desktop().pickFile(this, "Open", "PST File (*.PST)|*.pst;*.PST", wxEmptyString, false,
                                 PickerStartFolder(m_pPath->GetValue()));
    m_destination.Browsed(path);
    if (path)
        m_pPath->ChangeValue(wxString::FromUTF8(m_destination.ShownPath()));
    else
        m_destination.Typed(m_pPath->GetValue().utf8_string()); // a cancelled Browse keeps what is there
}

void CMultipleSaveDlg::OnSave()
{
    std::string failed, reason;
    if (!m_destination.Save(failed, &reason))
    {
        // Which folder could not be made and why: a read-only disk, no right to write, a file in the way.
        if (!failed.empty())
            ShowStringBox(m_frame, CSaveDestination::kSaveCaption, CSaveDestination::kFolderFailedText,
                          MessageIcon::Error, failed + (reason.empty() ? "" : "\n" + reason));
        else
            m_frame.ShowMessageBox(ResText(CSaveDestination::kSaveCaption).utf8_string(),
                                   "\n" + ResText(CSaveDestination::kBrowseTitle).utf8_string() + ".",
                                   MessageIcon::Information, true);
        return;
    }
    m_nChoiceResult = m_destination.m_nChoiceResult;
    WriteLastDestination(m_destination.ChosenDestination());
    EndModal(wxID_OK);
}

} // namespace velquin
