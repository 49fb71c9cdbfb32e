// What the save dialogs share: string-table texts for the window, the program's message box by string
// ids, the blue underlined links, and the desktop services (folder and file pickers, opening a folder)
// that tests replace, since the desktop's own pickers cannot be driven under a test display.
#pragma once

#include "state/IFrameServices.h"

#include <functional>
#include <optional>
#include <string>
#include <wx/stattext.h>

class wxMenu;
class wxTextCtrl;

namespace velquin
{

// The string of an id as window text.
wxString ResText(int id);

// The program's single-button box with string-table caption and text, the detail appended to the text.
void ShowStringBox(IFrameServices& frame, int captionId, int textId, MessageIcon icon,
                   const std::string& detail = {});

// A static text drawn as a link (blue, underlined, hand cursor) that calls onClick when clicked.
wxStaticText* MakeLink(wxWindow* parent, const wxString& label, std::function<void()> onClick);

// The pop-up "My menu" with Cut, Copy and Paste for a text field, each enabled as the field allows it
// (a read-only field offers Copy alone); the caller takes ownership.
wxMenu* MakeEditMenu(wxTextCtrl* field);
// Shows that menu on the field's right click and carries out the chosen command on the field.
void BindEditMenu(wxTextCtrl* field);

struct DesktopServices
{
    // A folder chosen in the desktop's folder picker, opened at startFolder; nullopt when cancelled.
    std::function<std::optional<std::string>(wxWindow* parent, const wxString& title,
                                             const std::string& startFolder)>
        pickFolder;
    // A file chosen in the desktop's file picker (forSave: a new name may be typed), opened in startFolder;
    // nullopt when cancelled.
    std::function<std::optional<std::string>(wxWindow* parent, const wxString& title,
                                             const wxString& wildcard, const wxString& defaultName,
                                             bool forSave, const std::string& startFolder)>
        pickFile;
    // Opens a folder in the desktop's file manager; false when it could not.
    std::function<bool(const std::string& folder)> openFolder;
    // Opens a web address (http or https only) in the desktop's browser; false when it is no web
    // address or the browser could not be started.
    std::function<bool(const std::string& url)> openWebLink;
};

// The process's desktop services: the wx pickers and the desktop's opener unless a test replaced them.
DesktopServices& Desktop();

// Where a picker of a dialog opens: the folder of the path the dialog shows (see ChooserStartFolder),
// else the user's home folder.
std::string PickerStartFolder(const wxString& shownPath);

} // namespace velquin
