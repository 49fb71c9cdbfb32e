// Default mail folders of the mail clients.
#include "frame/DefaultProfilePath.h"

#include <cstdlib>
#include <pugixml.hpp>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace velquin
{
namespace
{

struct ClientHomes
{
    bool SourceSelection::*flag;
    std::vector<const char*> folders; // below the home folder, first existing one wins
    // Where the client keeps its mail when its settings say so: used instead of folders when set; an
    // empty path when it knows none.
    fs::path (*locate)(const fs::path& home) = nullptr;
};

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

// First matching row wins, so a client that sets two family flags (Cone, Mutt and Gnu also set the
// Evolution flag) is found by its own row first. Clients that never ran on this system (Eudora,
// PocoMail, Entourage, Apple Mail...) have no row and get kNoDefaultPath.
const std::vector<ClientHomes>& HomeTable()
{
    static const std::vector<ClientHomes> kTable = {
        {&SourceSelection::m_bThunderbird, {".thunderbird", ".mozilla-thunderbird"}},
        {&SourceSelection::m_bSpicebird, {".spicebird"}},
        {&SourceSelection::m_bOperaMail, {".opera/mail"}},
        {&SourceSelection::m_bSeaMonkey, {".mozilla/seamonkey"}},
        {&SourceSelection::m_bNetscape, {".netscape"}},
        {&SourceSelection::m_bMutt, {"Mail"}},
        {&SourceSelection::m_bCone, {"Mail"}},
        {&SourceSelection::m_bGnu, {"Mail"}},
        {&SourceSelection::m_bEvolution, {".local/share/evolution/mail"}},
        {&SourceSelection::m_bClawsMail, {}, &ClawsMailRoot},
    };
    return kTable;
}

const ClientHomes* RowOf(const ConversionState& state)
{
    // Mozilla Mail also sets the Opera flag; it keeps no folder of Opera's.
    if (state.m_selection.m_bMozillaMail)
        return nullptr;
    for (const ClientHomes& row : HomeTable())
        if (state.m_selection.*row.flag)
            return &row;
    return nullptr;
}

} // namespace

std::string DefaultProfilePath(const ConversionState& state, const fs::path& home)
{
    const ClientHomes* row = RowOf(state);
    if (!row)
        return state.m_selection.m_bNoClientChosen ? std::string() : std::string(kNoDefaultPath);
    if (home.empty())
        return kNoDefaultPath;
    if (row->locate)
    {
        const fs::path root = row->locate(home);
        return root.empty() ? std::string(kNoDefaultPath) : root.string();
    }
    for (const char* folder : row->folders)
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
    return RowOf(state) != nullptr;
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
