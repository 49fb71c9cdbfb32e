// The one place where text is made safe to put inside an HTML page or an XML file (the reading pane, the
// HTML output and the resume file all use it, so a fix to escaping reaches all of them).
#pragma once

#include <string>
#include <string_view>

namespace velquin
{

// Text with &, <, >, " and ' as character references, safe in HTML and XML text and attribute values. With
// lineBreaks set, each line break (CRLF, LF or a lone CR, as old Mac mail has) becomes "<br>" followed by
// CRLF; without it the text's own line ends stay as they are.
std::string EscapeHtml(std::string_view text, bool lineBreaks = false);

} // namespace velquin
