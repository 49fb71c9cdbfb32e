// The preview dialogs' common frame.
#include "views/CItemPreviewDlg.h"

#include "views/CReadingPaneFormView.h"
#include "views/ExtractedFileOpener.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{

CItemPreviewDlg::CItemPreviewDlg(wxWindow* parent, const wxString& title, const std::vector<wxString>& labels,
                                 Load load, Rows rows, FileTypeIcons& icons, wxImageList* fileTypeImages)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_load(std::move(load)), m_rows(rows), m_icons(icons)
{
    SetBackgroundColour(*wxWHITE);
    // Two columns, label and value, with only the value column growing when the dialog is resized.
    auto* fields = new wxFlexGridSizer(2, wxSize(FromDIP(8), FromDIP(4)));
    fields->AddGrowableCol(1);
    for (const wxString& label : labels)
    {
        auto* text = new wxStaticText(this, wxID_ANY, label);
        text->SetFont(text->GetFont().Bold());
        fields->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        // The values are read-only and borderless on white, so they look like plain text.
        auto* value = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxTE_READONLY | wxBORDER_NONE);
        value->SetBackgroundColour(*wxWHITE);
        fields->Add(value, 1, wxEXPAND);
        // m_values keeps the order of the labels; Fill matches it by index against what m_rows
        // returns.
        m_values.push_back(value);
    }
    m_pAttachmentLabel = new wxStaticText(this, wxID_ANY, "Attachments:");
    m_pAttachmentLabel->SetFont(m_pAttachmentLabel->GetFont().Bold());
    // The attachment list forms the grid's last row, with its label aligned to the top.
    fields->Add(m_pAttachmentLabel, 0, wxALIGN_TOP);
    m_pAttachments = new wxListCtrl(this, 1012, wxDefaultPosition, wxSize(-1, FromDIP(60)),
                                    wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    // SetImageList does not take ownership, so the caller must keep fileTypeImages alive as long
    // as the dialog.
    m_pAttachments->SetImageList(fileTypeImages, wxIMAGE_LIST_SMALL);
    // A single headerless column, 400 DIP wide, holds the names.
    m_pAttachments->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, FromDIP(400));
    fields->Add(m_pAttachments, 1, wxEXPAND);

    m_pBody = new CPreviewHtmlWindow(this, 1004);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* close = new wxButton(this, wxID_CLOSE, "Close");
    buttons->Add(close);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fields, 0, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(m_pBody, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(640, 520)));
    CentreOnParent();

    // Nothing but the Close button and the close box ends the dialog.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
    // The close box ends the modal loop with wxID_CLOSE, just as the button does.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CLOSE); });
    Bind(wxEVT_CHAR_HOOK, &CItemPreviewDlg::OnCharHook, this);
    m_pAttachments->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CItemPreviewDlg::OnAttachmentActivated, this);
    // Both stay hidden until Fill finds at least one attachment.
    m_pAttachmentLabel->Hide();
    m_pAttachments->Hide();
    m_loadTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Fill(); });
    // A one-shot 1 ms timer fires from the event loop, so Fill runs only after the dialog is up.
    m_loadTimer.StartOnce(1);
}

void CItemPreviewDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Returning without Skip swallows the key, so the dialog never sees it.
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        return;
    if (event.ControlDown() && (key == 'C' || key == 'c'))
        return;
    event.Skip();
}

void CItemPreviewDlg::Fill()
{
    // The guard makes Fill run at most once, even if it is reached again.
    if (m_bFilled)
        return;
    m_bFilled = true;
    const ItemPreviewText text = m_load();
    SetTitle(wxString::FromUTF8(text.strTitle));
    const std::vector<std::string> values = m_rows(text);
    // Extra values beyond the labels, or missing ones, are ignored by the double bound; rows
    // without a value stay empty.
    for (size_t i = 0; i < m_values.size() && i < values.size(); ++i)
        m_values[i]->ChangeValue(wxString::FromUTF8(values[i]));
    // ShownPage keeps the HTML as given, including when it is empty.
    m_strShownPage = text.page.html;
    m_pBody->SetPage(
        wxString::FromUTF8(text.page.html.empty() ? "<html><body></body></html>" : text.page.html));

    m_arrNames = text.arrAttachmentNames;
    // Names and paths are parallel, and a list row's index selects from both.
    m_arrPaths = text.arrAttachmentPaths;
    const bool any = !m_arrNames.empty();
    m_pAttachmentLabel->Show(any);
    m_pAttachments->Show(any);
    long index = 0;
    for (const std::string& name : m_arrNames)
        m_pAttachments->InsertItem(index++, wxString::FromUTF8(name), m_icons.IconForFile(name));
    // Layout runs again because showing or hiding the attachment row changes the grid.
    Layout();
}

wxString CItemPreviewDlg::FieldText(size_t row) const
{
    return row < m_values.size() ? m_values[row]->GetValue() : wxString();
}

int CItemPreviewDlg::AttachmentCount() const
{
    return m_pAttachments->GetItemCount();
}

bool CItemPreviewDlg::AttachmentsShown() const
{
    return m_pAttachments->IsShown();
}

void CItemPreviewDlg::OnAttachmentActivated(wxListEvent& event)
{
    OnAttachmentOpenRequested(event.GetIndex());
}

void CItemPreviewDlg::OnAttachmentOpenRequested(long index)
{
    // Index -1, or any index past the list, does nothing.
    if (index < 0 || static_cast<size_t>(index) >= m_arrNames.size())
        return;
    // The stored path as the reader made it; an item whose attachment was never fetched has none.
    if (OpenExtractedFile(m_arrPaths[static_cast<size_t>(index)]))
        return;
    // Without a handler, a failed open goes unreported.
    if (m_onNotice)
        m_onNotice("Open Attachment", "\nThe attachment \"" + m_arrNames[static_cast<size_t>(index)] +
                                          "\" cannot be opened: no copy of it was made, or no application on "
                                          "this computer opens it.");
}

} // namespace velquin
