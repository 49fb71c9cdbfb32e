// The reading pane.
#include "views/CReadingPaneFormView.h"

#include "frame/PreviewPage.h"
#include "frame/TempFolderCleanup.h"
#include "platform/TempFolders.h"
#include "views/ExtractedFileOpener.h"

#include <algorithm>
#include <memory>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace velquin
{

namespace fs = std::filesystem;

CPreviewHtmlWindow::CPreviewHtmlWindow(wxWindow* parent, wxWindowID id)
    : wxHtmlWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO)
{
    Bind(wxEVT_KEY_DOWN,
         [](wxKeyEvent& event)
         {
             const int key = event.GetKeyCode();
             if (event.ControlDown() && (key == 'A' || key == 'C' || key == 'a' || key == 'c'))
                 return;
             event.Skip();
         });
}

wxHtmlOpeningStatus CPreviewHtmlWindow::OnOpeningURL(wxHtmlURLType, const wxString&, wxString*) const
{
    // Nothing outside the page: a remote picture would tell the sender the mail was read, a local one
    // would show files the mail has no business naming.
    return wxHTML_BLOCK;
}

CReadingPaneFormView::CReadingPaneFormView(wxWindow* parent, wxWindowID id, ConversionState& state,
                                           FileTypeIcons& icons, wxImageList* fileTypeImages)
    : wxPanel(parent, id), m_state(state), m_icons(icons)
{
    SetBackgroundColour(*wxWHITE);
    static const char* const kLabels[] = {"From:", "To:", "Subject:", "Cc:", "Bcc:"};
    auto* fields = new wxFlexGridSizer(2, wxSize(6, 2));
    fields->AddGrowableCol(1);
    for (int i = 0; i < 5; ++i)
    {
        fields->Add(new wxStaticText(this, wxID_ANY, kLabels[i]), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        m_pField[i] = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxTE_READONLY | wxBORDER_NONE);
        m_pField[i]->SetBackgroundColour(*wxWHITE);
        fields->Add(m_pField[i], 1, wxEXPAND);
    }
    m_pAttachmentLabel = new wxStaticText(this, wxID_ANY, "Attachments:");
    fields->Add(m_pAttachmentLabel, 0, wxALIGN_TOP | wxLEFT, 4);
    m_pAttachments = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, FromDIP(60)),
                                    wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pAttachments->SetImageList(fileTypeImages, wxIMAGE_LIST_SMALL);
    m_pAttachments->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, FromDIP(400));
    fields->Add(m_pAttachments, 1, wxEXPAND);

    m_pBody = new CPreviewHtmlWindow(this, 1004);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fields, 0, wxEXPAND | wxALL, 3);
    sizer->Add(m_pBody, 1, wxEXPAND | wxLEFT | wxTOP, 3);
    SetSizer(sizer);

    m_pAttachments->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CReadingPaneFormView::OnAttachmentActivated, this);
    OnClearReadingPane();
}

fs::path CReadingPaneFormView::PreviewFolder() const
{
    return TempFolders::Instance().WorkFolder(kPreviewFolderName);
}

void CReadingPaneFormView::OnClearReadingPane()
{
    for (auto* field : m_pField)
        field->Clear();
    m_pBody->SetPage("<html><body></body></html>");
    m_strShownPage.clear();
    m_pAttachments->DeleteAllItems();
    // The listed names come from mail: only plain names of files inside our own folder are deleted.
    const fs::path folder = PreviewFolder();
    for (const auto& name : m_arrShownAttachments)
        RemoveOwnFile(folder, name);
    m_arrShownAttachments.clear();
    m_arrAttachmentPaths.clear();
    m_pAttachmentLabel->Hide();
    m_pAttachments->Hide();
    Layout();
}

void CReadingPaneFormView::OnShowPreviewItem(const MailItemDetail* item)
{
    if (!item)
        return;
    const std::string* texts[] = {&item->strFrom, &item->strTo, &item->strSubject, &item->strCc,
                                  &item->strBcc};
    for (int i = 0; i < 5; ++i)
        m_pField[i]->ChangeValue(wxString::FromUTF8(*texts[i]));

    const PreviewPage page =
        BuildPreviewPage(m_state.m_preview.m_strPreviewHtml, m_state.m_preview.m_strPreviewText,
                         m_state.m_preview.m_strPreviewRaw);
    m_strShownPage = page.html;
    // The page is also kept as a UTF-8 file in the preview folder, where the next preview removes it.
    if (const fs::path folder = PreviewFolder(); !folder.empty() && !page.html.empty())
        WriteWholeFile(folder / "temp1.html", page.html.data(), page.html.size());
    m_pBody->SetPage(wxString::FromUTF8(page.html));

    m_pAttachments->DeleteAllItems();
    m_arrShownAttachments.clear();
    m_arrAttachmentPaths.clear();
    const bool hasAttachments = item->nHasAttachment != 0;
    m_pAttachmentLabel->Show(hasAttachments);
    m_pAttachments->Show(hasAttachments);
    if (hasAttachments)
    {
        m_arrAttachmentPaths = m_state.m_preview.m_arrPreviewAttachmentPaths;
        long index = 0;
        for (const auto& name : SplitAttachmentNames(item->strAttachmentNames))
        {
            m_pAttachments->InsertItem(index++, wxString::FromUTF8(name), m_icons.IconForFile(name));
            m_arrShownAttachments.push_back(name);
        }
        FitAttachmentList();
    }
    Layout();
}

void CReadingPaneFormView::FitAttachmentList()
{
    constexpr int kMostRowsShown = 6;
    const int count = std::max(1, std::min(m_pAttachments->GetItemCount(), kMostRowsShown));
    wxRect row;
    int rowHeight = m_pAttachments->GetCharHeight() + FromDIP(6);
    if (m_pAttachments->GetItemCount() > 0 && m_pAttachments->GetItemRect(0, row) && row.height > 0)
        rowHeight = row.height;
    // The border and the room a horizontal scroll bar might take are added, so the last row is whole.
    const int height =
        count * rowHeight + (m_pAttachments->GetSize().y - m_pAttachments->GetClientSize().y) + FromDIP(4);
    m_pAttachments->SetMinSize(wxSize(-1, height));
    m_pAttachments->SetSize(wxSize(m_pAttachments->GetSize().x, height));
}

bool CReadingPaneFormView::OpenAttachment(long index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrAttachmentPaths.size())
        return false;
    return OpenExtractedFile(m_arrAttachmentPaths[index]);
}

void CReadingPaneFormView::OnAttachmentActivated(wxListEvent& event)
{
    OnAttachmentOpenRequested(event.GetIndex());
}

void CReadingPaneFormView::OnAttachmentOpenRequested(long index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrShownAttachments.size())
        return;
    if (OpenAttachment(index))
        return;
    // Nothing opened it: said, not left to a silent double click.
    if (m_onNotice)
        m_onNotice("Open Attachment", "\nNo application on this computer can open the attachment \"" +
                                          m_arrShownAttachments[index] +
                                          "\".\nSave the mail to keep the attachment with it.");
}

wxString CReadingPaneFormView::FieldText(int field) const
{
    return field >= 0 && field < 5 ? m_pField[field]->GetValue() : wxString();
}

int CReadingPaneFormView::AttachmentCount() const
{
    return m_pAttachments->GetItemCount();
}

bool CReadingPaneFormView::AttachmentsShown() const
{
    return m_pAttachments->IsShown();
}

} // namespace velquin
