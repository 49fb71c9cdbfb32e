// RTF writers for message bodies.
#include "mime/RtfBody.h"

#include "mime/HtmlText.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace velquin
{
namespace
{

void AppendUnit(std::string& out, char16_t unit)
{
    // RTF's \u takes a signed 16-bit number; "\'3f" is the '?' that readers without Unicode show.
    char text[16] = {'\\', 'u'};
    char* end = std::to_chars(text + 2, text + 10, int(int16_t(unit))).ptr;
    std::memcpy(end, "\\'3f", 4);
    out.append(text, size_t(end + 4 - text));
}

// One UTF-8 sequence of n bytes as \u escapes; a malformed one goes through the shared converter so it
// becomes U+FFFD exactly as everywhere else.
void AppendUnicode(std::string& out, std::string_view seq)
{
    const auto cont = [&](size_t i) { return (static_cast<unsigned char>(seq[i]) & 0xC0) == 0x80; };
    const unsigned char lead = static_cast<unsigned char>(seq[0]);
    char32_t cp = 0;
    if (seq.size() == 2 && (lead >> 5) == 0x6 && cont(1))
        cp = char32_t(lead & 0x1F) << 6 | (seq[1] & 0x3F);
    else if (seq.size() == 3 && (lead >> 4) == 0xE && cont(1) && cont(2))
        cp = char32_t(lead & 0x0F) << 12 | char32_t(seq[1] & 0x3F) << 6 | (seq[2] & 0x3F);
    else if (seq.size() == 4 && (lead >> 3) == 0x1E && cont(1) && cont(2) && cont(3))
        cp = char32_t(lead & 0x07) << 18 | char32_t(seq[1] & 0x3F) << 12 | char32_t(seq[2] & 0x3F) << 6 |
             (seq[3] & 0x3F);
    const bool wellFormed = (seq.size() == 2 && cp >= 0x80) ||
                            (seq.size() == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                            (seq.size() == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
    if (!wellFormed)
    {
        for (char16_t unit : Utf8ToUtf16(seq))
            AppendUnit(out, unit);
        return;
    }
    if (cp >= 0x10000)
    {
        AppendUnit(out, char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        AppendUnit(out, char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    else
        AppendUnit(out, char16_t(cp));
}

// The bytes AppendEscapedRtf does not copy as they are: RTF's own \\ { }, line ends, tabs and every
// byte of a multi-byte UTF-8 sequence.
constexpr auto kNeedsEscape = []
{
    std::array<bool, 256> table{};
    for (unsigned char c : {'\\', '{', '}', '\r', '\n', '\t'})
        table[c] = true;
    for (size_t c = 0x80; c < 256; ++c)
        table[c] = true;
    return table;
}();

size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// ASCII only on purpose: tag names are ASCII, and the C library's locale-aware calls cost a function
// call per byte of every tag.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string LowerTagName(std::string_view tag)
{
    size_t i = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
    std::string name;
    while (i < tag.size() && IsAsciiAlnum(tag[i]))
        name += AsciiLower(tag[i++]);
    return name;
}

bool IsBreakTag(const std::string& name, bool closing)
{
    if (name == "br")
        return true;
    static const char* kBlocks[] = {"p",  "div", "tr", "li", "h1",    "h2",
                                    "h3", "h4",  "h5", "h6", "table", "pre"};
    if (closing)
        for (const char* b : kBlocks)
            if (name == b)
                return true;
    return false;
}

// An HTML-only piece: kept in a \*\htmltag destination that RTF readers skip.
void AppendHtmlTag(std::string& out, std::string_view html)
{
    out += "{\\*\\htmltag64 ";
    AppendEscapedRtf(out, html, false);
    out += "}";
}

} // namespace

std::string EscapeRtf(std::string_view utf8, bool parBreaks)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 4);
    AppendEscapedRtf(out, utf8, parBreaks);
    return out;
}

namespace
{

// Escapes from p on until out holds limit bytes or the text ends; returns where it stopped, always
// between two of the pieces it escapes, so going on from there gives what one pass would.
const char* EscapeUntil(std::string& out, const char* p, const char* const end, bool parBreaks, size_t limit)
{
    while (p < end && out.size() < limit)
    {
        // Most of a mail body is plain ASCII: find the run and copy it at once.
        const char* run = p;
        const char* const runEnd = p + std::min(size_t(end - p), limit - out.size());
        while (p < runEnd && !kNeedsEscape[static_cast<unsigned char>(*p)])
            ++p;
        out.append(run, size_t(p - run));
        if (p == runEnd)
            continue;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80)
        {
            const size_t n = std::min(Utf8SequenceLength(c), size_t(end - p));
            AppendUnicode(out, std::string_view(p, n));
            p += n;
            continue;
        }
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '{':
            out += "\\{";
            break;
        case '}':
            out += "\\}";
            break;
        case '\n':
            out += parBreaks ? "\\par\r\n" : "\\par ";
            break;
        case '\t':
            out += "\\tab ";
            break;
        default: // '\r': a line break is written at its '\n'
            break;
        }
        ++p;
    }
    return p;
}

} // namespace

void AppendEscapedRtf(std::string& out, std::string_view utf8, bool parBreaks)
{
    EscapeUntil(out, utf8.data(), utf8.data() + utf8.size(), parBreaks, SIZE_MAX);
}

void WriteEscapedRtf(ByteSink& sink, std::string_view utf8, bool parBreaks)
{
    // Pieces of about a MiB: the escaped text, larger than the text itself, is never held whole.
    constexpr size_t kPieceBytes = size_t(1) << 20;
    std::string piece;
    piece.reserve(kPieceBytes + 64);
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end)
    {
        piece.clear();
        p = EscapeUntil(piece, p, end, parBreaks, kPieceBytes);
        sink.Write(piece);
    }
}

std::string RtfDocumentStart(const char* fromKind)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg1252";
    out += fromKind;
    out += " \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fcharset0 Courier New;}}\r\n"
           "{\\colortbl;\\red0\\green0\\blue0;}\r\n\\uc1\\pard\\plain\\f0\\fs20 ";
    return out;
}

std::string HtmlToEncapsulatedRtf(std::string_view html)
{
    std::string out = RtfDocumentStart("\\fromhtml1");
    out.reserve(out.size() + html.size() + html.size() / 2);
    size_t i = 0;
    while (i < html.size())
    {
        const char c = html[i];
        if (c == '<')
        {
            size_t end = html.find('>', i);
            if (html.compare(i, 4, "<!--") == 0)
            {
                const size_t close = html.find("-->", i);
                end = close == std::string_view::npos ? std::string_view::npos : close + 2;
            }
            if (end == std::string_view::npos)
                end = html.size() - 1;
            std::string_view tag = html.substr(i, end - i + 1);
            const std::string name = LowerTagName(tag);
            const bool closing = tag.size() > 1 && tag[1] == '/';
            if (!closing && (name == "style" || name == "script" || name == "head" || name == "title"))
            {
                // The whole element is HTML-only: nothing of it shows in the RTF reading.
                const std::string closeTag = "</" + name;
                size_t j = end + 1;
                while (j < html.size())
                {
                    j = html.find("</", j);
                    if (j == std::string_view::npos)
                        break;
                    std::string probe(html.substr(j, closeTag.size()));
                    std::transform(probe.begin(), probe.end(), probe.begin(), AsciiLower);
                    if (probe == closeTag)
                        break;
                    j += 2;
                }
                size_t stop = j == std::string_view::npos ? html.size() : html.find('>', j);
                stop = stop == std::string_view::npos ? html.size() : stop + 1;
                AppendHtmlTag(out, html.substr(i, stop - i));
                i = stop;
                continue;
            }
            AppendHtmlTag(out, tag);
            if (IsBreakTag(name, closing))
                out += "\\htmlrtf \\par\r\n\\htmlrtf0 ";
            i = end + 1;
            continue;
        }
        if (c == '&')
        {
            const size_t semi = html.find(';', i);
            const std::string decoded = semi != std::string_view::npos && semi - i <= 10
                                            ? DecodeHtmlEntity(html.substr(i + 1, semi - i - 1))
                                            : std::string();
            if (!decoded.empty())
            {
                // The reference itself is HTML; its character is what the RTF reading shows.
                AppendHtmlTag(out, html.substr(i, semi - i + 1));
                out += "\\htmlrtf ";
                AppendEscapedRtf(out, decoded, false);
                out += "\\htmlrtf0 ";
                i = semi + 1;
                continue;
            }
        }
        if (c == '\r' || c == '\n')
        {
            // A source line break is HTML white space; \par inside htmltag gives it back as CRLF.
            if (c == '\n')
                out += "{\\*\\htmltag64 \\par }";
            ++i;
            continue;
        }
        // Plain text: the same characters in both readings, up to the next tag, reference or line end.
        size_t stop = i;
        while (stop < html.size() && html[stop] != '<' && html[stop] != '&' && html[stop] != '\r' &&
               html[stop] != '\n')
            ++stop;
        if (stop == i)
            ++stop;
        AppendEscapedRtf(out, html.substr(i, stop - i), false);
        i = stop;
    }
    out += "}\r\n";
    return out;
}

std::string TextToRtf(std::string_view text)
{
    std::string out = RtfDocumentStart("\\fromtext");
    out.reserve(out.size() + text.size() + text.size() / 8);
    AppendEscapedRtf(out, text, true);
    out += "}\r\n";
    return out;
}

} // namespace velquin
