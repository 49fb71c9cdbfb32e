// Default mail folders of the mail clients.
#include "frame/DefaultProfilePath.h"

#include "state/MailClientTable.h"

#include <cstdlib>
#include <pugixml.hpp>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace velquin
{
namespace
{

// Claws Mail and Sylpheed keep their settings in a folder of their own and their mail in the mailbox that
// the settings' folderlist.xml names: the first local ("mh") <folder> whose path (relative to the home
// folder, or absolute) exists. Without one they keep it in ~/Mail, which both offer on their first start.
fs::path ClawsMailRoot(const fs::path& home)
{
    for (const char* settings : {".claws-mail", ".sylpheed-2.0"})
    {
        pugi::xml_document list;
        if (!list.load_file((home / settings / "folderlist.xml").c_str()))
            continue;
        for (const pugi::xml_node folder : list.child("folderlist").children("folder"))
        {
            const std::string path = folder.attribute("path").as_string();
            if (std::string(folder.attribute("type").as_string()) != "mh" || path.empty())
                continue;
            const fs::path root = fs::path(path).is_absolute() ? fs::path(path) : home / path;
            std::error_code ec;
            if (fs::is_directory(root, ec))
                return root;
        }
    }
    std::error_code ec;
    return fs::is_directory(home / "Mail", ec) ? home / "Mail" : fs::path();
}

} // namespace

std::string DefaultProfilePath(const ConversionState& state, const fs::path& home)
{
    if (!HasDefaultProfileLookup(state))
        return NoClientChosen(state.m_selection) ? std::string() : std::string(kNoDefaultPath);
    if (home.empty())
        return kNoDefaultPath;
    if (FindsMailFolderInSettings(state.m_selection))
    {
        const fs::path root = ClawsMailRoot(home);
        return root.empty() ? std::string(kNoDefaultPath) : root.string();
    }
    for (const char* folder : DefaultMailFolders(state.m_selection))
    {
        std::error_code ec;
        const fs::path path = home / folder;
        if (fs::is_directory(path, ec))
            return path.string();
    }
    return kNoDefaultPath;
}

bool HasDefaultProfileLookup(const ConversionState& state)
{
    return FindsMailFolderInSettings(state.m_selection) || !DefaultMailFolders(state.m_selection).empty();
}

fs::path UserHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace velquin
