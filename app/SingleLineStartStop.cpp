// The program's message box.
#include "app/SingleLineStartStop.h"

#include "frame/WindowText.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace velquin
{

const char* SingleLineStartStop::ArtOfKind(int iconKind)
{
    switch (iconKind)
    {
    case 1:
        return wxART_INFORMATION;
    case 2:
        return wxART_QUESTION;
    case 3:
        return wxART_WARNING;
    case 4:
        return wxART_ERROR;
    default:
        return "";
    }
}

SingleLineStartStop::SingleLineStartStop(wxWindow* parent, const std::string& caption,
                                         const std::string& message, int iconKind, bool singleButton,
                                         const std::string& linkText)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(TitleText(caption))), m_bSingleButton(singleButton)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    const wxString art = ArtOfKind(iconKind);
    if (!art.empty())
        top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
                 wxALL, 10);
    // Messages mostly begin with a line break, which shows as an empty first line.
    auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message));
    text->Wrap(FromDIP(420));
    top->Add(text, 1, wxALL | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (!linkText.empty())
        buttons->Add(new wxButton(this, wxID_ANY, "Fix Now"), 0, wxALL, 5); // it has no action of its own
    buttons->AddStretchSpacer();
    if (singleButton)
    {
        auto* ok = new wxButton(this, wxID_OK, "OK");
        ok->SetDefault();
        buttons->Add(ok, 0, wxALL, 5);
        SetEscapeId(wxID_OK);
    }
    else
    {
        auto* yes = new wxButton(this, wxID_YES, "Yes");
        yes->SetDefault();
        buttons->Add(yes, 0, wxALL, 5);
        buttons->Add(new wxButton(this, wxID_NO, "No"), 0, wxALL, 5);
        // The close button and Esc answer No.
        SetEscapeId(wxID_NO);
        SetAffirmativeId(wxID_YES);
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); }, wxID_YES);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, wxID_NO);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND);
    all->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(all);
    SetMinSize(FromDIP(wxSize(360, 140)));
    CentreOnParent();
}

MessageBoxButton SingleLineStartStop::RunModal()
{
    switch (ShowModal())
    {
    case wxID_YES:
        return MessageBoxButton::Yes;
    case wxID_NO:
        return MessageBoxButton::No;
    case wxID_OK:
        return m_bSingleButton ? MessageBoxButton::Ok : MessageBoxButton::Yes;
    default:
        return MessageBoxButton::Close;
    }
}

} // namespace velquin
