// The reading pane: the header fields, the attachment list and the body of the mail being previewed.
// Mail is outside input: the body is shown by an HTML window that runs no scripts and loads nothing
// from outside the page, and an attachment opens only on the user's double click, in the desktop's
// default application for its type.
#pragma once

#include "frame/FileTypeIcons.h"
#include "state/ConversionState.h"

#include <filesystem>
#include <functional>
#include <wx/html/htmlwin.h>
#include <wx/panel.h>

class wxTextCtrl;
class wxStaticText;
class wxListCtrl;
class wxListEvent;
class wxImageList;

namespace velquin
{

// An HTML window that shows only the page it is given: every URL the page asks to load (pictures,
// frames, style sheets) is refused, and links are not followed. Ctrl+A and Ctrl+C do nothing.
class CPreviewHtmlWindow : public wxHtmlWindow
{
public:
    CPreviewHtmlWindow(wxWindow* parent, wxWindowID id);

    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;
    void OnLinkClicked(const wxHtmlLinkInfo& link) override {}
};

class CReadingPaneFormView : public wxPanel
{
public:
    CReadingPaneFormView(wxWindow* parent, wxWindowID id, ConversionState& state, FileTypeIcons& icons,
                         wxImageList* fileTypeImages);

    // Empties the fields, the body and the list, and deletes the attachment files it listed.
    void OnClearReadingPane();
    // Shows the previewed item from the state's preview members.
    void OnShowPreviewItem(const MailItemDetail* item);
    // Opens the listed attachment at the index; false when it is not one of ours or cannot be opened.
    bool OpenAttachment(long index);
    // A double click on the attachment at the index: opened, or the user is told why not.
    void OnAttachmentOpenRequested(long index);
    // Tells the user (caption, text) that an attachment could not be opened; the frame shows the box.
    std::function<void(const std::string&, const std::string&)> m_onNotice;

    // The page shown last (UTF-8), for tests and the preview file.
    const std::string& ShownPage() const { return m_strShownPage; }
    wxString FieldText(int field) const; // 0 From, 1 To, 2 Subject, 3 Cc, 4 Bcc
    int AttachmentCount() const;
    // The names the list shows, in its order.
    const std::vector<std::string>& ShownAttachments() const { return m_arrShownAttachments; }
    bool AttachmentsShown() const;
    wxListCtrl& AttachmentList() { return *m_pAttachments; }

private:
    void OnAttachmentActivated(wxListEvent& event);
    std::filesystem::path PreviewFolder() const;
    // The list is as tall as its rows, up to a few; more rows scroll.
    void FitAttachmentList();

    ConversionState& m_state;
    FileTypeIcons& m_icons;
    wxTextCtrl* m_pField[5] = {};
    wxStaticText* m_pAttachmentLabel = nullptr;
    wxListCtrl* m_pAttachments = nullptr;
    CPreviewHtmlWindow* m_pBody = nullptr;
    std::vector<std::string> m_arrShownAttachments;
    std::vector<std::string> m_arrAttachmentPaths;
    std::string m_strShownPage;
};

} // namespace velquin
