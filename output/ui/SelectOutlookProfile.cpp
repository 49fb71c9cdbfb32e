// The profile and PST dialog.
#include "output/ui/SelectOutlookProfile.h"

#include "output/ui/CSaveFilter.h"
#include "output/ui/DialogHelpers.h"
#include "output/ui/EnterPstPwdDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{
namespace
{

// String-table ids: the profile column's header, and the caption and text of the box shown when
// there are no profile stores.
constexpr int kProfileColumn = 286, kProfileCaption = 290, kNoProfileText = 289;

} // namespace

// m_choice holds the rules and the current choice, and the controls only mirror it through
// UpdateControls. Every control must exist before the mode call at the end, because UpdateControls
// touches them all.
SelectOutlookProfile::SelectOutlookProfile(wxWindow* parent, ConversionState& state, IFrameServices& frame,
                                           std::vector<ProfileStoreRow> rows, PstProber prober)
    : wxDialog(parent, wxID_ANY, "Select Outlook Profile and PST"),
      m_choice(state, std::move(rows), std::move(prober)), m_state(state), m_frame(frame)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* intro =
        new wxStaticText(this, wxID_ANY,
                         "Save the converted mailbox to an existing MS Outlook profile (as a separate "
                         "PST) or append data to an existing PST.");
    intro->Wrap(FromDIP(480));
    sizer->Add(intro, 0, wxALL, 10);

    // wxRB_GROUP starts the group that m_pToPst joins, so choosing one button clears the other.
    m_pToProfile = new wxRadioButton(this, wxID_ANY, "Save to MS Outlook Profile", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_pToProfile->SetName("Save to MS Outlook Profile");
    // A click passes true, so an empty profile list is announced. The constructor passes false.
    m_pToProfile->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSaveToProfile(true); });
    sizer->Add(m_pToProfile, 0, wxLEFT | wxRIGHT, 10);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(480, 120)),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->SetName("Profiles");
    m_pList->AppendColumn(ResText(kProfileColumn), wxLIST_FORMAT_LEFT, FromDIP(200));
    m_pList->AppendColumn("PST", wxLIST_FORMAT_LEFT, FromDIP(270));
    // List row i shows m_choice.Rows()[i], so the index a selection event gives indexes those same
    // rows.
    for (size_t i = 0; i < m_choice.Rows().size(); ++i)
    {
        const long row =
            m_pList->InsertItem(static_cast<long>(i), wxString::FromUTF8(m_choice.Rows()[i].strProfile));
        m_pList->SetItem(row, 1, wxString::FromUTF8(m_choice.Rows()[i].pstPath.string()));
    }
    // The selected row is written straight into m_choice. A deselection sets -1, meaning no row.
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED,
                  [this](wxListEvent& e) { m_choice.m_nSelectedRow = static_cast<int>(e.GetIndex()); });
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { m_choice.m_nSelectedRow = -1; });
    sizer->Add(m_pList, 0, wxALL | wxEXPAND, 10);

    m_pToPst = new wxRadioButton(this, wxID_ANY, "Append to existing PST");
    m_pToPst->SetName("Append to existing PST");
    m_pToPst->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnAppendToPst(); });
    sizer->Add(m_pToPst, 0, wxLEFT | wxRIGHT, 10);
    auto* browseRow = new wxBoxSizer(wxHORIZONTAL);
    // Read-only: a path only arrives through Browse and m_choice.
    m_pPath = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_pPath->SetName("PstPath");
    browseRow->Add(m_pPath, 1, wxRIGHT, 6);
    m_pBrowse = new wxButton(this, wxID_ANY, "Browse");
    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    browseRow->Add(m_pBrowse, 0);
    sizer->Add(browseRow, 0, wxALL | wxEXPAND, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(MakeLink(this, "Apply Advanced Filter",
                         [this]
                         {
                             // The filter dialog runs modally over this one and works on the same
                             // state.
                             CSaveFilter filter(this, m_state, m_frame);
                             filter.ShowModal();
                         }),
                0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    m_pSave = new wxButton(this, wxID_ANY, "Save");
    m_pSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
    bottom->Add(m_pSave, 0);
    sizer->Add(bottom, 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    // Escape ends with wxID_CANCEL; only OnSave ends the dialog with wxID_OK.
    SetEscapeId(wxID_CANCEL);

    // The dialog opens in whichever mode m_choice reports. announceEmpty is false, so no box pops
    // up before the dialog is shown.
    if (m_choice.Chosen() == CProfilePstChoice::kSaveToProfile)
        OnSaveToProfile(false);
    else
        OnAppendToPst();
    CentreOnParent();
}

void SelectOutlookProfile::OnSaveToProfile(bool announceEmpty)
{
    // True when there are profile rows. The shown browsed path is cleared in either case.
    const bool rows = m_choice.ChooseSaveToProfile();
    m_pPath->ChangeValue(wxString());
    // The first row is selected and focused in the list.
    if (rows)
        m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    else if (announceEmpty)
        ShowStringBox(m_frame, kProfileCaption, kNoProfileText, MessageIcon::Information);
    UpdateControls();
}

void SelectOutlookProfile::OnAppendToPst()
{
    m_choice.ChooseAppendToPst();
    UpdateControls();
}

void SelectOutlookProfile::OnBrowse()
{
    // The picker opens in the folder of the path now shown, else in the home folder. A cancel
    // gives nullopt, which is passed on to Browsed as it is.
    const std::optional<std::string> path =
        Desktop().pickFile(this, "Open", "PST File (*.PST)|*.pst;*.PST", wxEmptyString, false,
                           PickerStartFolder(m_pPath->GetValue()));
    m_choice.Browsed(path);
    // The field shows what m_choice kept after Browsed, not the picker's raw answer.
    m_pPath->ChangeValue(wxString::FromUTF8(m_choice.m_strBrowsedPst));
    UpdateControls();
}

void SelectOutlookProfile::OnSave()
{
    // m_choice.Save gets two callbacks: one that shows a string-table box, and one that asks for a
    // password through EnterPstPwdDlg. A non-empty detail starts on its own line; an empty one is
    // passed unchanged, so no blank line is added.
    const bool opened = m_choice.Save(
        [this](int caption, int text, MessageIcon icon, const std::string& detail)
        { ShowStringBox(m_frame, caption, text, icon, detail.empty() ? detail : "\n" + detail); },
        [this]
        {
            EnterPstPwdDlg password(this, m_frame);
            return password.Ask();
        });
    // Only when Save reports the PST opened does the dialog close with OK; otherwise it stays open
    // for another choice.
    if (opened)
        EndModal(wxID_OK);
}

void SelectOutlookProfile::UpdateControls()
{
    // Both radio buttons are set explicitly, because the mode also changes without a click, as in
    // the constructor.
    const bool toProfile = m_choice.Chosen() == CProfilePstChoice::kSaveToProfile;
    m_pToProfile->SetValue(toProfile);
    m_pToPst->SetValue(!toProfile);
    m_pList->Enable(toProfile);
    m_pPath->Enable(!toProfile);
    m_pBrowse->Enable(!toProfile);
    // Whether Save may be pressed is m_choice's decision alone.
    m_pSave->Enable(m_choice.SaveEnabled());
}

} // namespace velquin
