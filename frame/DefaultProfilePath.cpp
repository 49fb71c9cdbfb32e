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
    int ConversionState::*flag;
    std::vector<const char*> folders; // below the home folder, first existing one wins
};

// First matching row wins, so a client that sets two family flags (Cone, Mutt and Gnu also set the
// Evolution flag) is found by its own row first. Clients that never ran on this system (Eudora,
// PocoMail, Entourage, Apple Mail...) have no row and get kNoDefaultPath.
const std::vector<ClientHomes>& HomeTable()
{
    static const std::vector<ClientHomes> kTable = {
        {&ConversionState::m_bThunderbird, {".thunderbird", ".mozilla-thunderbird"}},
        {&ConversionState::m_bSpicebird, {".spicebird"}},
        {&ConversionState::m_bOperaMail, {".opera/mail"}},
        {&ConversionState::m_bSeaMonkey, {".mozilla/seamonkey"}},
        {&ConversionState::m_bNetscape, {".netscape"}},
        {&ConversionState::m_bMutt, {"Mail"}},
        {&ConversionState::m_bCone, {"Mail"}},
        {&ConversionState::m_bGnu, {"Mail"}},
        {&ConversionState::m_bEvolution, {".local/share/evolution/mail"}},
        {&ConversionState::m_bClawsMail, {".claws-mail", ".sylpheed-2.0"}},
    };
    return kTable;
}

const ClientHomes* RowOf(const ConversionState& state)
{
    // Mozilla Mail also sets the Opera flag; it keeps no folder of Opera's.
    if (state.m_bMozillaMail)
        return nullptr;
    for (const ClientHomes& row : HomeTable())
        if (state.*row.flag)
            return &row;
    return nullptr;
}

} // namespace

std::string DefaultProfilePath(const ConversionState& state, const fs::path& home)
{
    const ClientHomes* row = RowOf(state);
    if (!row)
        return state.m_bNoClientChosen ? std::string() : std::string(kNoDefaultPath);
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
