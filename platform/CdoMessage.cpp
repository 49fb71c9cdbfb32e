// The message object on GMime: parsing, the attachment rule and the body texts.
#include "platform/CdoMessage.h"

#include "platform/MimeCharset.h"
#include "platform/TempFolders.h"

#include <gmime/gmime.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// Deeper nesting than this is not walked: such a multipart is kept whole as one attachment, so its bytes
// are still saved, and a hostile message cannot exhaust the stack.
constexpr int kMaxNesting = 64;

std::string TakeMemStream(GMimeStream* stream)
{
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    std::string out;
    if (array && array->len)
        out.assign(reinterpret_cast<const char*>(array->data), array->len);
    return out;
}

// The part's bytes with the transfer encoding removed.
std::string DecodedBytes(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    std::string out = TakeMemStream(mem);
    g_object_unref(mem);
    return out;
}

std::string ObjectBytes(GMimeObject* object)
{
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(object, nullptr, mem);
    std::string out = TakeMemStream(mem);
    g_object_unref(mem);
    return out;
}

std::string Lower(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool TypeIs(GMimeObject* object, const char* type, const char* subtype)
{
    GMimeContentType* ct = g_mime_object_get_content_type(object);
    return ct && g_mime_content_type_is_type(ct, type, subtype);
}

// A parameter read from the raw header, for a header GMime could not parse as a whole (a Content-Type
// without a subtype loses its parameters there).
std::string RawHeaderParameter(GMimeObject* object, const char* header, const char* parameter)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    GMimeHeader* found = headers ? g_mime_header_list_get_header(headers, header) : nullptr;
    const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
    const char* semicolon = raw ? std::strchr(raw, ';') : nullptr;
    if (!semicolon)
        return {};
    std::string out;
    if (GMimeParamList* list = g_mime_param_list_parse(GMimeReaderOptions(), semicolon + 1))
    {
        if (GMimeParam* param = g_mime_param_list_get_parameter(list, parameter))
            out = g_mime_param_get_value(param) ? g_mime_param_get_value(param) : "";
        g_object_unref(list);
    }
    return out;
}

// The name a part gives itself: disposition filename first, then the Content-Type name, as mail clients
// read them. GMime has already decoded RFC 2231 continuations and RFC 2047 words in both.
std::string PartFileName(GMimeObject* object)
{
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (!name || !*name)
        name = g_mime_object_get_content_type_parameter(object, "name");
    if (name && *name)
        return name;
    std::string raw = RawHeaderParameter(object, "Content-Disposition", "filename");
    return raw.empty() ? RawHeaderParameter(object, "Content-Type", "name") : raw;
}

// The raw values of every top-level header of that name, in order.
std::vector<std::string> RawHeaders(GMimeMessage* message, const char* name)
{
    std::vector<std::string> out;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    const int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i)
    {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(header), name) != 0)
            continue;
        const char* raw = g_mime_header_get_raw_value(header);
        out.emplace_back(raw ? raw : "");
    }
    return out;
}

std::string TrimSpace(std::string text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

OleDate FromGDateTime(GDateTime* date)
{
    if (!date)
        return OleDate::Invalid();
    const gint64 unix = g_date_time_to_unix(date);
    return OleDate::FromTimeT(static_cast<std::time_t>(unix));
}

void AppendText(std::string& body, const std::string& text)
{
    if (!body.empty() && !text.empty() && body.back() != '\n')
        body += '\n';
    body += text;
}

} // namespace

// --- CdoAttachment -------------------------------------------------------------------------------

CdoAttachment::CdoAttachment(GMimeObject* part, std::string fileName)
    : m_part(part), m_strFileName(std::move(fileName))
{
    g_object_ref(m_part);
}

CdoAttachment::CdoAttachment(const CdoAttachment& other)
    : m_part(other.m_part), m_strFileName(other.m_strFileName)
{
    g_object_ref(m_part);
}

CdoAttachment& CdoAttachment::operator=(const CdoAttachment& other)
{
    if (this != &other)
    {
        g_object_ref(other.m_part);
        g_object_unref(m_part);
        m_part = other.m_part;
        m_strFileName = other.m_strFileName;
    }
    return *this;
}

CdoAttachment::~CdoAttachment()
{
    g_object_unref(m_part);
}

std::string CdoAttachment::ContentType() const
{
    GMimeContentType* ct = g_mime_object_get_content_type(m_part);
    if (!ct)
        return "application/octet-stream";
    return Lower(g_mime_content_type_get_media_type(ct)) + "/" +
           Lower(g_mime_content_type_get_media_subtype(ct));
}

bool CdoAttachment::IsMessage() const
{
    return GMIME_IS_MESSAGE_PART(m_part);
}

std::string CdoAttachment::Content() const
{
    if (GMIME_IS_PART(m_part))
        return DecodedBytes(GMIME_PART(m_part));
    if (GMIME_IS_MESSAGE_PART(m_part))
    {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(m_part));
        return inner ? ObjectBytes(GMIME_OBJECT(inner)) : std::string();
    }
    return ObjectBytes(m_part);
}

bool CdoAttachment::SaveToFile(const std::filesystem::path& file) const
{
    const std::string bytes = Content();
    return WriteWholeFile(file, bytes.data(), bytes.size());
}

// --- CdoMessage ----------------------------------------------------------------------------------

CdoMessage::CdoMessage()
{
    GMimeReaderOptions();
}

CdoMessage::~CdoMessage()
{
    Clear();
}

void CdoMessage::Clear()
{
    m_arrAttachments.clear();
    m_strTextBody.clear();
    m_strHtmlBody.clear();
    if (m_message)
        g_object_unref(m_message);
    m_message = nullptr;
}

bool CdoMessage::LoadFromFile(const std::filesystem::path& file)
{
    Clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return LoadFromMemory(bytes);
}

bool CdoMessage::LoadFromMemory(std::string_view bytes)
{
    Clear();
    GMimeParserOptions* options = GMimeReaderOptions();
    // An empty view may have no buffer, which GMime refuses.
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.empty() ? "" : bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    m_message = g_mime_parser_construct_message(parser, options);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!m_message)
        return false;
    if (GMimeObject* root = g_mime_message_get_mime_part(m_message))
        Collect(root, 0);
    return true;
}

void CdoMessage::Collect(GMimeObject* part, int depth)
{
    if (GMIME_IS_MULTIPART(part) && depth < kMaxNesting)
    {
        GMimeMultipart* multipart = GMIME_MULTIPART(part);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            Collect(g_mime_multipart_get_part(multipart, i), depth + 1);
        return;
    }
    std::string name = PartFileName(part);
    if (!GMIME_IS_PART(part))
    {
        // An embedded message, or a multipart nested too deep: kept whole.
        m_arrAttachments.emplace_back(part, std::move(name));
        return;
    }
    const char* disposition = g_mime_object_get_disposition(part);
    const bool isAttachmentDisposition = disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
    const bool isPlain = TypeIs(part, "text", "plain");
    const bool isHtml = TypeIs(part, "text", "html");
    if (!name.empty() || isAttachmentDisposition || (!isPlain && !isHtml))
    {
        m_arrAttachments.emplace_back(part, std::move(name));
        return;
    }
    const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
    const std::string text = DecodeToUtf8(DecodedBytes(GMIME_PART(part)), charset ? charset : "");
    AppendText(isHtml ? m_strHtmlBody : m_strTextBody, text);
}

std::string CdoMessage::To() const
{
    return m_message ? FormatAddressHeaders(RawHeaders(m_message, "To")) : std::string();
}

std::string CdoMessage::From() const
{
    return m_message ? FormatAddressHeaders(RawHeaders(m_message, "From")) : std::string();
}

std::string CdoMessage::CC() const
{
    return m_message ? FormatAddressHeaders(RawHeaders(m_message, "Cc")) : std::string();
}

std::string CdoMessage::BCC() const
{
    return m_message ? FormatAddressHeaders(RawHeaders(m_message, "Bcc")) : std::string();
}

std::string CdoMessage::Subject() const
{
    if (!m_message)
        return {};
    const std::vector<std::string> raw = RawHeaders(m_message, "Subject");
    return raw.empty() ? std::string() : TrimSpace(DecodeHeaderText(raw.front()));
}

std::string CdoMessage::Header(const char* name) const
{
    if (!m_message)
        return {};
    const std::vector<std::string> raw = RawHeaders(m_message, name);
    return raw.empty() ? std::string() : TrimSpace(DecodeHeaderText(raw.front()));
}

OleDate CdoMessage::SentOn() const
{
    if (!m_message)
        return OleDate::Invalid();
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(m_message));
    GMimeHeader* date = g_mime_header_list_get_header(headers, "Date");
    if (!date)
        return OleDate::Invalid();
    const char* raw = g_mime_header_get_raw_value(date);
    return ParseMailDate(raw ? raw : "");
}

OleDate CdoMessage::ReceivedTime() const
{
    if (!m_message)
        return OleDate::Invalid();
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(m_message));
    const int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i)
    {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(header), "Received") != 0)
            continue;
        // RFC 5321: the time stamp follows the last ";" of the trace line.
        const char* raw = g_mime_header_get_raw_value(header);
        const std::string_view value = raw ? raw : "";
        const size_t semicolon = value.rfind(';');
        if (semicolon == std::string_view::npos)
            continue;
        return ParseMailDate(value.substr(semicolon + 1));
    }
    return OleDate::Invalid();
}

OleDate ParseMailDate(std::string_view text)
{
    GMimeReaderOptions();
    const std::string copy(text);
    // GMime's date parser is table-driven and locale-free: English day and month names, numeric and
    // named zones, missing weekday or seconds, two-digit years.
    GDateTime* date = g_mime_utils_header_decode_date(copy.c_str());
    const OleDate out = FromGDateTime(date);
    if (date)
        g_date_time_unref(date);
    return out;
}

} // namespace velquin
