// The one place where text is made safe to put inside an HTML page (the reading pane and the HTML
// output both use it, so a fix to escaping reaches both).
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// Text with &, <, > and " as entities. With lineBreaks set, each line break (CRLF, LF or a lone CR, as
// old Mac mail has) becomes "<br>" followed by CRLF; without it the text's own line ends stay as they are.
std::string EscapeHtml(std::string_view text, bool lineBreaks = false);

} // namespace velquin
