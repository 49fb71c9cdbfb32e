// The web-link check of links read from the settings.
#include "platform/WebLink.h"

#include <strings.h>

namespace velquin
{

bool IsWebLink(const std::string& url)
{
    size_t hostStart = 0;
    if (::strncasecmp(url.c_str(), "https://", 8) == 0)
        hostStart = 8;
    else if (::strncasecmp(url.c_str(), "http://", 7) == 0)
        hostStart = 7;
    else
        return false;
    if (url.size() <= hostStart || url[hostStart] == '/')
        return false;
    for (const unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace velquin
