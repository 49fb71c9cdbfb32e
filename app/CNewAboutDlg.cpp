// The About dialog.
#include "app/CNewAboutDlg.h"

#include "VelquinBuildInfo.h"
#include "output/ui/DialogHelpers.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace velquin
{
namespace
{

// Builds a semibold label at the given point size; the constructor uses 14 points for the product
// name and Section uses 11 for each section heading.
wxStaticText* Heading(wxWindow* parent, const wxString& text, int points)
{
    auto* heading = new wxStaticText(parent, wxID_ANY, text);
    heading->SetFont(wxFontInfo(points).FaceName("Segoe UI").Weight(wxFONTWEIGHT_SEMIBOLD));
    return heading;
}

// A heading with the etched line beside it.
wxSizer* Section(wxWindow* parent, const wxString& text)
{
    // The line gets proportion 1, so it stretches over whatever width the heading leaves free in
    // the row.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Heading(parent, text, 11), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxStaticLine(parent), 1, wxALIGN_CENTER_VERTICAL);
    return row;
}

// A section: its heading, then a label and an empty value text per row.
void AddSection(wxWindow* parent, wxSizer* column, const wxString& heading,
                std::initializer_list<std::pair<const char*, wxStaticText**>> rows)
{
    // The grid has two columns, label then value. Column 1 is growable, so the value texts take
    // any spare width.
    column->Add(Section(parent, heading), 0, wxEXPAND | wxBOTTOM, 4);
    auto* grid = new wxFlexGridSizer(2, 0, 4);
    grid->AddGrowableCol(1);
    // Each pair holds a label and the address of a member pointer. Writing through that address is
    // how the dialog's m_pEdition, m_pVersion, m_pOsName and m_pOsVersion get set. Those members
    // are null until the matching AddSection call has run.
    for (const auto& [label, value] : rows)
    {
        grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxRIGHT, 8);
        *value = new wxStaticText(parent, wxID_ANY, wxEmptyString);
        grid->Add(*value, 1, wxEXPAND);
    }
    column->Add(grid, 0, wxEXPAND | wxBOTTOM, 10);
}

} // namespace

CNewAboutDlg::CNewAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About")
{
    SetBackgroundColour(*wxWHITE);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(
        new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
        wxALL, 16);

    auto* text = new wxBoxSizer(wxVERTICAL);
    text->Add(Heading(this, "Velquin", 14), 0, wxBOTTOM, 2);
    text->Add(new wxStaticText(this, wxID_ANY, "Copyright (C) Orvanta. All rights reserved."), 0, wxBOTTOM,
              10);
    AddSection(this, text, "Product Information", {{"Edition :", &m_pEdition}, {"Version :", &m_pVersion}});
    AddSection(this, text, "System Information", {{"OS :", &m_pOsName}, {"Version :", &m_pOsVersion}});
    // The link starts with an empty label; ReadSupportInfo sets its text and whether it shows.
    m_pSupportLink = MakeLink(this, wxEmptyString, [this] { OnSupportLink(); });
    text->Add(m_pSupportLink, 0, wxBOTTOM, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* license = new wxButton(this, wxID_ANY, "View User License");
    license->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewUserLicense(); });
    buttons->Add(license, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_OK, "Close"), 0);
    text->Add(buttons, 0, wxALIGN_RIGHT);
    columns->Add(text, 1, wxALL | wxEXPAND, 12);

    // These lines need the value texts, so they must come after the AddSection calls. The fill
    // also comes before SetSizerAndFit, so the fit measures the filled labels and not the empty
    // ones.
    m_pEdition->SetName("Edition");
    m_pVersion->SetLabel(VELQUIN_VERSION_TEXT);
    ReadSupportInfo();
    ShowSystemInfo();
    SetSizerAndFit(columns);
    // Esc ends the dialog like the Close button, with wxID_OK.
    SetEscapeId(wxID_OK);
    CentreOnParent();
}

void CNewAboutDlg::ReadSupportInfo()
{
    m_about = ReadAboutSettings();
    m_pEdition->SetLabel(wxString::FromUTF8(m_about.strEdition));
    // The link shows only with both its text and a web address to open.
    m_pSupportLink->SetLabel(wxString::FromUTF8(m_about.strSupportText));
    // Whether the link shows depends on the stored address alone: an empty address hides it even
    // when the text is set.
    m_pSupportLink->Show(!m_about.strSupportLink.empty());
}

void CNewAboutDlg::ShowSystemInfo()
{
    m_system = ReadOsRelease();
    m_pOsName->SetLabel(wxString::FromUTF8(m_system.strName));
    m_pOsVersion->SetLabel(wxString::FromUTF8(m_system.strVersion));
}

wxString CNewAboutDlg::VersionText() const
{
    return m_pVersion->GetLabel();
}

wxString CNewAboutDlg::SystemName() const
{
    return m_pOsName->GetLabel();
}

wxString CNewAboutDlg::SupportText() const
{
    // A hidden link reports an empty string rather than its label.
    return m_pSupportLink->IsShown() ? m_pSupportLink->GetLabel() : wxString();
}

void CNewAboutDlg::OnSupportLink()
{
    // Nothing is marked or recoloured when there is no address or the link fails to open. Only a
    // successful open sets the flag that LinkVisited reports.
    if (m_about.strSupportLink.empty() || !Desktop().openWebLink(m_about.strSupportLink))
        return;
    m_bLinkVisited = true;
    // The new colour shows only after the window is redrawn, hence the Refresh.
    m_pSupportLink->SetForegroundColour(wxColour(128, 0, 128));
    Refresh();
}

void CNewAboutDlg::OnViewUserLicense()
{
    Desktop().openWebLink(kLicenseUrl);
}

} // namespace velquin
