// The header-and-boundary pass behind a mail row.
#include "format/MessageSummary.h"

#include "format/CdoMessage.h"
#include "format/MailDate.h"
#include "format/MimeCharset.h"

#include <gmime/gmime.h>

#include <cstring>

namespace velquin
{
namespace
{

// Deeper multiparts are not walked, as in CdoMessage: such a part counts as one attachment.
constexpr int kMaxNesting = 64;

struct Field
{
    std::string_view name;
    std::string_view value; // raw, folds included
};

bool IEquals(std::string_view a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i]))
            return false;
    return true;
}

size_t LineEnd(std::string_view text, size_t pos)
{
    const size_t lf = text.find('\n', pos);
    return lf == std::string_view::npos ? text.size() : lf;
}

// Reads the header block at the start of text and returns the offset of the body. The block ends at
// the first empty line; a line of white space only continues the field before it, a line that is no
// field is passed over, and a leading byte order mark and mbox "From " line are no field.
size_t ReadHeaderBlock(std::string_view text, std::vector<Field>& fields)
{
    bool inField = false;
    size_t pos = static_cast<size_t>(SkipSeparatorLine(text).data() - text.data());
    while (pos < text.size())
    {
        const size_t end = LineEnd(text, pos);
        std::string_view line = text.substr(pos, end - pos);
        const size_t next = std::min(text.size(), end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            return next;
        if (line[0] == ' ' || line[0] == '\t')
        {
            if (!fields.empty() && inField)
            {
                const char* start = fields.back().value.data();
                fields.back().value = std::string_view(start, static_cast<size_t>(text.data() + end - start));
            }
        }
        else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0)
        {
            std::string_view name = line.substr(0, colon);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.remove_suffix(1);
            inField = name.find_first_of(" \t") == std::string_view::npos;
            if (inField)
                fields.push_back({name, text.substr(pos + colon + 1, end - pos - colon - 1)});
        }
        else
        {
            // A line that is no field also takes the continuation lines after it.
            inField = false;
        }
        pos = next;
    }
    return text.size();
}

std::string_view FirstField(const std::vector<Field>& fields, const char* name)
{
    for (const Field& f : fields)
        if (IEquals(f.name, name))
            return f.value;
    return {};
}

bool HasField(const std::vector<Field>& fields, const char* name)
{
    for (const Field& f : fields)
        if (IEquals(f.name, name))
            return true;
    return false;
}

std::string Lower(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        c = g_ascii_tolower(c);
    return out;
}

struct PartType
{
    std::string type = "text", subtype = "plain";
    std::string boundary, name, fileName, disposition;
};

std::string_view Strip(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsTokenChar(char c)
{
    return c > ' ' && c < 0x7f && !std::strchr("()<>@,;:\\\"/[]?=", c);
}

// The plain form nearly all mail uses, read without GMime: "first; name=value; name=\"value\"" in
// ASCII with no comment, escape, RFC 2231 or RFC 2047 syntax. False sends the value to GMime, whose
// parser handles everything else; both give the same result on the plain form.
bool ParsePlainHeader(std::string_view raw, bool slashed, std::string& first,
                      std::vector<std::pair<std::string, std::string>>& params)
{
    for (const char c : raw)
        if (static_cast<unsigned char>(c) >= 0x7f || c == '(' || c == '\\' || c == '*' ||
            (c < ' ' && c != '\t' && c != '\r' && c != '\n'))
            return false;
    if (raw.find("=?") != std::string_view::npos)
        return false;
    std::vector<std::string_view> segments;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= raw.size(); ++i)
    {
        if (i < raw.size() && raw[i] == '"')
            quoted = !quoted;
        if (i == raw.size() || (raw[i] == ';' && !quoted))
        {
            segments.push_back(Strip(raw.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (quoted || segments.empty())
        return false;
    const std::string_view head = segments[0];
    const size_t slash = head.find('/');
    if (slashed ? (slash == std::string_view::npos || slash == 0 || slash + 1 == head.size()) : head.empty())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (!IsTokenChar(head[i]) && !(slashed && i == slash))
            return false;
    first = std::string(head);
    for (size_t i = 1; i < segments.size(); ++i)
    {
        const std::string_view segment = segments[i];
        if (segment.empty())
            continue;
        const size_t eq = segment.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return false;
        const std::string_view name = Strip(segment.substr(0, eq));
        std::string_view value = Strip(segment.substr(eq + 1));
        for (const char c : name)
            if (!IsTokenChar(c))
                return false;
        if (!value.empty() && value.front() == '"')
        {
            if (value.size() < 2 || value.back() != '"' ||
                value.substr(1, value.size() - 2).find('"') != std::string_view::npos)
                return false;
            value = value.substr(1, value.size() - 2);
        }
        else
        {
            for (const char c : value)
                if (!IsTokenChar(c))
                    return false;
        }
        params.emplace_back(Lower(std::string(name).c_str()), std::string(value));
    }
    return true;
}

std::string ParamValue(const std::vector<std::pair<std::string, std::string>>& params, const char* name)
{
    for (const auto& [key, value] : params)
        if (key == name)
            return value;
    return {};
}

// The part's type and names from its fields. The plain form is read directly; any other form goes
// through GMime's type parser and HeaderParameter, so names decode as in the full parse.
PartType ReadPartType(const std::vector<Field>& fields, bool digestChild)
{
    PartType part;
    if (digestChild)
        part.type = "message", part.subtype = "rfc822";
    const bool hasType = HasField(fields, "Content-Type");
    const std::string_view rawType = FirstField(fields, "Content-Type");
    std::string first;
    std::vector<std::pair<std::string, std::string>> params;
    if (hasType && ParsePlainHeader(rawType, true, first, params))
    {
        const size_t slash = first.find('/');
        part.type = Lower(first.substr(0, slash).c_str());
        part.subtype = Lower(first.substr(slash + 1).c_str());
        part.boundary = ParamValue(params, "boundary");
        part.name = ParamValue(params, "name");
    }
    else if (hasType)
    {
        const std::string value(rawType);
        if (GMimeContentType* ct = g_mime_content_type_parse(GMimeReaderOptions(), value.c_str()))
        {
            part.type = Lower(g_mime_content_type_get_media_type(ct));
            part.subtype = Lower(g_mime_content_type_get_media_subtype(ct));
            const char* boundary = g_mime_content_type_get_parameter(ct, "boundary");
            part.boundary = boundary ? boundary : "";
            g_object_unref(ct);
        }
        // RFC 2045 5.2: a type without a subtype is read as plain text, as the full parse reads it.
        const std::string_view head = Strip(rawType.substr(0, rawType.find(';')));
        const size_t slash = head.find('/');
        if (slash == std::string_view::npos || slash == 0 || Strip(head.substr(slash + 1)).empty())
            part.type = "text", part.subtype = "plain", part.boundary.clear();
        part.name = HeaderParameter(rawType, "name");
    }
    const std::string_view rawDisposition = FirstField(fields, "Content-Disposition");
    const bool hasDisposition = HasField(fields, "Content-Disposition");
    params.clear();
    if (hasDisposition && ParsePlainHeader(rawDisposition, false, first, params))
    {
        part.disposition = Lower(first.c_str());
        part.fileName = ParamValue(params, "filename");
    }
    else if (hasDisposition)
    {
        const std::string value(rawDisposition);
        if (GMimeContentDisposition* cd =
                g_mime_content_disposition_parse(GMimeReaderOptions(), value.c_str()))
        {
            part.disposition = Lower(g_mime_content_disposition_get_disposition(cd));
            g_object_unref(cd);
        }
        // Names are read apart from GMime's parse, which cuts encoded words at a padded word and drops
        // the parameters of a header it cannot parse as a whole.
        part.fileName = HeaderParameter(rawDisposition, "filename");
    }
    return part;
}

// A delimiter line: "--" boundary, then "--" for the closing one, then white space only.
enum class Delimiter
{
    None,
    Open,
    Close
};

Delimiter DelimiterKind(std::string_view line, std::string_view boundary)
{
    if (line.size() < boundary.size() + 2 || line[0] != '-' || line[1] != '-' ||
        line.substr(2, boundary.size()) != boundary)
        return Delimiter::None;
    std::string_view rest = line.substr(2 + boundary.size());
    Delimiter kind = Delimiter::Open;
    if (rest.substr(0, 2) == "--")
        kind = Delimiter::Close, rest.remove_prefix(2);
    return rest.find_first_not_of(" \t\r") == std::string_view::npos ? kind : Delimiter::None;
}

// The children of a multipart body: the spans between its delimiter lines (without the line end before
// each delimiter, which belongs to the delimiter). Text before the first delimiter and after the
// closing one is no child; a body that never closes ends its last child at its end.
std::vector<std::string_view> ChildSpans(std::string_view body, const std::string& boundary)
{
    std::vector<std::string_view> spans;
    const std::string marker = "--" + boundary;
    const std::string lineMarker = "\n" + marker;
    size_t open = std::string_view::npos; // start of the current child's text
    size_t lineStart = 0;
    while (lineStart < body.size())
    {
        // Most lines are passed by one search for a line feed followed by the marker.
        size_t line = lineStart;
        if (body.compare(lineStart, marker.size(), marker) != 0)
        {
            const size_t found = body.find(lineMarker, lineStart);
            if (found == std::string_view::npos)
                break;
            line = found + 1;
        }
        const size_t end = LineEnd(body, line);
        const Delimiter kind = DelimiterKind(body.substr(line, end - line), boundary);
        if (kind != Delimiter::None)
        {
            if (open != std::string_view::npos)
            {
                size_t stop = line;
                if (stop > open && body[stop - 1] == '\n')
                    --stop;
                if (stop > open && body[stop - 1] == '\r')
                    --stop;
                spans.push_back(body.substr(open, stop - open));
            }
            if (kind == Delimiter::Close)
                return spans;
            open = std::min(body.size(), end + 1);
        }
        lineStart = end + 1;
    }
    if (open != std::string_view::npos)
        spans.push_back(body.substr(open));
    return spans;
}

void Walk(std::string_view entity, const PartType& type, int depth, std::vector<std::string>& names)
{
    if (type.type == "multipart")
    {
        if (depth >= kMaxNesting)
        {
            names.emplace_back(type.fileName.empty() ? type.name : type.fileName);
            return;
        }
        if (type.boundary.empty())
            return; // no children can be found: nothing to list, as in the full parse
        const bool digest = type.subtype == "digest";
        for (std::string_view child : ChildSpans(entity, type.boundary))
        {
            std::vector<Field> fields;
            const size_t bodyStart = ReadHeaderBlock(child, fields);
            Walk(child.substr(bodyStart), ReadPartType(fields, digest), depth + 1, names);
        }
        return;
    }
    std::string name = type.fileName.empty() ? type.name : type.fileName;
    const bool isMessage = type.type == "message" &&
                           (type.subtype == "rfc822" || type.subtype == "news" || type.subtype == "global");
    const bool isPlain = type.type == "text" && type.subtype == "plain";
    const bool isHtml = type.type == "text" && type.subtype == "html";
    if (isMessage || !name.empty() || type.disposition == "attachment" || (!isPlain && !isHtml))
        names.push_back(std::move(name));
}

std::string Trim(std::string text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

MessageSummary SummarizeMessage(std::string_view message)
{
    GMimeReaderOptions();
    MessageSummary out;
    std::vector<Field> fields;
    const size_t bodyStart = ReadHeaderBlock(message, fields);

    std::vector<std::string> to, from, cc, bcc;
    const Field* subject = nullptr;
    const Field* labels = nullptr;
    const Field* date = nullptr;
    bool receivedSeen = false;
    for (const Field& f : fields)
    {
        if (IEquals(f.name, "To"))
            to.emplace_back(f.value);
        else if (IEquals(f.name, "From"))
            from.emplace_back(f.value);
        else if (IEquals(f.name, "Cc"))
            cc.emplace_back(f.value);
        else if (IEquals(f.name, "Bcc"))
            bcc.emplace_back(f.value);
        else if (!subject && IEquals(f.name, "Subject"))
            subject = &f;
        else if (!labels && IEquals(f.name, "X-Gmail-Labels"))
            labels = &f;
        else if (!date && IEquals(f.name, "Date"))
            date = &f;
        else if (!receivedSeen && IEquals(f.name, "Received"))
        {
            // The newest trace line with a time stamp: after the last ";" (RFC 5321).
            const size_t semicolon = f.value.rfind(';');
            if (semicolon != std::string_view::npos)
            {
                out.dtReceived = ParseMailDate(f.value.substr(semicolon + 1));
                receivedSeen = true;
            }
        }
    }
    out.strTo = FormatAddressHeaders(to);
    out.strFrom = FormatAddressHeaders(from);
    out.strCc = FormatAddressHeaders(cc);
    out.strBcc = FormatAddressHeaders(bcc);
    if (subject)
        out.strSubject = Trim(DecodeHeaderText(subject->value));
    if (labels)
        out.strGmailLabels = Trim(DecodeHeaderText(labels->value));
    if (date)
        out.dtSent = ParseMailDate(date->value);
    // Without a readable Date the mailbox's separator line tells when the message was stored.
    if (!out.dtSent.IsValid())
        if (const auto seconds = SeparatorLineSeconds(message))
            out.dtSent = OleDate::FromTimeT(static_cast<std::time_t>(*seconds));
    Walk(message.substr(bodyStart), ReadPartType(fields, false), 0, out.arrAttachmentNames);
    return out;
}

} // namespace velquin
