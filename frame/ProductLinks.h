// The product's links and help as the settings give them: the install folder and update page read when
// the window opens, where Help Topics leads, and the support, knowledge-base and About texts. Every
// address is checked to be a web address before the desktop's browser sees it, and the help book is
// opened only from inside the install folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

// Read once when the main window is made: the Path, Update, HelpType and AutoUpdate values of the
// product key (empty or 0 when the key or a value is missing).
struct ProductLinks
{
    std::string strInstallPath;
    std::string strUpdateLink;
    int nHelpType = 0;   // HelpType, whatever type it is stored as
    int bAutoUpdate = 0; // AutoUpdate is 1, stored as a double word or as the text "1"
};
ProductLinks ReadProductLinks();

// The help book's project file below the install folder.
inline constexpr const char* kHelpBookFile = "help/velquin.hhp";

// The help book of the install folder: its real path when the file is a regular file that lies inside
// the folder once every link is resolved; empty when the folder is empty or the book is missing or
// leads out of it.
std::filesystem::path ResolveHelpBook(const std::filesystem::path& installFolder);

// Where the program's own files may lie, in the order they are looked at: the install folder
// <prefix>/share/velquin beside <prefix>/bin of the running program, then the program's own folder, where
// the build puts a copy of the help book so that a program run from its build folder has its help too.
// Where the help book is looked for when the settings name no install folder. Empty when the running
// program's path cannot be read.
std::vector<std::filesystem::path> ProgramDataFolders();

// What Help Topics does for a HelpType value.
struct HelpTarget
{
    enum class Kind
    {
        Nothing,      // a HelpType with no meaning
        Book,         // show the help book at strPath
        NotInstalled, // the book is missing: say so
        WebPage,      // open strUrl in the browser
        BadLink,      // HelpTypeLink is not a web address: not opened
    };
    Kind kind = Kind::Nothing;
    std::filesystem::path path;
    std::string strUrl;
};

// HelpType 0 and 1 show the help book installed with the program (no online help exists for this
// build; a Linux help viewer cannot show the old compiled help), 2 the HelpTypeLink page, anything
// else nothing. The book is the one of the Path folder when Path is set, else the first one found in
// dataFolders (ProgramDataFolders).
HelpTarget ResolveHelpTopics(int helpType, const std::vector<std::filesystem::path>& dataFolders);

// The support (SupLink) or knowledge-base (KB) address when it is a web address; empty otherwise.
std::string ReadWebLinkSetting(const char* name);

// What the About dialog shows of the settings: SupText and SupLink (only both, and only a web address),
// and Edition (the build's own edition when the settings name none).
struct AboutSettings
{
    std::string strSupportText;
    std::string strSupportLink;
    std::string strEdition;
};
AboutSettings ReadAboutSettings();

} // namespace velquin
