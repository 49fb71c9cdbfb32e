// The frame of the calendar and task preview dialogs, which give it only their title, labels and item:
// bold labels with their values, the attachment list, the body in an HTML window that runs no scripts and
// loads nothing from outside, and a Close button. The item is filled in once the dialog is up (a one-shot
// timer), so the dialog shows at once. Enter and Esc do not close it, nor does Ctrl+C do anything; the Close
// button and the window's close box do.
#pragma once

#include "frame/FileTypeIcons.h"
#include "frame/ItemPreviewText.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxTextCtrl;
class wxStaticText;
class wxListCtrl;
class wxImageList;
class wxListEvent;

namespace velquin
{

class CPreviewHtmlWindow;

class CItemPreviewDlg : public wxDialog
{
public:
    // Builds the texts of the item; called once, after the dialog is shown.
    using Load = std::function<ItemPreviewText()>;
    // The row values of the texts, in the order of the labels.
    using Rows = std::vector<std::string> (*)(const ItemPreviewText& text);

    // labels: the texts of the value rows, in order ("Subject:", ...).
    CItemPreviewDlg(wxWindow* parent, const wxString& title, const std::vector<wxString>& labels, Load load,
                    Rows rows, FileTypeIcons& icons, wxImageList* fileTypeImages);

    // The value shown in a row, the page of the body and the listed attachment names, for tests.
    wxString FieldText(size_t row) const;
    const std::string& ShownPage() const { return m_strShownPage; }
    int AttachmentCount() const;
    bool AttachmentsShown() const;
    // A double click on the attachment at the index: opened, or the user is told why not.
    void OnAttachmentOpenRequested(long index);
    bool Filled() const { return m_bFilled; }

    // Tells the user (caption, text) that an attachment could not be opened.
    std::function<void(const std::string&, const std::string&)> m_onNotice;

private:
    void Fill();
    void OnCharHook(wxKeyEvent& event);
    void OnAttachmentActivated(wxListEvent& event);

    Load m_load;
    Rows m_rows;
    FileTypeIcons& m_icons;
    std::vector<wxTextCtrl*> m_values;
    wxStaticText* m_pAttachmentLabel = nullptr;
    wxListCtrl* m_pAttachments = nullptr;
    CPreviewHtmlWindow* m_pBody = nullptr;
    wxTimer m_loadTimer;
    std::vector<std::string> m_arrNames;
    std::vector<std::string> m_arrPaths;
    std::string m_strShownPage;
    bool m_bFilled = false;
};

} // namespace velquin
