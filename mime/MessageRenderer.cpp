// Rendering of a message into HTML, RTF, text and MIME documents.
#include "mime/MessageRenderer.h"

#include "mime/EmlImporter.h"
#include "mime/HtmlText.h"
#include "mime/RtfBody.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <gmime/gmime.h>
#include <string_view>
#include <vector>

namespace velquin
{
namespace
{

// FILETIME counts 100-ns ticks from 1601. Subtracting this value and dividing by 10,000,000 gives
// Unix seconds.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

std::string Person(const std::string& name, const std::string& address)
{
    if (address.empty())
        return name;
    if (name.empty() || name == address)
        return address;
    return name + " <" + address + ">";
}

// Recipients of the given type are joined with "; " in the message's order. The SMTP address is
// used when there is one, and PR_EMAIL_ADDRESS otherwise.
std::string Recipients(const MapiMessage& message, int32_t type)
{
    std::string out;
    for (const MapiRecipient& r : message.Recipients())
    {
        if (r.props.GetInt(PR_RECIPIENT_TYPE) != type)
            continue;
        const std::string address = r.props.GetText(PR_SMTP_ADDRESS, r.props.GetText(PR_EMAIL_ADDRESS));
        out += (out.empty() ? "" : "; ") + Person(r.props.GetText(PR_DISPLAY_NAME), address);
    }
    return out;
}

// Outlook's long date in English, independent of the user's locale.
std::string SentText(uint64_t fileTime)
{
    // Values below half the epoch value count as having no date, and give an empty string. This
    // includes the 0 from a missing property, so the Sent row is left out.
    if (fileTime < kUnixEpochAsFileTime / 2)
        return {};
    // Integer division drops the fraction of a second. localtime_r applies the process's time
    // zone.
    const std::time_t t = std::time_t((int64_t(fileTime) - int64_t(kUnixEpochAsFileTime)) / 10000000);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    static const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    // Hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 1 PM.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s, %s %d, %d %d:%02d %s", kDays[tm.tm_wday], kMonths[tm.tm_mon],
                  tm.tm_mday, tm.tm_year + 1900, hour12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    return buffer;
}

// Where needle (lower-case ASCII) starts in text at or after from, matching either case; npos if nowhere.
size_t FindAsciiNoCase(std::string_view text, std::string_view needle, size_t from)
{
    // Only the text side is lowered, so the needle must already be lower-case.
    const auto matchesAt = [&](size_t at)
    {
        for (size_t k = 0; k < needle.size(); ++k)
            if (char(std::tolower(static_cast<unsigned char>(text[at + k]))) != needle[k])
                return false;
        return true;
    };
    // Candidates are only the places where needle[0] matches exactly, so that character must have
    // no case. Positions too close to the end for the needle to fit stop the scan.
    for (size_t at = text.find(needle[0], from);
         at != std::string_view::npos && at + needle.size() <= text.size(); at = text.find(needle[0], at + 1))
        if (matchesAt(at))
            return at;
    return std::string_view::npos;
}

// The last place where needle (lower-case ASCII, starting with a character that has no case) starts
// in text, matching either case; npos if nowhere.
size_t FindLastAsciiNoCase(std::string_view text, std::string_view needle)
{
    // Walks back over each exact match of needle[0]. The walk ends after position 0, and
    // candidates too close to the end are skipped.
    for (size_t at = text.rfind(needle[0]); at != std::string_view::npos;
         at = at ? text.rfind(needle[0], at - 1) : std::string_view::npos)
    {
        if (at + needle.size() > text.size())
            continue;
        size_t k = 1;
        while (k < needle.size() && char(std::tolower(static_cast<unsigned char>(text[at + k]))) == needle[k])
            ++k;
        if (k == needle.size())
            return at;
    }
    return std::string_view::npos;
}

// The content of <body>...</body>, or the whole text when it has none.
std::string_view BodyContent(std::string_view html)
{
    // Uses the first "<body" and its '>', and the last "</body". "<html><body
    // class=x>Hi</body></html>" gives "Hi". With no "</body", or one before the '>', the content
    // runs to the end.
    size_t start = FindAsciiNoCase(html, "<body", 0);
    if (start == std::string_view::npos)
        return html;
    start = html.find('>', start);
    if (start == std::string_view::npos)
        return html;
    const size_t end = FindLastAsciiNoCase(html, "</body");
    return html.substr(start + 1,
                       (end == std::string_view::npos || end < start ? html.size() : end) - start - 1);
}

// Whether the attachment is a picture that a "cid:" link of html refers to (and so is inlined).
bool IsInlinedIn(std::string_view html, const MapiAttachment& a)
{
    // Only an attachment with a Content-ID and binary data counts, and only if "cid:" plus that id
    // occurs somewhere in html.
    const std::string cid = a.props.GetText(PR_ATTACH_CONTENT_ID);
    return !cid.empty() && a.props.GetBinary(PR_ATTACH_DATA_BIN) &&
           html.find("cid:" + cid) != std::string_view::npos;
}

// Whether some attachment is referred to by a "cid:" link of html (and so has to be inlined).
bool HasInlinePicture(std::string_view html, const MapiMessage& message)
{
    for (const MapiAttachment& a : message.Attachments())
        if (IsInlinedIn(html, a))
            return true;
    return false;
}

// Each matching attachment is base64-encoded once. Every "cid:" reference to it is replaced by a
// data: URI, whose type falls back to application/octet-stream.
std::string InlinePictures(std::string html, const MapiMessage& message)
{
    for (const MapiAttachment& a : message.Attachments())
    {
        const std::string cid = a.props.GetText(PR_ATTACH_CONTENT_ID);
        const Bytes* data = a.props.GetBinary(PR_ATTACH_DATA_BIN);
        if (cid.empty() || !data)
            continue;
        const std::string ref = "cid:" + cid;
        size_t pos = html.find(ref);
        if (pos == std::string::npos)
            continue;
        gchar* b64 = g_base64_encode(data->data(), data->size());
        const std::string uri =
            "data:" + a.props.GetText(PR_ATTACH_MIME_TAG, "application/octet-stream") + ";base64," + b64;
        // The base64 text is freed with g_free once it has been copied into uri.
        g_free(b64);
        while (pos != std::string::npos)
        {
            html.replace(pos, ref.size(), uri);
            // The search goes on after the inserted URI, so the new text is never searched again.
            pos = html.find(ref, pos + uri.size());
        }
    }
    return html;
}

// One row of the header block: its label and the value it shows.
struct HeaderRow
{
    const char* label;
    std::string_view value;
};

// The rows every document's header block shows, in their order: Sent and Cc only when the message has them.
std::vector<HeaderRow> HeaderRows(const HeaderBlock& h)
{
    // The values are string_views into h, so h must outlive the rows.
    std::vector<HeaderRow> rows{{"From:", h.from}};
    if (!h.sent.empty())
        rows.push_back({"Sent:", h.sent});
    rows.push_back({"To:", h.to});
    if (!h.cc.empty())
        rows.push_back({"Cc:", h.cc});
    rows.push_back({"Subject:", h.subject});
    return rows;
}

} // namespace

HeaderBlock MakeHeaderBlock(const MapiMessage& message)
{
    const PropertyBag& p = message.Props();
    HeaderBlock h;
    // The name falls back from the represented sender to the sender. The address tries the
    // represented SMTP address, then the represented address, then the sender address.
    const std::string name = p.GetText(PR_SENT_REPRESENTING_NAME, p.GetText(PR_SENDER_NAME));
    const std::string address =
        p.GetText(PR_SENT_REPRESENTING_SMTP_ADDRESS,
                  p.GetText(PR_SENT_REPRESENTING_EMAIL_ADDRESS, p.GetText(PR_SENDER_EMAIL_ADDRESS)));
    h.from = Person(name, address);
    // Falls back from submit time to delivery time; if both are missing, the Sent row is dropped.
    h.sent = SentText(uint64_t(p.GetInt(PR_CLIENT_SUBMIT_TIME, p.GetInt(PR_MESSAGE_DELIVERY_TIME))));
    h.to = Recipients(message, MAPI_TO);
    h.cc = Recipients(message, MAPI_CC);
    h.subject = message.Subject();
    return h;
}

void RenderHtmlTo(const MapiMessage& message, ByteSink& sink)
{
    const HeaderBlock h = MakeHeaderBlock(message);
    std::string out = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" +
                      EscapeHtml(h.subject) + "</title>\r\n</head>\r\n<body>\r\n<p>";
    const std::vector<HeaderRow> rows = HeaderRows(h);
    // A "<br>" goes between rows, but not after the last one.
    for (size_t i = 0; i < rows.size(); ++i)
        out += std::string("<b>") + rows[i].label + "</b> " + EscapeHtml(rows[i].value) +
               (i + 1 < rows.size() ? "<br>" : "") + "\r\n";
    out += "</p>\r\n<hr>\r\n";
    sink.Write(out);
    // The body goes out from the message itself, or escaped a piece at a time: never copied whole.
    const std::string_view html = message.HtmlBodyView();
    // An HTML body gives only its <body> content. That content is copied only when a picture must
    // be inlined into it.
    if (!html.empty())
    {
        const std::string_view content = BodyContent(html);
        if (HasInlinePicture(content, message))
            sink.Write(InlinePictures(std::string(content), message));
        else
            sink.Write(content);
    }
    else
    {
        sink.Write("<div>");
        const std::string_view text = message.BodyView();
        constexpr size_t kPieceBytes = size_t(1) << 20;
        for (size_t at = 0; at < text.size();)
        {
            // Pieces are at most 1 MiB. If a piece of 1,048,576 bytes ends in a CR, it is cut to
            // 1,048,575 bytes, and the CR starts the next piece together with its LF.
            size_t n = std::min(kPieceBytes, text.size() - at);
            // A CR and the LF after it make one break: they stay in one piece.
            if (at + n < text.size() && text[at + n - 1] == '\r')
                --n;
            sink.Write(EscapeHtml(text.substr(at, n), true));
            at += n;
        }
        sink.Write("</div>");
    }
    sink.Write("\r\n</body>\r\n</html>\r\n");
}

bool HtmlDocumentShowsAttachment(const MapiMessage& message, const MapiAttachment& attachment)
{
    // The same test RenderHtmlTo makes: only a picture of the HTML body's own content is inlined.
    const std::string_view html = message.HtmlBodyView();
    // Uses the same BodyContent and IsInlinedIn tests as RenderHtmlTo, so an attachment this
    // reports as shown is in fact inlined there.
    return !html.empty() && IsInlinedIn(BodyContent(html), attachment);
}

std::string RenderHtml(const MapiMessage& message)
{
    std::string out;
    StringSink sink(out);
    RenderHtmlTo(message, sink);
    return out;
}

void RenderRtfTo(const MapiMessage& message, ByteSink& sink)
{
    const HeaderBlock h = MakeHeaderBlock(message);
    // The "{" opened by RtfDocumentStart is closed by the final "}" after the body.
    std::string out = RtfDocumentStart("");
    for (const HeaderRow& row : HeaderRows(h))
        out += std::string("{\\b ") + row.label + "}\\tab " + EscapeRtf(row.value, false) + "\\par\r\n";
    out += "\\par\r\n";
    sink.Write(out);
    WriteEscapedRtf(sink, message.BodyView(), true);
    sink.Write("}\r\n");
}

std::string RenderRtf(const MapiMessage& message)
{
    std::string out;
    StringSink sink(out);
    RenderRtfTo(message, sink);
    return out;
}

std::string RenderText(const MapiMessage& message)
{
    const HeaderBlock h = MakeHeaderBlock(message);
    std::string out;
    for (const HeaderRow& row : HeaderRows(h))
        out.append(row.label).append("\t").append(row.value).append("\r\n");
    // A blank line separates the rows from the body. Unlike the HTML and RTF paths, the whole body
    // is copied into the string.
    out += "\r\n" + message.Body() + "\r\n";
    return out;
}

namespace
{

GMimeMessage* BuildMime(const MapiMessage& message);

GMimePart* BinaryPart(const std::string& type, const Bytes& data, const std::string& fileName)
{
    // The type text is parsed only to split it into media type and subtype. Parameters such as a
    // charset are not carried over.
    GMimeContentType* ct = g_mime_content_type_parse(nullptr, type.c_str());
    GMimePart* part = g_mime_part_new_with_type(g_mime_content_type_get_media_type(ct),
                                                g_mime_content_type_get_media_subtype(ct));
    g_object_unref(ct);
    // An empty attachment has no buffer at all, which GMime refuses: it gets an empty stream instead.
    GMimeStream* stream =
        data.empty()
            ? g_mime_stream_mem_new()
            : g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(data.data()), data.size());
    // GMIME_CONTENT_ENCODING_DEFAULT marks the stream as raw bytes. Setting base64 afterwards
    // makes GMime encode them on output.
    GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, wrapper);
    g_object_unref(wrapper);
    // The part keeps its own references, so the local ones are dropped. The caller owns the
    // returned part.
    g_object_unref(stream);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    if (!fileName.empty())
        g_mime_part_set_filename(part, fileName.c_str());
    return part;
}

GMimeTextPart* TextPart(const char* subtype, const std::string& text)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_text_part_set_text(part, text.c_str());
    return part;
}

GMimeMessage* BuildMime(const MapiMessage& message)
{
    const PropertyBag& p = message.Props();
    // The plain body becomes multipart/alternative with the HTML when there is an HTML body. The
    // result becomes the first part of multipart/mixed when there are attachments. Each add keeps
    // its own reference, so the local one is dropped at once.
    GMimeMessage* m = g_mime_message_new(TRUE);
    g_mime_message_set_subject(m, message.Subject().c_str(), "utf-8");
    const std::string fromAddress =
        p.GetText(PR_SENT_REPRESENTING_SMTP_ADDRESS, p.GetText(PR_SENDER_EMAIL_ADDRESS));
    // From is written only when there is an address. Its name comes only from
    // PR_SENT_REPRESENTING_NAME.
    if (!fromAddress.empty())
        g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_FROM, p.GetText(PR_SENT_REPRESENTING_NAME).c_str(),
                                   fromAddress.c_str());
    for (const MapiRecipient& r : message.Recipients())
    {
        const int64_t type = r.props.GetInt(PR_RECIPIENT_TYPE);
        // Any type other than CC or BCC, including a missing one, is added as To.
        const GMimeAddressType kind = type == MAPI_CC    ? GMIME_ADDRESS_TYPE_CC
                                      : type == MAPI_BCC ? GMIME_ADDRESS_TYPE_BCC
                                                         : GMIME_ADDRESS_TYPE_TO;
        const std::string address = r.props.GetText(PR_SMTP_ADDRESS, r.props.GetText(PR_EMAIL_ADDRESS));
        g_mime_message_add_mailbox(m, kind, r.props.GetText(PR_DISPLAY_NAME).c_str(), address.c_str());
    }
    if (const int64_t sent = p.GetInt(PR_CLIENT_SUBMIT_TIME, 0))
    {
        // The date is set only for a non-zero submit time, truncated to seconds. When GLib cannot
        // build the date, none is set.
        GDateTime* dt = g_date_time_new_from_unix_utc((sent - int64_t(kUnixEpochAsFileTime)) / 10000000);
        if (dt)
        {
            g_mime_message_set_date(m, dt);
            g_date_time_unref(dt);
        }
    }
    std::string id = p.GetText(PR_INTERNET_MESSAGE_ID);
    // Surrounding brackets are stripped, so "<a@b>" is stored as "a@b". "<>" has only two
    // characters and is kept as it is.
    if (id.size() > 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    if (!id.empty())
        g_mime_message_set_message_id(m, id.c_str());

    GMimeObject* body = GMIME_OBJECT(TextPart("plain", message.Body()));
    const std::string html = message.HtmlBody();
    if (!html.empty())
    {
        GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
        g_mime_multipart_add(alternative, body);
        g_object_unref(body);
        GMimeTextPart* htmlPart = TextPart("html", html);
        g_mime_multipart_add(alternative, GMIME_OBJECT(htmlPart));
        g_object_unref(htmlPart);
        body = GMIME_OBJECT(alternative);
    }
    if (!message.Attachments().empty())
    {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        for (const MapiAttachment& a : message.Attachments())
        {
            GMimeObject* part;
            if (a.embedded)
            {
                // An embedded message is built recursively and attached as message/rfc822.
                GMimeMessage* inner = BuildMime(*a.embedded);
                part = GMIME_OBJECT(g_mime_message_part_new_with_message("rfc822", inner));
                g_object_unref(inner);
            }
            else
            {
                const Bytes* data = a.props.GetBinary(PR_ATTACH_DATA_BIN);
                const std::string name =
                    a.props.GetText(PR_ATTACH_LONG_FILENAME, a.props.GetText(PR_ATTACH_FILENAME));
                // An attachment without data gets an empty part. Its file name is the long name,
                // or else the short one.
                GMimePart* leaf = BinaryPart(a.props.GetText(PR_ATTACH_MIME_TAG, "application/octet-stream"),
                                             data ? *data : Bytes(), name);
                const std::string cid = a.props.GetText(PR_ATTACH_CONTENT_ID);
                if (!cid.empty())
                    g_mime_part_set_content_id(leaf, cid.c_str());
                part = GMIME_OBJECT(leaf);
            }
            g_mime_multipart_add(mixed, part);
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(m, body);
    g_object_unref(body);
    return m;
}

} // namespace

std::string RenderMime(const MapiMessage& message)
{
    // GMime must be initialised before the first GMime object is made.
    EnsureGMimeReady();
    GMimeMessage* m = BuildMime(message);
    char* text = g_mime_object_to_string(GMIME_OBJECT(m), nullptr);
    // A null result from serialising gives an empty string. The GMime buffer is freed after it is
    // copied.
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(m);
    return out;
}

} // namespace velquin
