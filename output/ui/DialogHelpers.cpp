// The save dialogs' shared helpers and the desktop services.
#include "output/ui/DialogHelpers.h"

#include "frame/ChooserStartFolder.h"
#include "frame/DefaultProfilePath.h"
#include "platform/WebLink.h"
#include "res/StringTable.h"

#include <memory>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace velquin
{

wxString ResText(int id)
{
    // Resource strings are UTF-8 and are converted here for the controls.
    return wxString::FromUTF8(std::string(GetResourceString(id)));
}

void ShowStringBox(IFrameServices& frame, int captionId, int textId, MessageIcon icon,
                   const std::string& detail)
{
    // detail is appended right after the text with no separator, so callers supply their own
    // spacing; an empty detail leaves the text as it is.
    frame.ShowMessageBox(std::string(GetResourceString(captionId)),
                         std::string(GetResourceString(textId)) + detail, icon, true);
}

wxStaticText* MakeLink(wxWindow* parent, const wxString& label, std::function<void()> onClick)
{
    auto* link = new wxStaticText(parent, wxID_ANY, label);
    link->SetForegroundColour(wxColour(0, 0, 255));
    link->SetFont(link->GetFont().Underlined());
    link->SetCursor(wxCursor(wxCURSOR_HAND));
    // The label is also the control's name, so a link is found by its text; an empty label gives
    // an empty name.
    link->SetName(label);
    // The click fires on release of the left button; onClick is moved into the handler, which
    // keeps it for the link's life.
    link->Bind(wxEVT_LEFT_UP, [onClick = std::move(onClick)](wxMouseEvent&) { onClick(); });
    return link;
}

wxMenu* MakeEditMenu(wxTextCtrl* field)
{
    auto* menu = new wxMenu;
    menu->SetTitle("My menu");
    // Each entry is enabled from the field's state at the moment the menu is built.
    menu->Append(wxID_CUT, "Cut")->Enable(field->CanCut());
    menu->Append(wxID_COPY, "Copy")->Enable(field->CanCopy());
    menu->Append(wxID_PASTE, "Paste")->Enable(field->CanPaste());
    return menu;
}

void BindEditMenu(wxTextCtrl* field)
{
    field->Bind(wxEVT_CONTEXT_MENU,
                [field](wxContextMenuEvent&)
                {
                    // The menu is built afresh at each right click, so its entries match that
                    // moment; the unique_ptr deletes it once PopupMenu returns.
                    std::unique_ptr<wxMenu> menu(MakeEditMenu(field));
                    menu->Bind(wxEVT_MENU,
                               [field](wxCommandEvent& e)
                               {
                                   if (e.GetId() == wxID_CUT)
                                       field->Cut();
                                   else if (e.GetId() == wxID_COPY)
                                       field->Copy();
                                   else if (e.GetId() == wxID_PASTE)
                                       field->Paste();
                               });
                    field->PopupMenu(menu.get());
                });
}

DesktopServices& Desktop()
{
    // As a function-local static, the services are built once on the first call, and every caller
    // gets the same object: a folder chooser, a file chooser, opening a folder, and opening a
    // link, which opens only what IsWebLink accepts.
    static DesktopServices services{
        [](wxWindow* parent, const wxString& title,
           const std::string& startFolder) -> std::optional<std::string>
        {
            // The title is shown whole.
            wxDirDialog dialog(parent, title, wxString::FromUTF8(startFolder),
                               wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
            // Cancelling gives nullopt, so the caller can tell no choice apart from a chosen path.
            if (dialog.ShowModal() != wxID_OK)
                return std::nullopt;
            return dialog.GetPath().utf8_string();
        },
        [](wxWindow* parent, const wxString& title, const wxString& wildcard, const wxString& defaultName,
           bool forSave, const std::string& startFolder) -> std::optional<std::string>
        {
            wxFileDialog dialog(parent, title, wxString::FromUTF8(startFolder), defaultName, wildcard,
                                forSave ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT
                                        : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            if (dialog.ShowModal() != wxID_OK)
                return std::nullopt;
            return dialog.GetPath().utf8_string();
        },
        [](const std::string& folder) { return wxLaunchDefaultApplication(wxString::FromUTF8(folder)); },
        [](const std::string& url)
        { return IsWebLink(url) && wxLaunchDefaultBrowser(wxString::FromUTF8(url)); },
    };
    return services;
}

std::string PickerStartFolder(const wxString& shownPath)
{
    // The start folder comes from the path shown in the field and the user's home folder.
    return ChooserStartFolder(shownPath.utf8_string(), UserHomeFolder());
}

} // namespace velquin
