// Flattening of nested Apple Mail multiparts; see MimeRepair.h for when it applies.
#include "engine/MimeRepair.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <vector>

namespace velquin
{
namespace
{

// Only the start of a message is searched for the end of its header, so a message without a blank line
// is not searched to its end.
constexpr size_t kHeaderSearchLimit = 65536;
constexpr size_t kMaxDelimiterLines = 64;

constexpr std::string_view kPreambleTexts[] = {
    "This is a multi-part message in MIME format.",
    "This is a multipart message in MIME format.",
    "> This message is in MIME format. Since your mail reader does not understand",
};

std::string_view StripTrailing(std::string_view text, std::string_view chars)
{
    const size_t last = text.find_last_not_of(chars);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

struct TopLevel
{
    std::string_view header;
    std::string_view body;
    std::string boundary;
    bool multipart = false; // alternative, mixed or related
};

TopLevel SplitTopLevel(std::string_view message)
{
    TopLevel top;
    const std::string_view window = message.substr(0, std::min(message.size(), kHeaderSearchLimit));
    size_t sep = window.find("\r\n\r\n");
    size_t sepLength = 4;
    if (sep == std::string_view::npos)
    {
        sep = window.find("\n\n");
        sepLength = 2;
    }
    if (sep == std::string_view::npos)
    {
        top.body = message;
        return top;
    }
    top.header = message.substr(0, sep);
    top.body = message.substr(sep + sepLength);

    // Only the line that holds "content-type:" is read; a boundary folded onto the next line is not
    // seen, and such a message is left as it is.
    const std::string lower = LowerAscii(top.header);
    for (size_t h = lower.find("content-type:"); h != std::string::npos; h = lower.find("content-type:", h))
    {
        size_t lineEnd = lower.find('\n', h);
        if (lineEnd == std::string::npos)
            lineEnd = lower.size();
        const std::string_view line = std::string_view(lower).substr(h, lineEnd - h);
        if (Contains(line, "multipart/alternative") || Contains(line, "multipart/mixed") ||
            Contains(line, "multipart/related"))
            top.multipart = true;
        if (const size_t b = line.find("boundary="); b != std::string_view::npos)
        {
            std::string_view value = top.header.substr(h + b + 9, lineEnd - (h + b + 9));
            value = value.substr(0, value.find(';'));
            top.boundary = TrimAscii(value, " \t\"\r\n");
        }
        h = lineEnd;
    }
    return top;
}

bool HasAllPreambleTexts(std::string_view body)
{
    return std::all_of(std::begin(kPreambleTexts), std::end(kPreambleTexts),
                       [&](std::string_view text) { return Contains(body, text); });
}

// Two or more distinct delimiter lines anywhere in the message.
bool HasNestedDelimiters(std::string_view message)
{
    std::vector<std::string> seen;
    size_t pos = 0;
    while (pos < message.size())
    {
        size_t end = message.find('\n', pos);
        if (end == std::string_view::npos)
            end = message.size();
        std::string_view line = TrimAsciiView(message.substr(pos, end - pos), " \t\r\n");
        pos = end + 1;
        if (line.size() >= 4 && line.substr(line.size() - 2) == "--")
            line.remove_suffix(2);
        if (line.size() < 2 || line.substr(0, 2) != "--")
            continue;
        std::string lower = LowerAscii(line);
        if (seen.size() < kMaxDelimiterLines && std::find(seen.begin(), seen.end(), lower) == seen.end())
            seen.push_back(std::move(lower));
    }
    return seen.size() >= 2;
}

// The texts between delimiter lines: each starts after the LF that ends its delimiter line and ends
// before the next delimiter; trailing CR and LF go, empty parts and parts starting with "--" (the text
// after a closing delimiter) are dropped. With stopAtEmpty, the first empty span ends the split.
std::vector<std::string_view> SplitParts(std::string_view text, std::string_view boundary, bool stopAtEmpty)
{
    std::vector<std::string_view> parts;
    const std::string delimiter = "--" + std::string(boundary);
    size_t pos = 0;
    for (;;)
    {
        const size_t d = text.find(delimiter, pos);
        if (d == std::string_view::npos)
            break;
        const size_t lf = text.find('\n', d + delimiter.size());
        if (lf == std::string_view::npos)
            break;
        const size_t start = lf + 1;
        size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end <= start)
        {
            if (stopAtEmpty || end == text.size())
                break;
            pos = end;
            continue;
        }
        const std::string_view part = StripTrailing(text.substr(start, end - start), "\r\n");
        if (!part.empty() && part.substr(0, 2) != "--")
            parts.push_back(part);
        pos = end;
    }
    return parts;
}

std::string_view PartHeader(std::string_view part)
{
    size_t sep = part.find("\r\n\r\n");
    if (sep == std::string_view::npos)
        sep = part.find("\n\n");
    return sep == std::string_view::npos ? part : part.substr(0, sep);
}

std::string_view PartContent(std::string_view part)
{
    if (const size_t sep = part.find("\r\n\r\n"); sep != std::string_view::npos)
        return StripTrailing(part.substr(sep + 4), "\r\n");
    if (const size_t sep = part.find("\n\n"); sep != std::string_view::npos)
        return StripTrailing(part.substr(sep + 2), "\r\n");
    return StripTrailing(part, "\r\n");
}

// Continuation lines joined to their field, CR dropped, every field ended by LF.
std::string Unfold(std::string_view header)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos <= header.size())
    {
        size_t end = header.find('\n', pos);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view line = header.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        out += lines[i];
        const bool continued = i + 1 < lines.size() && !lines[i + 1].empty() &&
                               (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t');
        if (!continued)
            out += '\n';
    }
    return out;
}

// The value of a field of an unfolded header, from after its name (matched as written) to the end of
// its line; false when the field is missing.
bool FieldValue(std::string_view unfolded, std::string_view name, std::string_view& value)
{
    const size_t c = unfolded.find(name);
    if (c == std::string_view::npos)
        return false;
    size_t e = unfolded.find('\n', c);
    if (e == std::string_view::npos)
        e = unfolded.size();
    value = unfolded.substr(c + name.size(), e - c - name.size());
    return true;
}

// A nested multipart's own boundary. It is read to the end of its field and cut at ";": a part header
// that goes on after the boundary must not become part of it, or the nested parts would not be found.
std::string SubBoundary(const std::string& unfolded)
{
    const std::string lower = LowerAscii(unfolded);
    const size_t b = lower.find("boundary=");
    if (b == std::string::npos || b + 9 >= unfolded.size())
        return {};
    std::string_view value = std::string_view(unfolded).substr(b + 9);
    value = value.substr(0, value.find('\n'));
    value = TrimAsciiView(value, " \t\r\n");
    if (!value.empty() && value.front() == '"')
    {
        const size_t close = value.find('"', 1);
        value = value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    else
    {
        value = value.substr(0, value.find(';'));
    }
    return TrimAscii(value, " \t\r\n\"");
}

// The part's file name from its disposition: a quoted value up to its closing quote, else up to ";".
std::string DispositionFileName(std::string_view disposition)
{
    const size_t f = disposition.find("filename=");
    if (f == std::string_view::npos || f + 9 >= disposition.size())
        return {};
    std::string_view value = TrimAsciiView(disposition.substr(f + 9), " \t");
    if (!value.empty() && value.front() == '"')
    {
        const size_t close = value.find('"', 1);
        value = value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    else
    {
        value = value.substr(0, value.find(';'));
    }
    return TrimAscii(value, "\" \t");
}

void AppendRebuiltPart(std::string& body, std::string_view part, const std::string& boundary)
{
    // Fields are read from the part's own header, unfolded, so a folded charset or file name (as
    // Apple Mail writes them) is kept, and a body line that looks like a field is never taken for one.
    const std::string unfolded = Unfold(PartHeader(part));
    std::string contentType = "text/plain";
    std::string_view value;
    if (FieldValue(unfolded, "Content-Type:", value))
    {
        const std::string_view stripped = TrimAsciiView(value, " \t\r\n");
        if (!stripped.empty())
            contentType = std::string(stripped);
    }
    std::string fileName;
    if (FieldValue(unfolded, "Content-Disposition:", value))
        fileName = DispositionFileName(value);

    body += "--" + boundary + "\r\n";
    body += "Content-Type: " + contentType + "\r\n";
    if (fileName.empty())
        body += "Content-Disposition: inline\r\n";
    else
        body += "Content-Disposition: attachment; filename=\"" + fileName + "\"\r\n";
    if (FieldValue(unfolded, "Content-Transfer-Encoding:", value))
        body += "Content-Transfer-Encoding:" + std::string(value) + "\r\n";
    body += "\r\n";
    body += PartContent(part);
    body += "\r\n";
}

std::string Repair(const TopLevel& top)
{
    std::string header(top.header);
    std::string body = NormalizeLineEndings(top.body);

    for (std::string_view text : kPreambleTexts)
    {
        if (body.compare(0, text.size(), text) != 0)
            continue;
        if (const size_t dash = body.find("\n--"); dash != std::string::npos)
            body.erase(0, dash + 1);
        else if (const size_t lf = body.find('\n'); lf != std::string::npos)
            body.erase(0, lf + 1);
        break;
    }

    if (body.empty())
    {
        if (!Contains(header, "Content-Type:"))
            header += "\r\nContent-Type: text/plain; charset=UTF-8";
        return header + "\r\n\r\n";
    }
    if (!top.multipart)
        return header + "\r\n\r\n" + body;

    std::vector<std::string_view> outputParts;
    for (std::string_view part : SplitParts(body, top.boundary, true))
    {
        const std::string sub = SubBoundary(Unfold(PartHeader(part)));
        std::vector<std::string_view> pieces;
        if (!sub.empty())
            pieces = SplitParts(part, sub, false);
        // A part whose nested delimiters cannot be found is kept whole rather than lost.
        if (pieces.empty())
            outputParts.push_back(part);
        else
            outputParts.insert(outputParts.end(), pieces.begin(), pieces.end());
    }

    std::string newBody;
    for (std::string_view part : outputParts)
        AppendRebuiltPart(newBody, part, top.boundary);
    newBody += "--" + top.boundary + "--\r\n";
    return header + "\r\n\r\n" + newBody;
}

} // namespace

bool CrLineEndsToLf(std::string& message)
{
    if (message.find('\n') != std::string::npos || message.find('\r') == std::string::npos)
        return false;
    std::replace(message.begin(), message.end(), '\r', '\n');
    return true;
}

std::string NormalizeLineEndings(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r')
        {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

void RepairMimeStructureInPlace(std::string& message)
{
    const TopLevel top = SplitTopLevel(message);
    // The boundary test comes first: it reads a few bytes, while the other two read the whole message,
    // and almost no message has an Apple Mail boundary.
    const bool nested = !top.boundary.empty() && Contains(LowerAscii(top.boundary), "apple-mail") &&
                        HasAllPreambleTexts(top.body) && HasNestedDelimiters(message);
    if (nested)
        message = Repair(top);
}

void PrepareMessageForImport(std::string& message)
{
    CrLineEndsToLf(message);
    RepairMimeStructureInPlace(message);
}

std::string RepairMimeStructure(std::string_view message)
{
    std::string out(message);
    RepairMimeStructureInPlace(out);
    return out;
}

} // namespace velquin
