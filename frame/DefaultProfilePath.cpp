// Default mail folders of the mail clients.
#include "frame/DefaultProfilePath.h"

#include <cstdlib>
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
};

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
        {&SourceSelection::m_bClawsMail, {".claws-mail", ".sylpheed-2.0"}},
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
