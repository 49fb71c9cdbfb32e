// The product's links and help from the settings.
#include "frame/ProductLinks.h"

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
        value = 0;
        links.bAutoUpdate = key.ReadDword("AutoUpdate", value) && value == 1 ? 1 : 0;
    }
    return links;
}

std::filesystem::path ProgramDataFolder()
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        return {};
    return program.parent_path().parent_path() / "share" / "velquin";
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

HelpTarget ResolveHelpTopics(int helpType, const std::filesystem::path& dataFolder)
{
    HelpTarget target;
    switch (helpType)
    {
    case 0:
    case 1:
    {
        const std::string path = ReadProductString("Path");
        target.path = ResolveHelpBook(path.empty() ? dataFolder : std::filesystem::path(path));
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
    about.strEdition = ReadProductString("Edition");
    const std::string text = ReadProductString("SupText");
    const std::string link = ReadWebLinkSetting("SupLink");
    if (!text.empty() && !link.empty())
        about.strSupportText = text, about.strSupportLink = link;
    return about;
}

} // namespace velquin
