// The product's links and help from the settings.
#include "frame/ProductLinks.h"

#include "VelquinBuildInfo.h"
#include "platform/CRegistry.h"
#include "platform/WebLink.h"

#include <algorithm>
#include <sys/stat.h>

namespace velquin
{
namespace
{

std::string ReadProductString(const char* name)
{
    CRegistry key;
    std::string text;
    if (key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read))
        key.ReadString(name, text);
    return text;
}

} // namespace

ProductLinks ReadProductLinks()
{
    ProductLinks links{ReadProductString("Path"), ReadProductString("Update")};
    CRegistry key;
    uint32_t value = 0;
    if (key.Open(RegRoot::LocalMachine, kProductKey, RegAccess::Read))
    {
        if (key.ReadDword("HelpType", value, true))
            links.nHelpType = static_cast<int>(value);
        // The wizard writes a double word; an installer or a hand-edited file may hold the text "1".
        value = 0;
        links.bAutoUpdate = key.ReadNumber("AutoUpdate", value) && value == 1 ? 1 : 0;
    }
    return links;
}

std::vector<std::filesystem::path> ProgramDataFolders()
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        return {};
    return {program.parent_path().parent_path() / "share" / "velquin", program.parent_path()};
}

std::filesystem::path ResolveHelpBook(const std::filesystem::path& installFolder)
{
    // An empty folder would make the book's path relative to wherever the program was started.
    if (installFolder.empty() || !installFolder.is_absolute())
        return {};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::canonical(installFolder, ec);
    if (ec)
        return {};
    const std::filesystem::path book = std::filesystem::canonical(folder / kHelpBookFile, ec);
    if (ec)
        return {};
    const bool inside =
        std::mismatch(folder.begin(), folder.end(), book.begin(), book.end()).first == folder.end();
    struct stat st
    {
    };
    if (!inside || ::stat(book.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return book;
}

HelpTarget ResolveHelpTopics(int helpType, const std::vector<std::filesystem::path>& dataFolders)
{
    HelpTarget target;
    switch (helpType)
    {
    case 0:
    case 1:
    {
        // An install folder named by the settings is the only place looked at: its book, or none.
        if (const std::string path = ReadProductString("Path"); !path.empty())
            target.path = ResolveHelpBook(path);
        else
            for (const std::filesystem::path& folder : dataFolders)
                if (!(target.path = ResolveHelpBook(folder)).empty())
                    break;
        target.kind = target.path.empty() ? HelpTarget::Kind::NotInstalled : HelpTarget::Kind::Book;
        break;
    }
    case 2:
        target.strUrl = ReadProductString("HelpTypeLink");
        target.kind = IsWebLink(target.strUrl) ? HelpTarget::Kind::WebPage : HelpTarget::Kind::BadLink;
        break;
    default:
        break;
    }
    return target;
}

std::string ReadWebLinkSetting(const char* name)
{
    std::string url = ReadProductString(name);
    return IsWebLink(url) ? url : std::string();
}

AboutSettings ReadAboutSettings()
{
    AboutSettings about;
    // An installer names its edition in the settings; without one the build's own is shown, never an
    // empty line.
    about.strEdition = ReadProductString("Edition");
    if (about.strEdition.empty())
        about.strEdition = VELQUIN_EDITION_TEXT;
    const std::string text = ReadProductString("SupText");
    const std::string link = ReadWebLinkSetting("SupLink");
    if (!text.empty() && !link.empty())
        about.strSupportText = text, about.strSupportLink = link;
    return about;
}

} // namespace velquin
