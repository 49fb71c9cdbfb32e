// The "Save As" dialog.
#include "output/ui/CSaveFileOptionDlg.h"

#include "output/ui/DialogHelpers.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace velquin
{

// Builds the four options, the text column and Next, then selects the first option through
// OnOption; m_choice is made from state, and every choice the user makes goes through it.
CSaveFileOptionDlg::CSaveFileOptionDlg(wxWindow* parent, ConversionState& state, IFrameServices& frame)
    : wxDialog(parent, wxID_ANY, "Save As"), m_choice(state), m_frame(frame)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        new wxStaticText(this, wxID_ANY, "Select the appropriate option to Save/Export selected items."), 0,
        wxALL, 10);

    // The labels are in the order of CSaveKindChoice::Option: button i is cast to option i, both
    // for its event and for OnOption's m_pOptions[option], so reordering them changes which option
    // each button picks.
    static const char* const kLabels[] = {"Save As PST", "Export to Existing Outlook Profile",
                                          "Export to Microsoft 365", "Other Formats"};
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* options = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 4; ++i)
    {
        // wxRB_GROUP on the first button starts one group, so the four buttons are exclusive.
        m_pOptions[i] = new wxRadioButton(this, wxID_ANY, kLabels[i], wxDefaultPosition, wxDefaultSize,
                                          i == 0 ? wxRB_GROUP : 0);
        m_pOptions[i]->SetName(kLabels[i]);
        const auto option = static_cast<CSaveKindChoice::Option>(i);
        m_pOptions[i]->Bind(wxEVT_RADIOBUTTON, [this, option](wxCommandEvent&) { OnOption(option); });
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_pOptions[i], 0, wxALIGN_CENTER_VERTICAL);
        // Only the fourth row, Other Formats, gets the format list, yet every OnOption call uses
        // m_pFormats, so the list must be made before the first of them.
        if (i == 3)
        {
            wxArrayString formats;
            for (const char* f : CSaveKindChoice::kFormats)
                formats.Add(f);
            m_pFormats = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, formats);
            m_pFormats->SetName(kFormatListName);
            row->Add(m_pFormats, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
        }
        options->Add(row, 0, wxALL, 6);
    }
    columns->Add(options, 0, wxALL, 4);

    auto* texts = new wxBoxSizer(wxVERTICAL);
    m_pTitle = new wxStaticText(this, wxID_ANY, "");
    m_pTitle->SetFont(m_pTitle->GetFont().Bold());
    texts->Add(m_pTitle, 0, wxBOTTOM, 6);
    const wxBitmap bullet = wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_MENU);
    auto* description = new wxBoxSizer(wxHORIZONTAL);
    description->Add(new wxStaticBitmap(this, wxID_ANY, bullet), 0, wxRIGHT, 4);
    m_pDescription = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(300, -1)));
    description->Add(m_pDescription, 1);
    texts->Add(description, 0, wxBOTTOM | wxEXPAND, 6);
    auto* note = new wxBoxSizer(wxHORIZONTAL);
    m_pNoteBullet = new wxStaticBitmap(this, wxID_ANY, bullet);
    note->Add(m_pNoteBullet, 0, wxRIGHT, 4);
    m_pNote = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(300, -1)));
    note->Add(m_pNote, 1);
    texts->Add(note, 0, wxEXPAND);
    columns->Add(texts, 1, wxALL | wxEXPAND, 8);
    sizer->Add(columns, 1, wxEXPAND);

    auto* next = new wxButton(this, wxID_ANY, "Next");
    next->SetBackgroundColour(wxColour(43, 88, 154));
    next->SetForegroundColour(*wxWHITE);
    next->SetDefault();
    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
    sizer->Add(next, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizer(sizer);
    SetMinSize(FromDIP(wxSize(620, 280)));
    Fit();

    // This comes after every control exists: OnOption writes the title, description, note and
    // format list, so calling it earlier would go through null pointers.
    m_pOptions[0]->SetValue(true);
    OnOption(CSaveKindChoice::kSaveAsPst);
    CentreOnParent();
}

void CSaveFileOptionDlg::OnOption(CSaveKindChoice::Option option)
{
    m_choice.Choose(option);
    m_pOptions[option]->SetValue(true);
    const CSaveKindChoice::OptionTexts texts = CSaveKindChoice::TextsOf(option);
    m_pTitle->SetLabel(ResText(texts.titleId));
    m_pDescription->SetLabel(ResText(texts.descriptionId));
    // Wrap works on the label as it stands, so it must follow SetLabel; otherwise the new text
    // would not be wrapped at 300 DIPs.
    m_pDescription->Wrap(FromDIP(300));
    m_pNote->SetLabel(texts.noteId ? ResText(texts.noteId) : wxString());
    m_pNote->Wrap(FromDIP(300));
    // With a noteId of 0 the note is emptied and its bullet hidden, so no bullet is left alone.
    m_pNoteBullet->Show(texts.noteId != 0);
    // Choosing "Other Formats" starts the list at "Select" again.
    m_pFormats->SetSelection(0);
    m_pFormats->Enable(m_choice.FormatListEnabled());
    // Layout lets the sizers take the new label heights and the bullet that was shown or hidden.
    Layout();
}

void CSaveFileOptionDlg::OnNext()
{
    // GetSelection is the format row, 0 being the first entry and wxNOT_FOUND meaning none; when
    // Next refuses it the user is told to pick a format and the dialog stays open.
    if (!m_choice.Next(m_pFormats->GetSelection()))
    {
        ShowStringBox(m_frame, CSaveKindChoice::kSelectFormatCaption, CSaveKindChoice::kSelectFormatText,
                      MessageIcon::Information);
        return;
    }
    EndModal(wxID_OK);
}

} // namespace velquin
