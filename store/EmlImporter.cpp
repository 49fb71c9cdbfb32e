// RFC 822 to message model. GMime parses (and decodes RFC 2047 words and RFC 2231 parameters); this
// file maps the parsed message onto the properties that Outlook shows.
//
// Body rules: the first text/plain and the first text/html that are not marked as attachments are the
// bodies; every other leaf part becomes an attachment (an extra text part too, so nothing is lost);
// message/rfc822 parts become embedded messages. Parts after the root of a multipart/related that
// carry a Content-ID are the HTML's inline pictures: hidden attachments rendered in the body.
#include "store/EmlImporter.h"

#include "platform/MimeCharset.h"
#include "platform/TextConv.h"
#include "store/CRdoError.h"
#include "store/CharsetText.h"
#include "store/CompressedRtf.h"
#include "store/HtmlText.h"
#include "store/RtfBody.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// FILETIME counts 100 ns ticks from its own epoch; this constant is the Unix epoch in those ticks:
// 11644473600 seconds times 10,000,000.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

// Built once, on first use, and never freed; every import shares it. GMime is initialised first
// because the options object comes from the library.
GMimeParserOptions* ParserOptions()
{
    // A function-local static runs its initialiser once, even when several threads reach it
    // together.
    static GMimeParserOptions* options = []
    {
        EnsureGMimeReady();
        GMimeParserOptions* o = g_mime_parser_options_new();
        // 8-bit header text in no declared charset: UTF-8 when it is, else what Windows mail uses.
        const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
        // The list must end with nullptr. Charsets are tried in the order given.
        g_mime_parser_options_set_fallback_charsets(o, fallback);
        // The loose modes accept malformed encoded words, parameters and addresses rather than
        // rejecting them. Addresses with no domain are allowed as well.
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_allow_addresses_without_domain(o, TRUE);
        return o;
    }();
    return options;
}

// Converts whole seconds to 100 ns ticks. Any fraction of a second is dropped, and every time at
// or before the FILETIME epoch becomes 0.
uint64_t FileTimeOf(GDateTime* dt)
{
    const gint64 unix = g_date_time_to_unix(dt);
    // FILETIME cannot hold a time before 1601; such a date is nonsense in mail anyway.
    if (unix < -11644473600LL)
        return 0;
    // Example: Unix time 0 gives (0 + 11644473600) × 10,000,000 = 116444736000000000, the same as
    // kUnixEpochAsFileTime.
    return uint64_t(unix + 11644473600LL) * 10000000ULL;
}

// system_clock counts from the Unix epoch. Microseconds times 10 give 100 ns ticks, so the last
// decimal digit of a FILETIME is always 0 here.
uint64_t NowAsFileTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10;
    return kUnixEpochAsFileTime + uint64_t(ticks);
}

// Text from GMime is UTF-8 already, except raw header bytes that no charset claimed.
std::string Utf8(const char* text)
{
    // A missing header value yields an empty string, not an error.
    if (!text)
        return {};
    return DecodeToUtf8(text, nullptr);
}

// Inserts a CR before each LF that lacks one. Existing CRLF pairs and lone CRs are left as they
// are. Example: "a\nb\r\nc" becomes "a\r\nb\r\nc".
std::string ToCrLf(std::string_view text)
{
    std::string out;
    // The extra 1/32 is headroom for inserted CRs. Text with more line breaks than that simply
    // grows the string.
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Strips spaces, tabs, CRs and LFs from both ends. A string made only of these becomes empty.
// Example: " <id@x> \r\n" becomes "<id@x>".
std::string Trim(std::string s)
{
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The encoded bytes of a part in place, when the parser kept them as a window on our own buffer (a
// memory stream with the part's bounds); empty data otherwise.
std::string_view RawInPlace(GMimeStream* stream)
{
    // Only a memory stream has a byte array to point into. Any other stream yields a view with
    // null data(), which tells PartContent to decode through GMime instead.
    if (!stream || !GMIME_IS_STREAM_MEM(stream))
        return {};
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    if (!array)
        return {};
    // bound_end below 0 means the window runs to the end of the array. A larger bound_end is
    // clamped to the array's length.
    const gint64 start = stream->bound_start;
    const gint64 end =
        stream->bound_end < 0 ? gint64(array->len) : std::min(stream->bound_end, gint64(array->len));
    // A start past the end would make a negative length. Returning the empty view falls back to
    // the decoding stream.
    if (start < 0 || start > end)
        return {};
    return std::string_view(reinterpret_cast<const char*>(array->data) + start, size_t(end - start));
}

// The decoded content of a part. Base64, quoted-printable and unencoded content is decoded straight from
// the message buffer into a buffer of the right size; anything else (uuencode, whose "begin" line the
// filter finds) goes through GMime's decoding stream.
Bytes PartContent(GMimePart* part)
{
    // A part with no content gives empty bytes.
    Bytes out;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return out;
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    const std::string_view raw = RawInPlace(g_mime_data_wrapper_get_stream(content));
    const bool direct = encoding == GMIME_CONTENT_ENCODING_DEFAULT ||
                        encoding == GMIME_CONTENT_ENCODING_7BIT || encoding == GMIME_CONTENT_ENCODING_8BIT ||
                        encoding == GMIME_CONTENT_ENCODING_BINARY;
    // The four identity encodings need no decoding, so the in-place bytes are the content.
    if (raw.data() && direct)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
        out.assign(bytes, bytes + raw.size()); // same element type, so one block copy
        return out;
    }
    if (raw.data() && encoding == GMIME_CONTENT_ENCODING_BASE64)
    {
        // Attachments are mostly base64: decoded a group at a time, straight into the result.
        out.resize(Base64DecodedBound(raw.size()));
        out.resize(DecodeBase64Into(raw, out.data()));
        return out;
    }
    if (raw.data() && encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
    {
        // Decoded through a small buffer that stays in cache: sizing the result up front would clear
        // every byte of it first.
        GMimeEncoding state;
        // The decoder state persists across chunks, so an escape split between two chunks still
        // decodes. The last chunk goes to flush so held-back bytes are emitted.
        g_mime_encoding_init_decode(&state, encoding);
        out.reserve(g_mime_encoding_outlen(&state, raw.size()));
        constexpr size_t kChunk = 16384;
        // The scratch buffer gets headroom beyond the output bound for one kChunk of input. It is
        // reused for every chunk.
        const std::unique_ptr<char[]> decoded(new char[g_mime_encoding_outlen(&state, kChunk) + 64]);
        // Example: 40000 raw bytes are decoded as 16384 and 16384 with step, then the last 7232
        // with flush.
        for (size_t at = 0; at < raw.size(); at += kChunk)
        {
            const size_t n = std::min(kChunk, raw.size() - at);
            const size_t got = at + n < raw.size()
                                   ? g_mime_encoding_step(&state, raw.data() + at, n, decoded.get())
                                   : g_mime_encoding_flush(&state, raw.data() + at, n, decoded.get());
            const auto* bytes = reinterpret_cast<const uint8_t*>(decoded.get());
            out.insert(out.end(), bytes, bytes + got);
        }
        return out;
    }
    // Fallback for encodings not handled above, or content that is not in place. write_to_stream
    // decodes by the wrapper's encoding into a temporary memory stream. The bytes are copied out
    // before the stream is released.
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    out.assign(array->data, array->data + array->len);
    g_object_unref(mem);
    return out;
}

// Returns "type/subtype" in lower case, so comparisons such as == "text/plain" also match
// "Text/Plain". Without a content type the result is application/octet-stream.
std::string MimeTypeOf(GMimeObject* object)
{
    GMimeContentType* ct = g_mime_object_get_content_type(object);
    if (!ct)
        return "application/octet-stream";
    // The returned string is newly allocated and is released with g_free after copying.
    char* type = g_mime_content_type_get_mime_type(ct);
    std::string out = type ? type : "application/octet-stream";
    g_free(type);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Needs an exact, already lower-cased type. Any type not among the 15 pairs gets ".dat".
std::string ExtensionForMimeType(const std::string& type)
{
    static const std::pair<const char*, const char*> kKnown[] = {
        {"text/plain", ".txt"},     {"text/html", ".htm"},       {"image/jpeg", ".jpg"},
        {"image/png", ".png"},      {"image/gif", ".gif"},       {"application/pdf", ".pdf"},
        {"text/calendar", ".ics"},  {"text/vcard", ".vcf"},      {"text/x-vcard", ".vcf"},
        {"message/rfc822", ".eml"}, {"application/zip", ".zip"}, {"image/bmp", ".bmp"},
        {"text/rtf", ".rtf"},       {"application/rtf", ".rtf"}, {"text/csv", ".csv"},
    };
    for (const auto& [mime, ext] : kKnown)
        if (type == mime)
            return ext;
    return ".dat";
}

// The HTML now travels as UTF-8: a <meta> that names another charset would make readers mis-decode it.
std::string DeclareUtf8(std::string html)
{
    // Scans windows of at most 4096 bytes starting at pos. Each window is lower-cased only for
    // searching, and edits go to the original html. Lower-casing keeps byte offsets, so pos +
    // offset addresses the same byte in both. The loop stops when a window has no "<meta", or when
    // that tag's '>' lies outside the window.
    size_t pos = 0;
    while (true)
    {
        const auto lower = [](unsigned char c) { return char(std::tolower(c)); };
        std::string head = html.substr(pos, std::min<size_t>(html.size() - pos, 4096));
        std::transform(head.begin(), head.end(), head.begin(), lower);
        const size_t meta = head.find("<meta");
        if (meta == std::string::npos)
            break;
        const size_t end = head.find('>', meta);
        if (end == std::string::npos)
            break;
        const size_t cs = head.find("charset=", meta);
        if (cs != std::string::npos && cs < end)
        {
            // The value starts after "charset=" (8 bytes). One opening quote is skipped, and the
            // value ends at a quote, ';', space, '/' or '>'. This covers both charset="x" and
            // content="text/html; charset=x".
            size_t valueStart = cs + 8;
            if (valueStart < end && (head[valueStart] == '"' || head[valueStart] == '\''))
                ++valueStart;
            size_t valueEnd = valueStart;
            while (valueEnd < end && head[valueEnd] != '"' && head[valueEnd] != '\'' &&
                   head[valueEnd] != ';' && head[valueEnd] != ' ' && head[valueEnd] != '/' &&
                   head[valueEnd] != '>')
                ++valueEnd;
            // Example: `<meta charset="iso-8859-1">` at pos 0 gives cs = 6, valueStart 15 and
            // valueEnd 25. The 10 bytes become "utf-8", and pos = 20 continues after them.
            html.replace(pos + valueStart, valueEnd - valueStart, "utf-8");
            // Moving past the replacement, rather than past '>', lets the next window find the
            // next <meta> even when it sits in the same window.
            pos += valueStart + 5;
        }
        else
            pos += end + 1;
    }
    return html;
}

// Outlook splits "RE: text" into the prefix "RE: " and the normalised subject "text".
void SetSubject(PropertyBag& props, const std::string& subject)
{
    // Only the first ':' counts. The prefix is 1 to 3 letters followed by ": ". Examples: "RE:
    // text" has colon 2 and prefix "RE: ", so the normalised subject is "text". "Re:text" (no
    // space) and "Meeting: x" (colon 7) get no prefix. The normalised subject and the conversation
    // topic are always equal.
    props.SetText(PR_SUBJECT, subject);
    std::string prefix;
    const size_t colon = subject.find(':');
    if (colon != std::string::npos && colon >= 1 && colon <= 3 && colon + 1 < subject.size() &&
        subject[colon + 1] == ' ')
    {
        bool letters = true;
        for (size_t i = 0; i < colon; ++i)
            letters = letters && std::isalpha(static_cast<unsigned char>(subject[i]));
        if (letters)
            prefix = subject.substr(0, colon + 2);
    }
    props.SetText(PR_SUBJECT_PREFIX, prefix);
    props.SetText(PR_NORMALIZED_SUBJECT, subject.substr(prefix.size()));
    props.SetText(PR_CONVERSATION_TOPIC, subject.substr(prefix.size()));
}

Bytes SearchKey(const std::string& address)
{
    std::string key = "SMTP:" + address;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    Bytes out(key.begin(), key.end());
    out.push_back(0);
    return out;
}

// A one-off entry id ([MS-OXCDATA] 2.2.5.1): Outlook resolves an address by it without an address book.
// Flags 0, the one-off provider's UID, version 0, then the bits no-rich-info | Unicode | no-lookup
// (0x0190, big-endian), and name, address type and address as terminated UTF-16LE.
Bytes OneOffEntryId(const std::string& name, const std::string& address)
{
    // The 24 bytes are 4 flag bytes, the 16-byte provider UID, 2 version bytes and 2 flag bytes,
    // matching the layout in the comment above.
    static const uint8_t kHead[] = {0,    0,    0,    0,    0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                    0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02, 0x00, 0x00, 0x01, 0x90};
    Bytes out(std::begin(kHead), std::end(kHead));
    // The null pointer in the middle stands for the address type, written as "SMTP". Each of the
    // three strings ends with a two-byte zero terminator.
    for (const std::string* text : {&name, static_cast<const std::string*>(nullptr), &address})
    {
        const std::u16string units = Utf8ToUtf16(text ? *text : std::string("SMTP"));
        for (char16_t u : units)
        {
            // UTF-16LE: the low byte of each unit comes first.
            out.push_back(uint8_t(u & 0xFF));
            out.push_back(uint8_t(u >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

struct Mailbox
{
    std::string name;
    std::string address;
};

// Flattens groups, in order, into mailboxes appended to out; out is not cleared. A null list adds
// nothing. Members nested more than four groups deep are dropped.
void CollectMailboxes(InternetAddressList* list, std::vector<Mailbox>& out, int depth = 0)
{
    if (!list || depth > 4)
        return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i)
    {
        InternetAddress* ia = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(ia))
            CollectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out, depth + 1);
        else if (INTERNET_ADDRESS_IS_MAILBOX(ia))
            out.push_back({Trim(Utf8(internet_address_get_name(ia))),
                           Trim(Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))))});
    }
}

// sender selects the PR_SENDER_* tags, otherwise the PR_SENT_REPRESENTING_* ones. A mailbox
// without a name uses its address as the display name, and the one-off entry id carries that name
// as well.
void SetAddressee(PropertyBag& props, const Mailbox& box, bool sender)
{
    const std::string display = box.name.empty() ? box.address : box.name;
    props.SetText(sender ? PR_SENDER_NAME : PR_SENT_REPRESENTING_NAME, display);
    props.SetText(sender ? PR_SENDER_ADDRTYPE : PR_SENT_REPRESENTING_ADDRTYPE, "SMTP");
    props.SetText(sender ? PR_SENDER_EMAIL_ADDRESS : PR_SENT_REPRESENTING_EMAIL_ADDRESS, box.address);
    props.SetText(sender ? PR_SENDER_SMTP_ADDRESS : PR_SENT_REPRESENTING_SMTP_ADDRESS, box.address);
    props.SetBinary(sender ? PR_SENDER_SEARCH_KEY : PR_SENT_REPRESENTING_SEARCH_KEY, SearchKey(box.address));
    props.SetBinary(sender ? PR_SENDER_ENTRYID : PR_SENT_REPRESENTING_ENTRYID,
                    OneOffEntryId(display, box.address));
}

// The date of the newest Received header: the text after its last ';'.
GDateTime* ReceivedDate(GMimeObject* object)
{
    // Only the first Received header in list order is used. If that header has no ';', the result
    // is nullptr, and later Received headers are not tried. A non-null result belongs to the
    // caller, which must unref it.
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i)
    {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(h), "Received") != 0)
            continue;
        const char* value = g_mime_header_get_value(h);
        const char* semi = value ? std::strrchr(value, ';') : nullptr;
        if (semi)
            return g_mime_utils_header_decode_date(semi + 1);
        return nullptr;
    }
    return nullptr;
}

// One Importer serves a whole Import call, embedded messages included, because Message recurses
// through AddEmbedded on the same object. The limits and notes are held by reference to the
// caller's EmlImporter, so the Importer must not outlive them.
class Importer
{
public:
    Importer(const EmlImportLimits& limits, std::vector<EmlImportNote>& notes)
        : m_limits(limits), m_notes(notes)
    {
    }

    MapiMessage Message(GMimeMessage* message, int depth);

private:
    // The flags are kept apart from the strings because a body can be present yet empty.
    struct Bodies
    {
        bool havePlain = false;
        bool haveHtml = false;
        std::string plain;
        std::string html;
    };

    void Walk(GMimeObject* object, MapiMessage& out, Bodies& bodies, int depth, bool relatedPart);
    void AddLeaf(GMimePart* part, MapiMessage& out, Bodies& bodies, bool relatedPart);
    void AddEmbedded(GMimeMessagePart* part, MapiMessage& out, int depth);
    std::string DecodeText(GMimePart* part, const Bytes& bytes);
    void Envelope(GMimeMessage* message, MapiMessage& out);
    void Note(const char* code, std::string detail) { m_notes.push_back({code, std::move(detail)}); }

    const EmlImportLimits& m_limits;
    std::vector<EmlImportNote>& m_notes;
    // Counts every object Walk visits across the whole tree, embedded messages included, and is
    // checked against maxParts.
    size_t m_parts = 0;
    // Numbers unnamed attachments across all nesting levels, so their ATT names never repeat
    // within one import.
    int m_unnamed = 0;
};

std::string Importer::DecodeText(GMimePart* part, const Bytes& bytes)
{
    // The charset parameter may be null. The note then names an empty charset.
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    bool lossy = false;
    std::string text = DecodeToUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), charset, &lossy);
    if (lossy)
        Note("charset-fallback", std::string("charset \"") + (charset ? charset : "") + "\"");
    return text;
}

void Importer::Envelope(GMimeMessage* message, MapiMessage& out)
{
    PropertyBag& props = out.Props();
    GMimeObject* object = GMIME_OBJECT(message);
    // Every import is given the class of an ordinary mail.
    props.SetText(PR_MESSAGE_CLASS, "IPM.Note");
    SetSubject(props, Utf8(g_mime_message_get_subject(message)));

    std::vector<Mailbox> from, sender;
    // Sent-representing comes from the first From mailbox. The sender comes from the first Sender
    // mailbox, or from From when there is no Sender. With neither header, no addressee properties
    // are set.
    CollectMailboxes(g_mime_message_get_from(message), from);
    CollectMailboxes(g_mime_message_get_sender(message), sender);
    if (!from.empty())
        SetAddressee(props, from.front(), false);
    if (!sender.empty() || !from.empty())
        SetAddressee(props, sender.empty() ? from.front() : sender.front(), true);

    struct Kind
    {
        InternetAddressList* list;
        int32_t type;
        uint32_t displayTag;
    };
    // Each kind adds its recipients and sets its display list, even when the list is empty.
    // Entries are joined with "; ", using the address when a name is missing. Example: name "A"
    // plus the nameless "b@x" gives "A; b@x".
    const Kind kinds[] = {{g_mime_message_get_to(message), MAPI_TO, PR_DISPLAY_TO},
                          {g_mime_message_get_cc(message), MAPI_CC, PR_DISPLAY_CC},
                          {g_mime_message_get_bcc(message), MAPI_BCC, PR_DISPLAY_BCC}};
    for (const Kind& kind : kinds)
    {
        std::vector<Mailbox> boxes;
        CollectMailboxes(kind.list, boxes);
        std::string display;
        for (const Mailbox& box : boxes)
        {
            MapiRecipient& r = out.AddRecipient(kind.type, box.name, box.address);
            r.props.SetBinary(PR_SEARCH_KEY, SearchKey(box.address));
            r.props.SetBinary(PR_ENTRYID,
                              OneOffEntryId(box.name.empty() ? box.address : box.name, box.address));
            r.props.SetText(PR_TRANSMITTABLE_DISPLAY_NAME, box.name.empty() ? box.address : box.name);
            display += (display.empty() ? "" : "; ") + (box.name.empty() ? box.address : box.name);
        }
        props.SetText(kind.displayTag, display);
    }

    // The Date value stays owned by the message and is not released here. Only the Received date
    // decoded above is unref'd.
    GDateTime* date = g_mime_message_get_date(message);
    GDateTime* received = ReceivedDate(object);
    // A Date header that GMime could not parse leaves no submit time and records its raw text in a
    // note.
    if (date)
        props.SetTime(PR_CLIENT_SUBMIT_TIME, FileTimeOf(date));
    else if (g_mime_object_get_header(object, "Date"))
        Note("bad-date", Utf8(g_mime_object_get_header(object, "Date")));
    // Without a Received header the mail arrived when it was sent, as far as anyone can tell.
    if (received)
        props.SetTime(PR_MESSAGE_DELIVERY_TIME, FileTimeOf(received));
    else if (date)
        props.SetTime(PR_MESSAGE_DELIVERY_TIME, FileTimeOf(date));
    if (received)
        g_date_time_unref(received);
    // Creation and modification times are both the moment of import, read once so the two are
    // identical.
    const uint64_t now = NowAsFileTime();
    props.SetTime(PR_CREATION_TIME, now);
    props.SetTime(PR_LAST_MODIFICATION_TIME, now);

    if (const char* id = g_mime_message_get_message_id(message))
        props.SetText(PR_INTERNET_MESSAGE_ID, "<" + Utf8(id) + ">");
    if (const char* inReplyTo = g_mime_object_get_header(object, "In-Reply-To"))
        props.SetText(PR_IN_REPLY_TO_ID, Trim(Utf8(inReplyTo)));
    if (const char* references = g_mime_object_get_header(object, "References"))
        props.SetText(PR_INTERNET_REFERENCES, Trim(Utf8(references)));

    char* headers = g_mime_object_get_headers(object, nullptr);
    if (headers)
    {
        // The header block is stored with CRLF line ends.
        props.SetText(PR_TRANSPORT_MESSAGE_HEADERS, ToCrLf(Utf8(headers)));
        g_free(headers);
    }

    // 0 is low, 1 is normal and 2 is high. An Importance header wins over X-Priority. Its value is
    // compared by prefix, so "High" and "high; x" both count.
    int32_t importance = 1;
    if (const char* value = g_mime_object_get_header(object, "Importance"))
    {
        if (g_ascii_strncasecmp(Trim(value).c_str(), "high", 4) == 0)
            importance = 2;
        else if (g_ascii_strncasecmp(Trim(value).c_str(), "low", 3) == 0)
            importance = 0;
    }
    else if (const char* priority = g_mime_object_get_header(object, "X-Priority"))
    {
        // Examples: "1 (Highest)" gives 2, "3" gives 1 and "5 (Lowest)" gives 0. Text that is not
        // a number parses as 0 and stays normal.
        const int level = std::atoi(Trim(priority).c_str());
        importance = level == 1 || level == 2 ? 2 : level >= 4 ? 0 : 1;
    }
    props.SetLong(PR_IMPORTANCE, importance);
    // Priority is importance minus one: -1, 0 or 1.
    props.SetLong(PR_PRIORITY, importance - 1);
    props.SetLong(PR_SENSITIVITY, 0);
}

void Importer::AddEmbedded(GMimeMessagePart* part, MapiMessage& out, int depth)
{
    // A message part with no message adds nothing.
    GMimeMessage* inner = g_mime_message_part_get_message(part);
    const char* fileName = g_mime_object_get_content_disposition_parameter(GMIME_OBJECT(part), "filename");
    if (!inner)
        return;
    // Example: with maxNestingDepth 2, messages at depths 1 and 2 are taken apart. A message that
    // would be depth 3 is kept as an .eml file attachment.
    if (depth + 1 > m_limits.maxNestingDepth)
    {
        // Too deep to take apart: keep the whole message as an .eml file so nothing is lost.
        char* text = g_mime_object_to_string(GMIME_OBJECT(inner), nullptr);
        const std::string raw = text ? text : "";
        g_free(text);
        MapiAttachment& a =
            out.AddFileAttachment(fileName ? Utf8(fileName) : "message.eml", Bytes(raw.begin(), raw.end()));
        a.props.SetText(PR_ATTACH_MIME_TAG, "message/rfc822");
        Note("nesting-cut", "a message nested deeper than " + std::to_string(m_limits.maxNestingDepth));
        return;
    }
    // The attachment is named by the inner subject, else by the part's filename, else "Untitled".
    MapiMessage embedded = Message(inner, depth + 1);
    std::string name = embedded.Subject();
    if (name.empty())
        name = fileName ? Utf8(fileName) : "Untitled";
    MapiAttachment& a = out.AddEmbeddedMessage(name, std::move(embedded));
    a.props.SetText(PR_ATTACH_MIME_TAG, "message/rfc822");
}

// A text/plain part becomes the plain body only while no body of either kind exists. A text/html
// part becomes the HTML body whenever there is none yet. So plain-then-HTML alternatives give both
// bodies, while a text/plain after the HTML becomes an attachment. Parts marked as attachments,
// and non-root parts of multipart/related, are never bodies.
void Importer::AddLeaf(GMimePart* part, MapiMessage& out, Bodies& bodies, bool relatedPart)
{
    GMimeObject* object = GMIME_OBJECT(part);
    const std::string type = MimeTypeOf(object);
    const bool attachment = g_mime_part_is_attachment(part);
    // The content is decoded before the body test, because both paths need it. It is then moved
    // into the attachment.
    Bytes data = PartContent(part);

    if (!attachment && !relatedPart)
    {
        if (type == "text/plain" && !bodies.havePlain && !bodies.haveHtml)
        {
            bodies.havePlain = true;
            bodies.plain = DecodeText(part, data);
            return;
        }
        if (type == "text/html" && !bodies.haveHtml)
        {
            bodies.haveHtml = true;
            bodies.html = DeclareUtf8(DecodeText(part, data));
            return;
        }
    }

    std::string fileName = Trim(Utf8(g_mime_part_get_filename(part)));
    if (fileName.empty())
    {
        char name[32];
        // Example: the second unnamed part of the import, of type text/html, becomes
        // "ATT00002.htm".
        std::snprintf(name, sizeof name, "ATT%05d", ++m_unnamed);
        fileName = name + ExtensionForMimeType(type);
    }
    MapiAttachment& a = out.AddFileAttachment(fileName, std::move(data));
    a.props.SetText(PR_ATTACH_MIME_TAG, type);
    // The 8.3 name that old readers show; the long name is the real one.
    std::string ext = a.props.GetText(PR_ATTACH_EXTENSION);
    // The base is the file name with the extension's length cut from its end. The short name is
    // then up to 8 characters of that base followed by up to 4 of the extension.
    std::string base = fileName.substr(0, fileName.size() - ext.size());
    a.props.SetText(PR_ATTACH_FILENAME,
                    std::string(Utf8PrefixChars(base, 8)) + std::string(Utf8PrefixChars(ext, 4)));

    std::string contentId = Trim(Utf8(g_mime_object_get_content_id(object)));
    if (!contentId.empty())
        a.props.SetText(PR_ATTACH_CONTENT_ID, contentId);
    if (const char* location = g_mime_part_get_content_location(part))
        a.props.SetText(PR_ATTACH_CONTENT_LOCATION, Utf8(location));
    // A picture of the HTML body: hidden from the attachment list, shown where the body refers to it.
    const bool inlinePicture = !attachment && !contentId.empty() &&
                               (relatedPart || bodies.html.find("cid:" + contentId) != std::string::npos);
    if (inlinePicture)
    {
        a.props.SetBool(PR_ATTACHMENT_HIDDEN, true);
        a.props.SetLong(PR_ATTACH_FLAGS, ATT_RENDERED_IN_BODY);
    }
    else
        a.props.SetBool(PR_ATTACHMENT_HIDDEN, false);
}

// The part-limit note is written once, on the first part past the limit. That part, later parts
// and their whole subtrees are skipped.
void Importer::Walk(GMimeObject* object, MapiMessage& out, Bodies& bodies, int depth, bool relatedPart)
{
    if (++m_parts > m_limits.maxParts)
    {
        if (m_parts == m_limits.maxParts + 1)
            Note("part-limit", "more than " + std::to_string(m_limits.maxParts) + " MIME parts");
        return;
    }
    if (GMIME_IS_MULTIPART(object))
    {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        GMimeContentType* ct = g_mime_object_get_content_type(object);
        const char* subtype = ct ? g_mime_content_type_get_media_subtype(ct) : nullptr;
        // In multipart/related, each child after the first counts as related. Any other multipart
        // passes its own flag down unchanged. Example: related[alternative[plain, html], image]
        // gives the alternative false, so plain and html are bodies, while the image gets true.
        // Depth is passed unchanged here; only embedded messages raise it.
        const bool related = subtype && g_ascii_strcasecmp(subtype, "related") == 0;
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            Walk(g_mime_multipart_get_part(multipart, i), out, bodies, depth, related ? i > 0 : relatedPart);
    }
    else if (GMIME_IS_MESSAGE_PART(object))
        AddEmbedded(GMIME_MESSAGE_PART(object), out, depth);
    else if (GMIME_IS_PART(object))
        AddLeaf(GMIME_PART(object), out, bodies, relatedPart);
}

// The envelope is set first, the MIME tree is walked next, and the bodies are turned into
// properties last. With no body at all, the plain branch stores an empty text.
MapiMessage Importer::Message(GMimeMessage* message, int depth)
{
    MapiMessage out;
    Envelope(message, out);
    Bodies bodies;
    if (GMimeObject* root = g_mime_message_get_mime_part(message))
        Walk(root, out, bodies, depth, false);

    PropertyBag& props = out.Props();
    // 65001 is the UTF-8 code page; every body and text here is held as UTF-8.
    props.SetLong(PR_INTERNET_CPID, 65001);
    props.SetLong(PR_MESSAGE_CODEPAGE, 65001);
    if (bodies.haveHtml)
    {
        props.SetBinary(PR_HTML, Bytes(bodies.html.begin(), bodies.html.end()));
        // The plain body, when present, wins over text derived from the HTML.
        props.SetText(PR_BODY, bodies.havePlain ? ToCrLf(bodies.plain) : HtmlToText(bodies.html));
        // The lambda keeps its own copy of the text, so it stays usable after bodies goes out of
        // scope.
        props.Set(PR_RTF_COMPRESSED,
                  MapiValue::DeferredBinary([html = bodies.html]
                                            { return CompressRtf(HtmlToEncapsulatedRtf(html)); }));
        props.SetLong(PR_NATIVE_BODY_INFO, NATIVE_BODY_HTML);
    }
    else
    {
        const std::string plain = ToCrLf(bodies.plain);
        props.SetText(PR_BODY, plain);
        props.Set(PR_RTF_COMPRESSED,
                  MapiValue::DeferredBinary([plain] { return CompressRtf(TextToRtf(plain)); }));
        props.SetLong(PR_NATIVE_BODY_INFO, NATIVE_BODY_PLAIN);
    }
    props.SetBool(PR_RTF_IN_SYNC, true);

    // An imported mail was received and has been read: not a draft (unsent) and not bold in the list.
    const bool hasAttachments = !out.Attachments().empty();
    props.SetLong(PR_MESSAGE_FLAGS, MSGFLAG_READ | (hasAttachments ? MSGFLAG_HASATTACH : 0));
    props.SetBool(PR_HASATTACH, hasAttachments);
    return out;
}

} // namespace

// call_once runs g_mime_init once per process. Concurrent first callers wait until it has
// finished.
void EnsureGMimeReady()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

MapiMessage EmlImporter::Import(std::string_view mime)
{
    EnsureGMimeReady();
    // Notes from an earlier import on the same object are discarded.
    m_notes.clear();
    // A GByteArray length is a guint, so larger input cannot be wrapped without copying.
    if (mime.size() > G_MAXUINT)
        throw CRdoError(CRdoError::Code::ImportFailed, "Import",
                        "a message of " + std::to_string(mime.size()) +
                            " bytes is more than one parse can hold");
    // The parser reads the caller's bytes where they are: the array borrows them (taken, then given
    // back unfreed below) and the stream does not own the array. GMime only reads a parser's stream, and
    // every part keeps a window on it, so the array lives until the parsed message is gone.
    GByteArray* borrowed =
        g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(mime.data())), mime.size());
    // The stream only reads the array. Setting the owner to FALSE keeps the stream's unref from
    // freeing the caller's bytes.
    GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(borrowed);
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    // Returns null when no message can be built from the input.
    GMimeMessage* message = g_mime_parser_construct_message(parser, ParserOptions());
    g_object_unref(parser);
    g_object_unref(stream);
    // The message is unref'd before the array is given back, because its parts keep windows on
    // those bytes. Passing FALSE frees the GByteArray header only, never the caller's data.
    const auto release = [&]
    {
        if (message)
            g_object_unref(message);
        g_byte_array_free(borrowed, FALSE);
    };
    if (!message)
    {
        release();
        throw CRdoError(CRdoError::Code::ImportFailed, "Import",
                        "no RFC 822 message in " + std::to_string(mime.size()) + " bytes");
    }
    try
    {
        Importer importer(m_limits, m_notes);
        MapiMessage out = importer.Message(message, 0);
        release();
        return out;
    }
    catch (...)
    {
        // Errors thrown by the Importer still release the message and the borrowed array before
        // they propagate.
        release();
        throw;
    }
}

MapiMessage EmlImporter::ImportFile(const std::filesystem::path& file)
{
    // The whole file is read into memory before parsing, and Import borrows that string only for
    // the call.
    return Import(ReadMessageFile(file));
}

// O_CLOEXEC keeps the descriptor out of child processes. Any open failure throws ImportFailed.
std::string ReadMessageFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CRdoError(CRdoError::Code::ImportFailed, "Import", "cannot open " + file.string());
    const auto readSome = [&](char* into, size_t size)
    {
        while (true)
        {
            // A read interrupted by a signal is retried. Any other error closes the descriptor
            // before throwing, with the system's message.
            const ssize_t n = ::read(fd, into, size);
            if (n >= 0)
                return size_t(n);
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw CRdoError(CRdoError::Code::ImportFailed, "Import",
                            "cannot read " + file.string() + " (" + std::strerror(error) + ")");
        }
    };
    // Read straight into a string of the file's size; a file that grows meanwhile is read to its end.
    struct stat info;
    // A regular file is read into a string of its stat size. Pipes, other special files and a
    // failed fstat start at 0 and rely on the chunk loop below.
    std::string out(::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? size_t(info.st_size) : 0, '\0');
    size_t have = 0;
    while (have < out.size())
    {
        const size_t n = readSome(out.data() + have, out.size() - have);
        if (n == 0)
            break;
        have += n;
    }
    // A file that shrank since fstat ends the first loop early; the resize drops the unread tail.
    out.resize(have);
    // A 64 KiB stack buffer. The loop runs until read returns 0, which picks up growth or content
    // of unknown size.
    char chunk[65536];
    while (const size_t n = readSome(chunk, sizeof chunk))
        out.append(chunk, n);
    ::close(fd);
    return out;
}

} // namespace velquin
