// Text to escaped HTML.
#include "platform/HtmlEscape.h"

namespace velquin
{

std::string EscapeHtml(std::string_view text, bool lineBreaks)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;"; // understood by HTML and XML readers alike, unlike &apos;
            break;
        case '\r':
            if (!lineBreaks)
                out += c;
            else if (i + 1 < text.size() && text[i + 1] == '\n')
                ; // the LF that follows makes the break
            else
                out += "<br>\r\n";
            break;
        case '\n':
            out += lineBreaks ? "<br>\r\n" : "\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace velquin
