// RFC 822 to message model. GMime parses the structure; header texts and file names are decoded from the
// raw headers by our own decoder (each RFC 2047 word on its own), and this file maps the parsed message
// onto the properties that Outlook shows.
//
// Body rules: the first text/html and the first text/plain that are not marked as attachments are the
// bodies, a text/plain after the HTML only when both are alternatives of one multipart/alternative;
// every other leaf part becomes an attachment (an extra text part too, so nothing is lost), except an
// empty last part without a header (a multipart that lost its closing delimiter); message/rfc822 parts
// become embedded messages. A Content-Type that is not "type/subtype" reads as text/plain (RFC 2045).
// Parts after the root of a multipart/related that carry a Content-ID are the HTML's inline pictures:
// hidden attachments rendered in the body.
#include "mime/EmlImporter.h"

#include "format/CdoMessage.h"
#include "format/MailDate.h"
#include "format/MimeCharset.h"
#include "format/PartHeaderEnds.h"
#include "mapi/CompressedRtf.h"
#include "mime/CharsetText.h"
#include "mime/HtmlText.h"
#include "mime/RtfBody.h"
#include "platform/CRdoError.h"
#include "platform/SaveClock.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velquin
{
namespace
{

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

GMimeParserOptions* ParserOptions()
{
    static GMimeParserOptions* options = []
    {
        EnsureGMimeReady();
        GMimeParserOptions* o = g_mime_parser_options_new();
        // 8-bit header text in no declared charset: UTF-8 when it is, else what Windows mail uses.
        const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, fallback);
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_allow_addresses_without_domain(o, TRUE);
        return o;
    }();
    return options;
}

uint64_t FileTimeOf(int64_t unix)
{
    // FILETIME cannot hold a time before 1601; such a date is nonsense in mail anyway.
    if (unix < -11644473600LL)
        return 0;
    return uint64_t(unix + 11644473600LL) * 10000000ULL;
}

uint64_t NowAsFileTime()
{
    if (FixedSaveTime())
        return FileTimeOf(SaveClockNow());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10;
    return kUnixEpochAsFileTime + uint64_t(ticks);
}

// Text from GMime is UTF-8 already, except raw header bytes that no charset claimed.
std::string Utf8(const char* text)
{
    if (!text)
        return {};
    return DecodeToUtf8(text, nullptr);
}

std::string ToCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Readers split the transport headers into fields by appending each continuation line to a copy of the
// field so far (msgconvert's header parser among them), which takes time in proportion to the field's
// lines times its length: a field folded over a million lines was not read in 400 seconds. A field folded
// over more lines than a mailer writes has its continuation lines joined up to the line length RFC 5322
// allows.
constexpr size_t kMaxFoldedLines = 1000;
constexpr size_t kMaxJoinedLineBytes = 998; // without its CR LF

// The header block (CR LF line ends) with each field of more than kMaxFoldedLines continuation lines
// folded again: a CR LF before white space is dropped while the line stays within kMaxJoinedLineBytes.
// Unfolding gives the same value as before (it drops exactly those CR LFs); every other field is kept
// byte for byte.
std::string JoinOverFoldedFields(std::string headers)
{
    // A field's lines, as [begin, end) of the block, each without its CR LF.
    struct Line
    {
        size_t begin, end;
    };
    const auto lineAt = [&headers](size_t pos)
    {
        const size_t crlf = headers.find("\r\n", pos);
        return Line{pos, crlf == std::string::npos ? headers.size() : crlf};
    };
    const auto continues = [&headers](size_t pos)
    { return pos < headers.size() && (headers[pos] == ' ' || headers[pos] == '\t'); };
    // First pass: is there such a field at all? Most blocks are kept as they are, uncopied.
    bool any = false;
    for (size_t pos = 0, run = 0; pos < headers.size() && !any;)
    {
        const Line line = lineAt(pos);
        run = continues(pos) ? run + 1 : 0;
        any = run > kMaxFoldedLines;
        pos = line.end + 2;
    }
    if (!any)
        return headers;
    std::string out;
    out.reserve(headers.size());
    for (size_t pos = 0; pos < headers.size();)
    {
        // One field: its first line and its continuation lines.
        std::vector<Line> lines{lineAt(pos)};
        for (pos = lines.back().end + 2; continues(pos); pos = lines.back().end + 2)
            lines.push_back(lineAt(pos));
        const bool join = lines.size() - 1 > kMaxFoldedLines;
        size_t current = 0; // bytes of the output line being built
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const size_t length = lines[i].end - lines[i].begin;
            if (i > 0 && !(join && current + length <= kMaxJoinedLineBytes))
            {
                out += "\r\n";
                current = 0;
            }
            out.append(headers, lines[i].begin, length);
            current += length;
        }
        if (lines.back().end < headers.size())
            out += "\r\n";
    }
    return out;
}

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
    if (!stream || !GMIME_IS_STREAM_MEM(stream))
        return {};
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    if (!array)
        return {};
    const gint64 start = stream->bound_start;
    const gint64 end =
        stream->bound_end < 0 ? gint64(array->len) : std::min(stream->bound_end, gint64(array->len));
    if (start < 0 || start > end)
        return {};
    return std::string_view(reinterpret_cast<const char*>(array->data) + start, size_t(end - start));
}

// The decoded content of a part, as Bytes (an attachment) or std::string (a text body); with roomForCr
// the buffer has room for a CR before every LF of lines of 16 bytes or more, so ToCrLfInPlace need not
// move it. Base64, quoted-printable and unencoded content is decoded straight
// from the message buffer into a buffer of the right size; anything else (uuencode, whose "begin" line
// the filter finds) goes through GMime's decoding stream.
template <typename Out>
Out PartContent(GMimePart* part, bool roomForCr = false)
{
    using Unit = typename Out::value_type;
    const auto room = [roomForCr](size_t n) { return roomForCr ? n + n / 16 + 64 : n; };
    Out out;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return out;
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    const std::string_view raw = RawInPlace(g_mime_data_wrapper_get_stream(content));
    const bool direct = encoding == GMIME_CONTENT_ENCODING_DEFAULT ||
                        encoding == GMIME_CONTENT_ENCODING_7BIT || encoding == GMIME_CONTENT_ENCODING_8BIT ||
                        encoding == GMIME_CONTENT_ENCODING_BINARY;
    if (raw.data() && direct)
    {
        out.reserve(room(raw.size()));
        const auto* bytes = reinterpret_cast<const Unit*>(raw.data());
        out.assign(bytes, bytes + raw.size()); // same element size, so one block copy
        return out;
    }
    if (raw.data() && encoding == GMIME_CONTENT_ENCODING_BASE64)
    {
        // Attachments are mostly base64: decoded a group at a time, straight into the result.
        out.reserve(room(Base64DecodedBound(raw.size())));
        out.resize(Base64DecodedBound(raw.size()));
        out.resize(DecodeBase64Into(raw, reinterpret_cast<uint8_t*>(out.data())));
        return out;
    }
    if (raw.data() && encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
    {
        // Decoded through a small buffer that stays in cache: sizing the result up front would clear
        // every byte of it first.
        GMimeEncoding state;
        g_mime_encoding_init_decode(&state, encoding);
        out.reserve(room(g_mime_encoding_outlen(&state, raw.size())));
        constexpr size_t kChunk = 16384;
        const std::unique_ptr<char[]> decoded(new char[g_mime_encoding_outlen(&state, kChunk) + 64]);
        for (size_t at = 0; at < raw.size(); at += kChunk)
        {
            const size_t n = std::min(kChunk, raw.size() - at);
            const size_t got = at + n < raw.size()
                                   ? g_mime_encoding_step(&state, raw.data() + at, n, decoded.get())
                                   : g_mime_encoding_flush(&state, raw.data() + at, n, decoded.get());
            const auto* bytes = reinterpret_cast<const Unit*>(decoded.get());
            out.insert(out.end(), bytes, bytes + got);
        }
        return out;
    }
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    out.reserve(room(array->len));
    const auto* bytes = reinterpret_cast<const Unit*>(array->data);
    out.assign(bytes, bytes + array->len);
    g_object_unref(mem);
    return out;
}

// Every LF without a CR before it gets one, in the text's own buffer when its capacity allows (a body of
// hundreds of MB is not copied for a few bytes more per line).
void ToCrLfInPlace(std::string& text)
{
    size_t bare = 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        if (p == begin || p[-1] != '\r')
            ++bare;
    if (bare == 0)
        return;
    size_t from = text.size();
    text.resize(text.size() + bare);
    // Back to front: the write position stays ahead of the read position until every CR is in.
    for (size_t to = text.size(); to != from;)
    {
        const char c = text[--from];
        text[--to] = c;
        if (c == '\n' && (from == 0 || text[from - 1] != '\r'))
            text[--to] = '\r';
    }
}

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
void ReplaceRange(std::string& text, size_t at, size_t length, std::string_view with)
{
    text.replace(at, length, with);
}

void ReplaceRange(Bytes& bytes, size_t at, size_t length, std::string_view with)
{
    const auto first = bytes.begin() + std::ptrdiff_t(at);
    bytes.insert(bytes.erase(first, first + std::ptrdiff_t(length)), with.begin(), with.end());
}

template <typename Html>
Html DeclareUtf8(Html html)
{
    size_t pos = 0;
    while (true)
    {
        const auto lower = [](unsigned char c) { return char(std::tolower(c)); };
        std::string head(html.begin() + std::ptrdiff_t(pos),
                         html.begin() + std::ptrdiff_t(pos + std::min<size_t>(html.size() - pos, 4096)));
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
            size_t valueStart = cs + 8;
            if (valueStart < end && (head[valueStart] == '"' || head[valueStart] == '\''))
                ++valueStart;
            size_t valueEnd = valueStart;
            while (valueEnd < end && head[valueEnd] != '"' && head[valueEnd] != '\'' &&
                   head[valueEnd] != ';' && head[valueEnd] != ' ' && head[valueEnd] != '/' &&
                   head[valueEnd] != '>')
                ++valueEnd;
            ReplaceRange(html, pos + valueStart, valueEnd - valueStart, "utf-8");
            pos += valueStart + 5;
        }
        else
            pos += end + 1;
    }
    return html;
}

// Prefix and normalised subject together stay below this many characters ([MS-OXCMSG] 2.2.1.10).
constexpr size_t kMaxNormalizedSubjectChars = 253;

// Outlook splits "RE: text" into the prefix "RE: " and the normalised subject "text". The subject is kept
// whole once; the normalised subject and the conversation topic, copies of it that Outlook keeps short,
// take only its first characters, so a subject header of many MB is not stored three times over.
void SetSubject(PropertyBag& props, const std::string& subject)
{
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
    const std::string normalized(Utf8PrefixChars(std::string_view(subject).substr(prefix.size()),
                                                 kMaxNormalizedSubjectChars - Utf8Length(prefix)));
    props.SetText(PR_NORMALIZED_SUBJECT, normalized);
    props.SetText(PR_CONVERSATION_TOPIC, normalized);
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
    static const uint8_t kHead[] = {0,    0,    0,    0,    0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                    0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02, 0x00, 0x00, 0x01, 0x90};
    Bytes out(std::begin(kHead), std::end(kHead));
    for (const std::string* text : {&name, static_cast<const std::string*>(nullptr), &address})
    {
        AppendUtf16Le(out, text ? *text : std::string("SMTP"));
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

// Every mailbox of the list, those inside groups included, in the order written. RFC 5322 groups do not
// nest, but GMime parses "a: b: x@y;;" as a group in a group: the walk keeps its own stack, so a hostile
// depth neither overflows the thread's stack nor loses the mailboxes at the bottom.
void CollectMailboxes(InternetAddressList* list, std::vector<Mailbox>& out)
{
    std::vector<std::pair<InternetAddressList*, int>> open;
    if (list)
        open.push_back({list, 0});
    while (!open.empty())
    {
        auto& [current, next] = open.back();
        if (next >= internet_address_list_length(current))
        {
            open.pop_back();
            continue;
        }
        InternetAddress* ia = internet_address_list_get_address(current, next++);
        if (INTERNET_ADDRESS_IS_GROUP(ia))
        {
            if (InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)))
                open.push_back({members, 0});
        }
        else if (INTERNET_ADDRESS_IS_MAILBOX(ia))
            out.push_back({Trim(Utf8(internet_address_get_name(ia))),
                           Trim(Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))))});
    }
}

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

// The date of the newest Received header that carries a time stamp: the text after its last ';'. The
// rows of the mail grid read the same header (MessageSummary), so a row shows the date that is saved.
std::optional<int64_t> ReceivedDate(GMimeObject* object)
{
    for (const std::string& line : RawHeaderValues(object, "Received"))
        if (const size_t semi = line.rfind(';'); semi != std::string::npos)
            return MailDateSeconds(std::string_view(line).substr(semi + 1));
    return std::nullopt;
}

// The header's text, unfolded and with its encoded words decoded each on its own (GMime joins adjacent
// words before decoding and loses the rest of a text after a padded word); fallbackCharset as
// DecodeHeaderText sets it.
std::string DecodedHeader(GMimeObject* object, const char* name, std::string* fallbackCharset)
{
    const std::vector<std::string> raw = RawHeaderValues(object, name);
    return raw.empty() ? std::string() : Trim(DecodeHeaderText(raw.front(), false, fallbackCharset));
}

// The addresses of every header of that name, their encoded words decoded as DecodedHeader does; null
// when there are none. The caller unrefs the list.
InternetAddressList* DecodedAddresses(GMimeObject* object, const char* name)
{
    std::string joined;
    for (const std::string& raw : RawHeaderValues(object, name))
    {
        const std::string decoded = Trim(DecodeHeaderText(raw, true));
        if (!decoded.empty())
            joined += (joined.empty() ? "" : ", ") + decoded;
    }
    return joined.empty() ? nullptr : internet_address_list_parse(ParserOptions(), joined.c_str());
}

// A last part with no header and nothing but white space: what a multipart leaves when its closing
// delimiter is missing and the message ends after one more "--boundary" line. It carries nothing, and
// saved it would be an empty attachment.
bool IsEmptyTrailingPart(GMimeObject* part)
{
    if (!GMIME_IS_PART(part))
        return false;
    GMimeHeaderList* headers = g_mime_object_get_header_list(part);
    if (headers && g_mime_header_list_get_count(headers) > 0)
        return false;
    const Bytes content = PartContent<Bytes>(GMIME_PART(part));
    return std::all_of(content.begin(), content.end(),
                       [](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// A parse of bytes that stay where the caller keeps them: the array borrows them (taken, then given back
// unfreed) and the stream does not own the array. GMime only reads a parser's stream, and every part keeps
// a window on it, so the bytes must live until the parse is gone.
class BorrowedParse
{
public:
    explicit BorrowedParse(std::string_view bytes)
        : m_borrowed(
              g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())), bytes.size()))
    {
        GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(m_borrowed);
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
        message = g_mime_parser_construct_message(parser, ParserOptions());
        g_object_unref(parser);
        g_object_unref(stream);
    }
    BorrowedParse(const BorrowedParse&) = delete;
    BorrowedParse& operator=(BorrowedParse&& other) noexcept
    {
        Release();
        message = std::exchange(other.message, nullptr);
        m_borrowed = std::exchange(other.m_borrowed, nullptr);
        return *this;
    }
    ~BorrowedParse() { Release(); }

    GMimeMessage* message = nullptr;

private:
    void Release()
    {
        if (message)
            g_object_unref(message);
        if (m_borrowed)
            g_byte_array_free(m_borrowed, FALSE);
        message = nullptr;
        m_borrowed = nullptr;
    }

    GByteArray* m_borrowed;
};

// Visits every object of a parse, the embedded messages' too, in document order and without recursion:
// GMime nests multiparts up to 1024 levels.
template <typename Visit>
void ForEachObject(GMimeObject* root, const Visit& visit)
{
    std::vector<GMimeObject*> pending{root};
    while (!pending.empty())
    {
        GMimeObject* object = pending.back();
        pending.pop_back();
        if (!object)
            continue;
        visit(object);
        if (GMIME_IS_MULTIPART(object))
            for (int i = g_mime_multipart_get_count(GMIME_MULTIPART(object)); i-- > 0;)
                pending.push_back(g_mime_multipart_get_part(GMIME_MULTIPART(object), i));
        else if (GMIME_IS_MESSAGE_PART(object))
        {
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
                pending.push_back(GMIME_OBJECT(inner));
        }
        else if (GMIME_IS_MESSAGE(object))
            pending.push_back(g_mime_message_get_mime_part(GMIME_MESSAGE(object)));
    }
}

// The bytes with every NUL inside a header block replaced by U+FFFD; replaced counts them. Each block is
// found where the parse of the same bytes saw its headers: from the first (GMime puts the first at the
// start of a From_ line before it) to the end of the last with its folded lines.
std::string WithoutNulInHeaders(std::string_view mime, GMimeMessage* parsed, size_t& replaced)
{
    std::vector<std::pair<size_t, size_t>> ranges;
    ForEachObject(GMIME_OBJECT(parsed),
                  [&](GMimeObject* object)
                  {
                      GMimeHeaderList* headers = g_mime_object_get_header_list(object);
                      const int count = headers ? g_mime_header_list_get_count(headers) : 0;
                      size_t first = mime.size(), last = 0;
                      for (int i = 0; i < count; ++i)
                      {
                          const gint64 offset =
                              g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, i));
                          if (offset < 0 || size_t(offset) >= mime.size())
                              continue;
                          first = std::min(first, size_t(offset));
                          last = std::max(last, size_t(offset));
                      }
                      if (first > last)
                          return;
                      size_t end = last;
                      do
                      {
                          const size_t newline = mime.find('\n', end);
                          end = newline == std::string_view::npos ? mime.size() : newline + 1;
                      } while (end < mime.size() && (mime[end] == ' ' || mime[end] == '\t'));
                      ranges.emplace_back(first, end);
                  });
    std::sort(ranges.begin(), ranges.end());
    std::string out;
    size_t copied = 0; // mime[0, copied) is in out
    for (const auto& [start, end] : ranges)
        for (size_t at = std::max(start, copied); at < end; ++at)
        {
            if (mime[at] != '\0')
                continue;
            if (out.empty())
                out.reserve(mime.size() + 64);
            out.append(mime.substr(copied, at - copied));
            out += "\xEF\xBF\xBD";
            copied = at + 1;
            ++replaced;
        }
    if (replaced)
        out.append(mime.substr(copied));
    return out;
}

// Bodies up to this size also get a compressed RTF copy, for the readers that show RTF. Past it the copy
// would take as much memory again as the body and hold nothing the body does not; Outlook makes its own
// RTF from the plain or HTML body when it needs one.
constexpr size_t kMaxRtfBodyBytes = size_t(8) << 20;

// How often one import reads parts past GMime's 1024 levels again, each time 1024 levels more; each read
// holds a copy of what lies deeper while its parts are walked, so a hostile message of endless nesting
// costs a bounded number of copies.
constexpr int kMaxReparses = 3;

// The leaf parts of an object, an attached message counting as one part: what the user would miss of
// it. Without recursion, as GMime nests multiparts up to 1024 levels.
size_t CountLeafParts(GMimeObject* root)
{
    size_t leaves = 0;
    std::vector<GMimeObject*> pending{root};
    while (!pending.empty())
    {
        GMimeObject* object = pending.back();
        pending.pop_back();
        if (object && GMIME_IS_MULTIPART(object))
            for (int i = g_mime_multipart_get_count(GMIME_MULTIPART(object)); i-- > 0;)
                pending.push_back(g_mime_multipart_get_part(GMIME_MULTIPART(object), i));
        else if (object)
            ++leaves;
    }
    return leaves;
}

// True when a line of text is the delimiter "--boundary" (or the closing one).
bool HasDelimiterLine(std::string_view text, std::string_view boundary)
{
    const std::string delimiter = "--" + std::string(boundary);
    for (size_t at = text.find(delimiter); at != std::string_view::npos; at = text.find(delimiter, at + 1))
        if (at == 0 || text[at - 1] == '\n')
            return true;
    return false;
}

class Importer
{
public:
    Importer(const EmlImportLimits& limits, std::vector<ItemRepair>& notes) : m_limits(limits), m_notes(notes)
    {
    }

    // separatorSeconds: the date of the mbox separator line in front of a top-level message.
    MapiMessage Message(GMimeMessage* message, int depth, std::optional<int64_t> separatorSeconds = {});

private:
    struct Bodies
    {
        bool havePlain = false;
        bool haveHtml = false;
        std::string plain;                       // CRLF line ends
        Bytes html;                              // UTF-8, as PR_HTML keeps it
        GMimeObject* htmlAlternative = nullptr;  // the multipart/alternative the HTML body came from
        GMimeObject* plainAlternative = nullptr; // and the one the plain body came from
    };

    void Walk(GMimeObject* root, MapiMessage& out, Bodies& bodies, int depth);
    // alternative: the nearest multipart/alternative around the part, null when none.
    void AddLeaf(GMimePart* part, MapiMessage& out, Bodies& bodies, bool relatedPart,
                 GMimeObject* alternative);
    void AddUnsplit(GMimeMultipart* multipart, MapiMessage& out, Bodies& bodies, int depth);
    void AddEmbedded(GMimeMessage* inner, const char* fileName, MapiMessage& out, int depth);
    std::string BodyText(GMimePart* part, bool crlf);
    Bytes HtmlBody(GMimePart* part);
    void DecodeText(GMimeObject* object, std::string& text);
    void Envelope(GMimeMessage* message, MapiMessage& out, std::optional<int64_t> separatorSeconds);
    void Note(RepairCode code, std::string detail) { m_notes.push_back({code, std::move(detail)}); }
    // The file name the part gives itself (PartFileName), a NUL in it named as replaced.
    std::string NamedFileName(GMimeObject* object)
    {
        size_t nuls = 0;
        std::string name = Trim(PartFileName(object, &nuls));
        if (nuls)
            Note(RepairCode::NulReplaced,
                 std::to_string(nuls) + " NUL bytes in the file name \"" + name + "\" became U+FFFD");
        return name;
    }
    std::string UnnamedFileName(const std::string& type)
    {
        char name[32];
        std::snprintf(name, sizeof name, "ATT%05d", ++m_unnamed);
        return name + ExtensionForMimeType(type);
    }

public:
    // The leaf parts (an attached message counting as one) that the part limit left out.
    size_t LeftOut() const { return m_leftOut; }

private:
    const EmlImportLimits& m_limits;
    std::vector<ItemRepair>& m_notes;
    size_t m_parts = 0;
    size_t m_leftOut = 0;
    int m_unnamed = 0;
    int m_reparses = 0; // parts read again past the parser's depth (AddUnsplit)
};

void Importer::DecodeText(GMimeObject* object, std::string& text)
{
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    bool lossy = false;
    DecodeToUtf8InPlace(text, charset, &lossy);
    if (lossy)
        Note(RepairCode::CharsetFallback, std::string("charset \"") + (charset ? charset : "") + "\"");
    if (const size_t nuls = ReplaceNulCharacters(text))
        Note(RepairCode::NulReplaced, std::to_string(nuls) + " NUL characters of a text body became U+FFFD");
}

// Decoded in as few copies as the size allows: a body of hundreds of MB is held once, not three times.
std::string Importer::BodyText(GMimePart* part, bool crlf)
{
    std::string text = PartContent<std::string>(part, crlf);
    DecodeText(GMIME_OBJECT(part), text);
    if (crlf)
        ToCrLfInPlace(text);
    return text;
}

// The HTML body as PR_HTML keeps it. A body that is UTF-8 already and has no NUL is decoded straight into
// those bytes: a big HTML body is never held twice, as a text and as its bytes.
Bytes Importer::HtmlBody(GMimePart* part)
{
    Bytes html = PartContent<Bytes>(part);
    const std::string_view view(reinterpret_cast<const char*>(html.data()), html.size());
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    if (IsKeptAsUtf8(view, charset) && view.find('\0') == std::string_view::npos)
        return DeclareUtf8(std::move(html));
    std::string text(view);
    Bytes().swap(html);
    DecodeText(GMIME_OBJECT(part), text);
    text = DeclareUtf8(std::move(text));
    return Bytes(text.begin(), text.end());
}

void Importer::Envelope(GMimeMessage* message, MapiMessage& out, std::optional<int64_t> separatorSeconds)
{
    PropertyBag& props = out.Props();
    GMimeObject* object = GMIME_OBJECT(message);
    props.SetText(PR_MESSAGE_CLASS, "IPM.Note");
    std::string guessed; // the charset of a subject word that was not in it
    SetSubject(props, DecodedHeader(object, "Subject", &guessed));
    if (!guessed.empty())
        Note(RepairCode::CharsetFallback, "subject: charset \"" + guessed + "\"");

    struct Kind
    {
        const char* header;
        int32_t type;
        uint32_t displayTag;
    };
    const Kind kinds[] = {{"From", 0, 0},
                          {"Sender", 0, 0},
                          {"To", MAPI_TO, PR_DISPLAY_TO},
                          {"Cc", MAPI_CC, PR_DISPLAY_CC},
                          {"Bcc", MAPI_BCC, PR_DISPLAY_BCC}};
    std::vector<Mailbox> boxes[std::size(kinds)];
    for (size_t k = 0; k < std::size(kinds); ++k)
        if (InternetAddressList* list = DecodedAddresses(object, kinds[k].header))
        {
            CollectMailboxes(list, boxes[k]);
            g_object_unref(list);
        }
    const std::vector<Mailbox>& from = boxes[0];
    const std::vector<Mailbox>& sender = boxes[1];
    if (!from.empty())
        SetAddressee(props, from.front(), false);
    if (!sender.empty() || !from.empty())
        SetAddressee(props, sender.empty() ? from.front() : sender.front(), true);

    for (size_t k = 2; k < std::size(kinds); ++k)
    {
        const Kind& kind = kinds[k];
        std::string display;
        for (const Mailbox& box : boxes[k])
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

    const std::vector<std::string> dateHeaders = RawHeaderValues(object, "Date");
    std::optional<int64_t> date = dateHeaders.empty() ? std::nullopt : MailDateSeconds(dateHeaders.front());
    if (!date && !dateHeaders.empty())
        Note(RepairCode::BadDate, Utf8(dateHeaders.front().c_str()));
    // Without a readable Date the mailbox's separator line tells when the message was stored; a sent
    // time of the moment of saving would be wrong in every list.
    if (!date)
        date = separatorSeconds;
    const std::optional<int64_t> received = ReceivedDate(object);
    if (date)
        props.SetTime(PR_CLIENT_SUBMIT_TIME, FileTimeOf(*date));
    // Without a Received header the mail arrived when it was sent, as far as anyone can tell.
    if (received || date)
        props.SetTime(PR_MESSAGE_DELIVERY_TIME, FileTimeOf(received ? *received : *date));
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
        props.SetText(PR_TRANSPORT_MESSAGE_HEADERS, JoinOverFoldedFields(ToCrLf(Utf8(headers))));
        g_free(headers);
    }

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
        const int level = std::atoi(Trim(priority).c_str());
        importance = level == 1 || level == 2 ? 2 : level >= 4 ? 0 : 1;
    }
    props.SetLong(PR_IMPORTANCE, importance);
    props.SetLong(PR_PRIORITY, importance - 1);
    props.SetLong(PR_SENSITIVITY, 0);
}

void Importer::AddEmbedded(GMimeMessage* inner, const char* fileName, MapiMessage& out, int depth)
{
    if (depth + 1 > m_limits.maxNestingDepth)
    {
        // Too deep to take apart: keep the whole message as an .eml file so nothing is lost.
        char* text = g_mime_object_to_string(GMIME_OBJECT(inner), nullptr);
        const std::string raw = text ? text : "";
        g_free(text);
        MapiAttachment& a =
            out.AddFileAttachment(fileName ? Utf8(fileName) : "message.eml", Bytes(raw.begin(), raw.end()));
        a.props.SetText(PR_ATTACH_MIME_TAG, "message/rfc822");
        Note(RepairCode::NestingCut,
             "a message nested deeper than " + std::to_string(m_limits.maxNestingDepth));
        return;
    }
    MapiMessage embedded = Message(inner, depth + 1);
    std::string name = embedded.Subject();
    if (name.empty())
        name = fileName ? Utf8(fileName) : "Untitled";
    MapiAttachment& a = out.AddEmbeddedMessage(name, std::move(embedded));
    a.props.SetText(PR_ATTACH_MIME_TAG, "message/rfc822");
    // The file name the part was sent under ("forwarded.msg") stays with it beside the subject it is
    // shown by, as on a file attachment: a reader that saves the attachment names the file with it.
    if (fileName)
        a.props.SetText(PR_ATTACH_LONG_FILENAME, Utf8(fileName));
}

// A multipart of which GMime split out no part keeps its content in its prologue, for one of two
// reasons: the parser follows 1024 levels of nesting and leaves what lies deeper there, delimiter lines
// and all; or the boundary never occurs (a mailer's fault) and all of it is text before any delimiter.
void Importer::AddUnsplit(GMimeMultipart* multipart, MapiMessage& out, Bodies& bodies, int depth)
{
    const char* prologue = g_mime_multipart_get_prologue(multipart);
    const std::string_view content = prologue ? prologue : "";
    if (content.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    GMimeObject* object = GMIME_OBJECT(multipart);
    const std::string type = PartMediaType(object);
    const char* boundary = g_mime_multipart_get_boundary(multipart);
    if (boundary && *boundary && HasDelimiterLine(content, boundary))
    {
        const std::string entity =
            "Content-Type: " + type + "; boundary=\"" + boundary + "\"\r\n\r\n" + std::string(content);
        if (m_reparses < kMaxReparses)
        {
            // Read again on its own, where the parser counts levels from the top again, and walked as
            // part of this message: its body and attachments come out as if the parser had gone on.
            ++m_reparses;
            BorrowedParse parse(entity);
            GMimeObject* root = parse.message ? g_mime_message_get_mime_part(parse.message) : nullptr;
            if (root)
            {
                Walk(root, out, bodies, depth);
                return;
            }
        }
        // Deeper still: kept whole as an attached message, which a mail program opens level by level.
        MapiAttachment& a = out.AddFileAttachment("Nested parts.eml", Bytes(entity.begin(), entity.end()));
        a.props.SetText(PR_ATTACH_MIME_TAG, "message/rfc822");
        Note(RepairCode::NestingCut, "MIME parts nested more than " +
                                         std::to_string((kMaxReparses + 1) * 1024) +
                                         " levels deep were kept as an attached message");
        return;
    }
    Note(RepairCode::MultipartUnsplit, "a " + type + " whose boundary never occurs was kept as text");
    std::string text(content);
    DecodeText(object, text);
    ToCrLfInPlace(text);
    if (!bodies.havePlain && !bodies.haveHtml)
    {
        bodies.havePlain = true;
        bodies.plain = std::move(text);
        return;
    }
    MapiAttachment& a = out.AddFileAttachment(UnnamedFileName("text/plain"), Bytes(text.begin(), text.end()));
    a.props.SetText(PR_ATTACH_MIME_TAG, "text/plain");
}

void Importer::AddLeaf(GMimePart* part, MapiMessage& out, Bodies& bodies, bool relatedPart,
                       GMimeObject* alternative)
{
    GMimeObject* object = GMIME_OBJECT(part);
    const std::string type = PartMediaType(object);
    const bool attachment = g_mime_part_is_attachment(part);

    if (!attachment && !relatedPart)
    {
        // After an HTML body a text part is the plain body only when it is the HTML's alternative (a text
        // part that a mailer put after the HTML's multipart/related); any other stays an attachment. The
        // same the other way round: an HTML part after the plain body of a multipart/mixed is a further
        // part of the message ("Page1.htm"), not the same text in HTML, and taking it for the body would
        // hide the plain text behind it.
        if (type == "text/plain" && !bodies.havePlain &&
            (!bodies.haveHtml || (alternative && alternative == bodies.htmlAlternative)))
        {
            bodies.havePlain = true;
            bodies.plainAlternative = alternative;
            bodies.plain = BodyText(part, true);
            return;
        }
        if (type == "text/html" && !bodies.haveHtml &&
            (!bodies.havePlain || (alternative && alternative == bodies.plainAlternative)))
        {
            bodies.haveHtml = true;
            bodies.htmlAlternative = alternative;
            bodies.html = HtmlBody(part);
            return;
        }
    }

    std::string fileName = NamedFileName(object);
    if (fileName.empty())
        fileName = UnnamedFileName(type);
    MapiAttachment& a = out.AddFileAttachment(fileName, PartContent<Bytes>(part));
    a.props.SetText(PR_ATTACH_MIME_TAG, type);
    // Apple Mail empties the part of an attachment it keeps apart and leaves this header in it; the reader
    // of its message files puts the bytes back and takes the header away, so an empty part that keeps it
    // lost its bytes.
    if (g_mime_object_get_header(object, "X-Apple-Content-Length"))
        if (const Bytes* data = a.props.GetBinary(PR_ATTACH_DATA_BIN); !data || data->empty())
            a.bDataMissing = true;
    // The 8.3 name that old readers show; the long name is the real one.
    std::string ext = a.props.GetText(PR_ATTACH_EXTENSION);
    std::string base = fileName.substr(0, fileName.size() - ext.size());
    a.props.SetText(PR_ATTACH_FILENAME,
                    std::string(Utf8PrefixChars(base, 8)) + std::string(Utf8PrefixChars(ext, 4)));

    std::string contentId = Trim(Utf8(g_mime_object_get_content_id(object)));
    if (!contentId.empty())
        a.props.SetText(PR_ATTACH_CONTENT_ID, contentId);
    if (const char* location = g_mime_part_get_content_location(part))
        a.props.SetText(PR_ATTACH_CONTENT_LOCATION, Utf8(location));
    // A picture of the HTML body: hidden from the attachment list, shown where the body refers to it.
    const bool inlinePicture =
        !attachment && !contentId.empty() &&
        (relatedPart ||
         std::string_view(reinterpret_cast<const char*>(bodies.html.data()), bodies.html.size())
                 .find("cid:" + contentId) != std::string_view::npos);
    if (inlinePicture)
    {
        a.props.SetBool(PR_ATTACHMENT_HIDDEN, true);
        a.props.SetLong(PR_ATTACH_FLAGS, ATT_RENDERED_IN_BODY);
    }
    else
        a.props.SetBool(PR_ATTACHMENT_HIDDEN, false);
}

void Importer::Walk(GMimeObject* root, MapiMessage& out, Bodies& bodies, int depth)
{
    // Parts in document order without recursion, since GMime nests multiparts up to 1024 levels; each
    // with whether it follows the root of a multipart/related, and the nearest multipart/alternative.
    struct Pending
    {
        GMimeObject* object;
        bool relatedPart;
        GMimeObject* alternative;
    };
    std::vector<Pending> pending{{root, false, nullptr}};
    while (!pending.empty())
    {
        const auto [object, relatedPart, around] = pending.back();
        GMimeObject* alternative = around;
        pending.pop_back();
        if (++m_parts > m_limits.maxParts)
        {
            // This part and every one still waiting are left out: counted, to be named once for the
            // whole message (embedded messages share the limit and the count).
            m_leftOut += CountLeafParts(object);
            for (const Pending& rest : pending)
                m_leftOut += CountLeafParts(rest.object);
            return;
        }
        if (GMIME_IS_MULTIPART(object))
        {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            GMimeContentType* ct = g_mime_object_get_content_type(object);
            const char* subtype = ct ? g_mime_content_type_get_media_subtype(ct) : nullptr;
            const bool related = subtype && g_ascii_strcasecmp(subtype, "related") == 0;
            if (subtype && g_ascii_strcasecmp(subtype, "alternative") == 0)
                alternative = object;
            int count = g_mime_multipart_get_count(multipart);
            if (count == 0)
                AddUnsplit(multipart, out, bodies, depth);
            else if (IsEmptyTrailingPart(g_mime_multipart_get_part(multipart, count - 1)))
                --count;
            for (int i = count; i-- > 0;)
                pending.push_back(
                    {g_mime_multipart_get_part(multipart, i), related ? i > 0 : relatedPart, alternative});
        }
        else if (GMIME_IS_MESSAGE_PART(object))
        {
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            {
                const std::string fileName = NamedFileName(object);
                AddEmbedded(inner, fileName.empty() ? nullptr : fileName.c_str(), out, depth);
            }
        }
        else if (GMIME_IS_PART(object))
            AddLeaf(GMIME_PART(object), out, bodies, relatedPart, alternative);
    }
}

MapiMessage Importer::Message(GMimeMessage* message, int depth, std::optional<int64_t> separatorSeconds)
{
    MapiMessage out;
    Envelope(message, out, separatorSeconds);
    Bodies bodies;
    if (GMimeObject* root = g_mime_message_get_mime_part(message))
        Walk(root, out, bodies, depth);

    PropertyBag& props = out.Props();
    props.SetLong(PR_INTERNET_CPID, 65001);
    props.SetLong(PR_MESSAGE_CODEPAGE, 65001);
    bool rtf = false;
    if (bodies.haveHtml)
    {
        // The HTML is held once: the RTF and the plain text derived from it are built when a writer
        // first reads them, from the same bytes, and by then the saver has let go of the raw message.
        const bool small = bodies.html.size() <= kMaxRtfBodyBytes;
        const MapiValue html = MapiValue::Shared(MapiValue::Binary(std::move(bodies.html)));
        const auto view = [](const MapiValue& value)
        {
            const Bytes& bytes = value.AsBytes();
            return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        };
        if (small)
        {
            props.Set(PR_RTF_COMPRESSED,
                      MapiValue::DeferredBinary([html, view]
                                                { return CompressRtf(HtmlToEncapsulatedRtf(view(html))); }));
            rtf = true;
        }
        if (bodies.havePlain)
            props.SetText(PR_BODY, std::move(bodies.plain));
        else
            props.Set(PR_BODY, MapiValue::DeferredText([html, view] { return HtmlToText(view(html)); }));
        props.Set(PR_HTML, html);
        props.SetLong(PR_NATIVE_BODY_INFO, NATIVE_BODY_HTML);
    }
    else
    {
        const bool small = bodies.plain.size() <= kMaxRtfBodyBytes;
        const MapiValue plain = MapiValue::Shared(MapiValue::Unicode(std::move(bodies.plain)));
        if (small)
        {
            props.Set(PR_RTF_COMPRESSED,
                      MapiValue::DeferredBinary([plain] { return CompressRtf(TextToRtf(plain.AsText())); }));
            rtf = true;
        }
        props.Set(PR_BODY, plain);
        props.SetLong(PR_NATIVE_BODY_INFO, NATIVE_BODY_PLAIN);
    }
    if (rtf)
        props.SetBool(PR_RTF_IN_SYNC, true);

    // An imported mail was received and has been read: not a draft (unsent) and not bold in the list.
    const bool hasAttachments = !out.Attachments().empty();
    props.SetLong(PR_MESSAGE_FLAGS, MSGFLAG_READ | (hasAttachments ? MSGFLAG_HASATTACH : 0));
    props.SetBool(PR_HASATTACH, hasAttachments);
    return out;
}

} // namespace

void EnsureGMimeReady()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

MapiMessage EmlImporter::Import(std::string_view mime)
{
    EnsureGMimeReady();
    m_notes.clear();
    if (mime.size() > G_MAXUINT)
        throw CRdoError(CRdoError::Code::ImportFailed, "Import",
                        "a message of " + std::to_string(mime.size()) +
                            " bytes is more than one parse can hold");
    // The separator line of a mailbox is no part of the message (GMime would take a byte order mark in
    // front of it for a broken header); its date stands in for a missing Date. A part header that runs
    // into the part's content gets its empty line, or GMime drops the part.
    const std::optional<int64_t> separatorSeconds = SeparatorLineSeconds(mime);
    mime = SkipSeparatorLine(mime);
    const std::optional<std::string> repaired = EndPartHeaders(mime);
    if (repaired)
        mime = *repaired;
    // GMime keeps a header's value only up to a NUL byte: the rest of that header would be lost, so the
    // message is parsed again from a copy without them. Only a message with a NUL anywhere pays for the
    // look at its headers, and only one with a NUL in a header for the copy (which outlives the parse).
    std::string patched;
    BorrowedParse parse(mime);
    if (parse.message && std::memchr(mime.data(), 0, mime.size()))
    {
        size_t replaced = 0;
        patched = WithoutNulInHeaders(mime, parse.message, replaced);
        if (replaced)
        {
            parse = BorrowedParse(patched);
            m_notes.push_back(
                {RepairCode::NulReplaced, std::to_string(replaced) + " NUL bytes in headers became U+FFFD"});
        }
        else
            std::string().swap(patched);
    }
    if (!parse.message)
        throw CRdoError(CRdoError::Code::ImportFailed, "Import",
                        "no RFC 822 message in " + std::to_string(mime.size()) + " bytes");
    Importer importer(m_limits, m_notes);
    MapiMessage message = importer.Message(parse.message, 0, separatorSeconds);
    if (importer.LeftOut() > 0)
        m_notes.push_back({RepairCode::PartLimit,
                           "more than " + std::to_string(m_limits.maxParts) + " MIME parts; the " +
                               std::to_string(importer.LeftOut()) + " parts past the limit were left out"});
    return message;
}

MapiMessage EmlImporter::ImportFile(const std::filesystem::path& file)
{
    return Import(ReadMessageFile(file));
}

std::string ReadMessageFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CRdoError(CRdoError::Code::ImportFailed, "Import", "cannot open " + file.string());
    const auto readSome = [&](char* into, size_t size)
    {
        while (true)
        {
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
    std::string out(::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? size_t(info.st_size) : 0, '\0');
    size_t have = 0;
    while (have < out.size())
    {
        const size_t n = readSome(out.data() + have, out.size() - have);
        if (n == 0)
            break;
        have += n;
    }
    out.resize(have);
    char chunk[65536];
    while (const size_t n = readSome(chunk, sizeof chunk))
        out.append(chunk, n);
    ::close(fd);
    return out;
}

} // namespace velquin
