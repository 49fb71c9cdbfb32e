// The reading pane's page.
#include "frame/PreviewPage.h"

#include "frame/GridFilterText.h"
#include "platform/HtmlEscape.h"

#include <algorithm>
#include <cctype>

namespace velquin
{
namespace
{

// The opening of every page this file builds, declaring UTF-8 so that escaped text and kept HTML
// are read in that encoding.
const char* const kPageHead = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                              "charset=utf-8\"></head><body>";

// Removes on...= attributes from one tag's text.
std::string StripEventAttributes(const std::string& tag)
{
    std::string out;
    size_t i = 0;
    while (i < tag.size())
    {
        // An event attribute is only recognised at a word start after whitespace and beginning
        // with "on" in either case, so "ONLOAD" is caught while a name such as "data-on" is kept.
        const bool atNameStart = i > 0 && std::isspace(static_cast<unsigned char>(tag[i - 1])) &&
                                 (tag[i] == 'o' || tag[i] == 'O') && i + 1 < tag.size() &&
                                 (tag[i + 1] == 'n' || tag[i + 1] == 'N');
        if (!atNameStart)
        {
            out.push_back(tag[i++]);
            continue;
        }
        size_t j = i;
        while (j < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[j])) || tag[j] == '-'))
            ++j;
        size_t k = j;
        while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k])))
            ++k;
        // With no '=' after the name, the word is copied and scanning goes on after it, so a bare
        // attribute such as "open" stays.
        if (k >= tag.size() || tag[k] != '=')
        {
            out.append(tag, i, j - i);
            i = j;
            continue;
        }
        ++k;
        while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k])))
            ++k;
        // A quoted value runs to the same quote character, and an unclosed quote removes the rest
        // of the tag; an unquoted value ends at whitespace or '>'.
        if (k < tag.size() && (tag[k] == '"' || tag[k] == '\''))
        {
            const size_t close = tag.find(tag[k], k + 1);
            k = close == std::string::npos ? tag.size() : close + 1;
        }
        else
        {
            while (k < tag.size() && !std::isspace(static_cast<unsigned char>(tag[k])) && tag[k] != '>')
                ++k;
        }
        // Name, '=' and value are dropped together: `<a href=x onclick="f()">` becomes `<a href=x
        // >`, keeping the space before the attribute.
        i = k;
    }
    return out;
}

} // namespace

std::string StripActiveContent(const std::string& html)
{
    static const char* const kDropped[] = {"script", "style", "object", "embed", "iframe", "frame", "applet"};
    // Tag names are matched in the lowered copy, while output is copied from html at the same
    // positions.
    const std::string lower = LowerAscii(html);
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size())
    {
        // Text between tags is copied unchanged; a '<' with no later '>' makes the rest of the
        // input one tag.
        const size_t open = html.find('<', i);
        if (open == std::string::npos)
        {
            out.append(html, i, std::string::npos);
            break;
        }
        out.append(html, i, open - i);
        const size_t close = html.find('>', open);
        const size_t end = close == std::string::npos ? html.size() : close + 1;
        bool dropped = false;
        for (const char* name : kDropped)
        {
            const size_t len = std::char_traits<char>::length(name);
            if (lower.compare(open + 1, len, name) != 0)
                continue;
            // The name must not be followed by a letter or digit, so "<frameset" is not taken for
            // "frame"; end tags start with '/' and never match here.
            const char after = open + 1 + len < lower.size() ? lower[open + 1 + len] : '>';
            if (std::isalnum(static_cast<unsigned char>(after)))
                continue;
            // The element goes with everything up to its end tag (or to the end of the body).
            const size_t endTag = lower.find(std::string("</") + name, end);
            const size_t endClose = endTag == std::string::npos ? std::string::npos : lower.find('>', endTag);
            // With no end tag, or no '>' after it, everything to the end of the input is dropped.
            i = endClose == std::string::npos ? html.size() : endClose + 1;
            dropped = true;
            break;
        }
        if (dropped)
            continue;
        out += StripEventAttributes(html.substr(open, end - open));
        i = end;
    }
    return out;
}

PreviewPage BuildPreviewPage(const std::string& htmlBody, const std::string& textBody, const std::string& raw)
{
    PreviewPage page;
    // The HTML body is used even when a text body exists; with all three inputs empty the page
    // stays Empty with no html.
    if (!htmlBody.empty())
    {
        page.kind = PreviewKind::Html;
        page.html = std::string(kPageHead) + StripActiveContent(htmlBody) + "</body></html>";
    }
    else if (!textBody.empty() || !raw.empty())
    {
        page.kind = textBody.empty() ? PreviewKind::Raw : PreviewKind::Text;
        page.html = std::string(kPageHead) + "<font face=\"monospace\">" +
                    EscapeHtml(textBody.empty() ? raw : textBody, true) + "</font></body></html>";
    }
    return page;
}

std::vector<std::string> SplitAttachmentNames(const std::string& names)
{
    std::vector<std::string> out;
    size_t start = 0;
    // "a.pdf/b.txt/" yields "a.pdf" and "b.txt": the trailing slash sets start to the size and
    // ends the loop. "a//b" yields an empty middle name, and empty input yields no names.
    while (start < names.size())
    {
        const size_t slash = names.find('/', start);
        const size_t end = slash == std::string::npos ? names.size() : slash;
        out.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace velquin
