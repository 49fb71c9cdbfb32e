// The ribbon's commands and their pictures.
#include "app/RibbonCommands.h"

#include "res/StringTable.h"

#include <wx/artprov.h>

namespace velquin
{

// A string-table entry decoded as UTF-8.
wxString Text(int id)
{
    return wxString::FromUTF8(std::string(GetResourceString(id)));
}

// Returns the text after the first line break. For "A\nB" the result is "B"; a string with no
// break is returned whole.
wxString Tooltip(int command)
{
    const wxString text = Text(command);
    const int lf = text.Find('\n');
    return lf == wxNOT_FOUND ? text : text.Mid(lf + 1);
}

// Toolbar art at a square size, such as 32 by 32.
wxBitmap Art(const char* id, int size)
{
    return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(size, size));
}

// kCmdStyle, kCmdGoTo, kCmdToday and kCmdGoToDate have no case here and get an empty bitmap.
wxBitmap CommandArt(int command, int size)
{
    switch (command)
    {
    case kCmdSelectMailbox:
        return Art(wxART_FILE_OPEN, size);
    case kCmdSave:
        return Art(wxART_FILE_SAVE, size);
    case kCmdExit:
        return Art(wxART_QUIT, size);
    case kCmdSwitchReadingPane:
        return Art(wxART_REPORT_VIEW, size);
    case kCmdLogReport:
        return Art(wxART_LIST_VIEW, size);
    case kCmdUpdateWizard:
        return Art(wxART_REDO, size);
    case kCmdHelpTopics:
        return Art(wxART_HELP, size);
    case kCmdKnowledgeBase:
        return Art(wxART_HELP_BOOK, size);
    case kCmdSupport:
        return Art(wxART_HELP_SETTINGS, size);
    case kCmdAbout:
        return Art(wxART_INFORMATION, size);
    case kCmdOptions:
        return Art(wxART_EDIT, size);
    default:
        return wxBitmap();
    }
}

} // namespace velquin
