// The ribbon's command ids and what their buttons show: the label and tooltip from the string table and
// the picture, the same on the ribbon and in the quick access toolbar.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

namespace velquin
{

enum RibbonCommandId : int
{
    kCmdSelectMailbox = 104,
    kCmdSave = 106,
    kCmdExit = 108,
    kCmdSwitchReadingPane = 113,
    kCmdLogReport = 114,
    kCmdUpdateWizard = 117,
    kCmdHelpTopics = 125,
    kCmdKnowledgeBase = 127,
    kCmdSupport = 130,
    kCmdOptions = 32866,
    kCmdStyle = 32869,
    kCmdGoTo = 2005, // the GoTo menu button: Today (32882) and Go to Date (32883)
    kCmdToday = 32882,
    kCmdGoToDate = 32883,
    kCmdAbout = 57664,
};

// A string of the string table.
wxString Text(int id);
// A command's tooltip: the text after the line break of its own string.
wxString Tooltip(int command);
// A picture of the toolkit's art at that size.
wxBitmap Art(const char* id, int size = 32);
// The picture of a command's button; an empty bitmap for a command without one.
wxBitmap CommandArt(int command, int size = 32);

} // namespace velquin
