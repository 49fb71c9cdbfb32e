// Links taken from the settings (help, knowledge base, support, update pages) are opened only when they
// are web addresses: a settings file must not be able to make the program open a local file or run a
// program through the desktop's opener.
#pragma once

#include <string>

namespace velquin
{

// True for an "http://" or "https://" address (scheme in any case) with a host and no white space or
// control characters.
bool IsWebLink(const std::string& url);

} // namespace velquin
