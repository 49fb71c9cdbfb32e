// HTML to text by a single forward scan; good enough for a body preview and the plain body of an
// HTML-only mail, not a full HTML parser.
#include "mime/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace velquin
{
namespace
{

// Encodes a code point as UTF-8 in one to four bytes, by range: below 0x80, 0x800, 0x10000, and
// above. For example, 0xE9 becomes 0xC3 (0xC0 | 0xE9 >> 6) followed by 0xA9 (0x80 | 0xE9 & 0x3F).
void AppendCodePoint(std::string& out, unsigned long c)
{
    // References such as "&#0;", "&#xD800;" or "&#x110000;" name no character that UTF-8 can hold,
    // so they become U+FFFD.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Lower(std::string_view s)
{
    // The bytes are cast to unsigned char before std::tolower, because passing a negative char is
    // undefined.
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

struct NamedEntity
{
    const char* name;
    unsigned long code;
};

// Names are compared exactly, so "AMP" or "Amp" are unknown, and the '&' stays in the text as it
// is.
const NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},    {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},     {"euro", 0x20AC}, {"ndash", 0x2013},
    {"mdash", 0x2014}, {"hellip", 0x2026}, {"laquo", 0xAB},   {"raquo", 0xBB},  {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bull", 0x2022}, {"middot", 0xB7},
    {"trade", 0x2122}, {"deg", 0xB0},      {"times", 0xD7},   {"shy", 0xAD},    {"zwnj", 0x200C},
};

// Tags after which the text goes on in a new line.
bool IsBlockTag(const std::string& tag)
{
    // The caller lowers the tag name first. Opening and closing tags alike start a new line.
    static const char* kBlocks[] = {"p",   "div", "tr",    "li",    "h1", "h2", "h3",
                                    "h4",  "h5",  "h6",    "table", "ul", "ol", "blockquote",
                                    "pre", "hr",  "title", "dt",    "dd"};
    for (const char* b : kBlocks)
        if (tag == b)
            return true;
    return false;
}

} // namespace

std::string DecodeHtmlEntity(std::string_view name)
{
    std::string out;
    // Numeric references are "#" followed by decimal digits, or "#x"/"#X" followed by hex digits.
    // "#x41" gives digits "41", then 65, then "A". A lone "#" falls through to the named table and
    // matches nothing.
    if (name.size() > 1 && name[0] == '#')
    {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty() || digits.size() > 8)
            return out;
        char* end = nullptr;
        const unsigned long c = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // Any character strtoul did not consume makes the reference unknown. For example, "#12a"
        // stops at 'a' and gives an empty string.
        if (*end != '\0')
            return out;
        AppendCodePoint(out, c);
        return out;
    }
    for (const auto& e : kEntities)
        if (name == e.name)
        {
            AppendCodePoint(out, e.code);
            break;
        }
    return out;
}

std::string HtmlToText(std::string_view html)
{
    // Room for the whole input up front: the text is rarely longer, so a body of hundreds of MB is not
    // moved to a bigger block half-way, and the pages it never writes to cost no memory.
    std::string out;
    out.reserve(html.size());
    // pendingSpace turns a run of white space into one space. The space is written only before the
    // next visible character, so no line ever ends or starts with it. A preDepth above zero keeps
    // white space exactly as it is.
    bool pendingSpace = false;
    int preDepth = 0;
    auto newline = [&](int maxBlank)
    {
        pendingSpace = false;
        // At most maxBlank empty lines in a row, never at the start.
        int trailing = 0;
        // Counts the CRLF pairs already at the end. After "a\r\n\r\n" the count is 2, so a <br>
        // (2) adds a third CRLF while a block tag (1) adds nothing.
        for (size_t i = out.size(); i >= 2 && out.compare(i - 2, 2, "\r\n") == 0; i -= 2)
            ++trailing;
        if (!out.empty() && trailing <= maxBlank)
            out += "\r\n";
    };
    size_t i = 0;
    while (i < html.size())
    {
        const char c = html[i];
        if (c == '<')
        {
            if (html.compare(i, 4, "<!--") == 0)
            {
                const size_t end = html.find("-->", i + 4);
                // A comment with no "-->" swallows the rest of the input.
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const size_t end = html.find('>', i + 1);
            // A '<' with no '>' after it ends the scan, and the text after it is dropped.
            if (end == std::string_view::npos)
                break;
            std::string_view inside = html.substr(i + 1, end - i - 1);
            const bool closing = !inside.empty() && inside[0] == '/';
            if (closing)
                inside.remove_prefix(1);
            size_t n = 0;
            // Attributes are ignored. Because '!' is allowed, "<!DOCTYPE" gives "!doctype", which
            // matches no case and is dropped.
            while (n < inside.size() &&
                   (std::isalnum(static_cast<unsigned char>(inside[n])) || inside[n] == '!'))
                ++n;
            const std::string tag = Lower(inside.substr(0, n));
            i = end + 1;
            if (!closing && (tag == "style" || tag == "script" || tag == "head"))
            {
                // Skip to the matching end tag; its content is not text.
                const std::string close = "</" + tag;
                size_t j = i;
                while (j < html.size())
                {
                    j = html.find("</", j);
                    // Looks at each "</" in turn and compares it to the close tag ignoring case.
                    // If no close tag is found, the rest of the input is dropped.
                    if (j == std::string_view::npos || Lower(html.substr(j, close.size())) == close)
                        break;
                    j += 2;
                }
                if (j == std::string_view::npos)
                    break;
                const size_t gt = html.find('>', j);
                i = gt == std::string_view::npos ? html.size() : gt + 1;
                continue;
            }
            if (tag == "br")
                newline(2);
            else if (tag == "pre")
            {
                // The depth never goes below zero, so a stray </pre> leaves whitespace collapsing
                // on.
                preDepth += closing ? (preDepth > 0 ? -1 : 0) : 1;
                newline(1);
            }
            else if (IsBlockTag(tag))
                newline(1);
            else if (tag == "td" || tag == "th")
                pendingSpace = !out.empty();
            continue;
        }
        if (c == '&')
        {
            const size_t semi = html.find(';', i + 1);
            // The ';' must lie within 10 bytes of the '&'. If it does not, or the name is unknown,
            // the '&' is written as an ordinary character.
            if (semi != std::string_view::npos && semi - i <= 10)
            {
                const std::string decoded = DecodeHtmlEntity(html.substr(i + 1, semi - i - 1));
                if (!decoded.empty())
                {
                    if (pendingSpace)
                        out += ' ';
                    pendingSpace = false;
                    // A non-breaking space is written directly as a plain space, without going
                    // through pendingSpace. This way "a&nbsp;&nbsp;b" keeps both spaces.
                    out += decoded == "\xC2\xA0" ? std::string(" ") : decoded;
                    i = semi + 1;
                    continue;
                }
            }
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')
        {
            // Inside <pre>, LF becomes CRLF and CR is dropped. Outside, white space at the start
            // or right after a line break is dropped.
            if (preDepth > 0)
            {
                if (c == '\n')
                    out += "\r\n";
                else if (c != '\r')
                    out += c;
            }
            else if (!out.empty() && out.back() != '\n')
                pendingSpace = true;
            ++i;
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        // Every other byte is copied unchanged, so multi-byte UTF-8 passes through whole.
        out += c;
        ++i;
    }
    // Trailing line breaks are trimmed, so the text never ends in an empty line.
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)
        out.resize(out.size() - 2);
    return out;
}

} // namespace velquin
