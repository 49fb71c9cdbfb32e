// The message object on GMime: parsing, the attachment rule and the body texts.
#include "format/CdoMessage.h"

#include "format/MailDate.h"
#include "format/MimeCharset.h"
#include "format/PartHeaderEnds.h"
#include "platform/AsciiText.h"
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

bool TypeIs(GMimeObject* object, const char* type, const char* subtype)
{
    return PartMediaType(object) == std::string(type) + "/" + subtype;
}

void AppendText(std::string& body, const std::string& text)
{
    if (!body.empty() && !text.empty() && body.back() != '\n')
        body += '\n';
    body += text;
}

} // namespace

std::vector<std::string> RawHeaderValues(GMimeObject* object, const char* name)
{
    std::vector<std::string> out;
    GMimeHeaderList* headers = object ? g_mime_object_get_header_list(object) : nullptr;
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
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

std::string PartFileName(GMimeObject* part, size_t* nulsReplaced)
{
    // Read from the raw headers: GMime joins adjacent encoded words before decoding them, cuts a name
    // at the padding of a word that is not the last, and at a NUL of an RFC 2231 value.
    for (const auto& [header, parameter] :
         {std::pair{"Content-Disposition", "filename"}, std::pair{"Content-Type", "name"}})
    {
        const std::vector<std::string> raw = RawHeaderValues(part, header);
        std::string name =
            raw.empty() ? std::string() : HeaderParameter(raw.front(), parameter, nulsReplaced);
        if (!name.empty())
            return name;
    }
    if (nulsReplaced)
        *nulsReplaced = 0;
    return {};
}

std::string PartMediaType(GMimeObject* part)
{
    const std::vector<std::string> raw = RawHeaderValues(part, "Content-Type");
    if (!raw.empty())
    {
        // RFC 2045 5.2: a Content-Type that is not "type/subtype" is read as plain text. GMime makes
        // such a part application/octet-stream, which would turn a body into a nameless attachment.
        std::string_view type(raw.front());
        type = type.substr(0, type.find(';'));
        const size_t first = type.find_first_not_of(" \t\r\n");
        const size_t slash = type.find('/');
        if (first == std::string_view::npos || slash == std::string_view::npos || slash == first ||
            type.find_first_not_of(" \t\r\n", slash + 1) == std::string_view::npos)
            return "text/plain";
    }
    GMimeContentType* ct = g_mime_object_get_content_type(part);
    if (!ct)
        return "text/plain";
    const char* type = g_mime_content_type_get_media_type(ct);
    const char* subtype = g_mime_content_type_get_media_subtype(ct);
    return LowerAscii(type ? type : "") + "/" + LowerAscii(subtype ? subtype : "");
}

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
    return PartMediaType(m_part);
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
    m_nSeparatorSeconds.reset();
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
    // GMime skips a separator line itself but takes a byte order mark before it for a broken header.
    m_nSeparatorSeconds = SeparatorLineSeconds(bytes);
    bytes = SkipSeparatorLine(bytes);
    const std::optional<std::string> repaired = EndPartHeaders(bytes);
    if (repaired)
        bytes = *repaired;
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
    const bool isAttachment = !name.empty() || isAttachmentDisposition || (!isPlain && !isHtml);
    if (isAttachment)
        m_arrAttachments.emplace_back(part, std::move(name));
    // A message that is one inline text part is also read as its body when the part names a file: the
    // sender wrote nothing else, and readers show that text.
    if (isAttachment && (depth > 0 || isAttachmentDisposition || (!isPlain && !isHtml)))
        return;
    const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
    const std::string text = DecodeToUtf8(DecodedBytes(GMIME_PART(part)), charset ? charset : "");
    AppendText(isHtml ? m_strHtmlBody : m_strTextBody, text);
}

std::string CdoMessage::To() const
{
    return m_message ? FormatAddressHeaders(RawHeaderValues(GMIME_OBJECT(m_message), "To")) : std::string();
}

std::string CdoMessage::From() const
{
    return m_message ? FormatAddressHeaders(RawHeaderValues(GMIME_OBJECT(m_message), "From")) : std::string();
}

std::string CdoMessage::CC() const
{
    return m_message ? FormatAddressHeaders(RawHeaderValues(GMIME_OBJECT(m_message), "Cc")) : std::string();
}

std::string CdoMessage::BCC() const
{
    return m_message ? FormatAddressHeaders(RawHeaderValues(GMIME_OBJECT(m_message), "Bcc")) : std::string();
}

std::string CdoMessage::Subject() const
{
    if (!m_message)
        return {};
    const std::vector<std::string> raw = RawHeaderValues(GMIME_OBJECT(m_message), "Subject");
    return raw.empty() ? std::string() : TrimAscii(DecodeHeaderText(raw.front()));
}

std::string CdoMessage::Header(const char* name) const
{
    if (!m_message)
        return {};
    const std::vector<std::string> raw = RawHeaderValues(GMIME_OBJECT(m_message), name);
    return raw.empty() ? std::string() : TrimAscii(DecodeHeaderText(raw.front()));
}

OleDate CdoMessage::SentOn() const
{
    if (!m_message)
        return OleDate::Invalid();
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(m_message));
    GMimeHeader* date = g_mime_header_list_get_header(headers, "Date");
    const char* raw = date ? g_mime_header_get_raw_value(date) : nullptr;
    const OleDate sent = raw ? ParseMailDate(raw) : OleDate::Invalid();
    // Without a readable Date the mailbox's separator line tells when the message was stored.
    if (!sent.IsValid() && m_nSeparatorSeconds)
        return OleDate::FromTimeT(static_cast<std::time_t>(*m_nSeparatorSeconds));
    return sent;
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
    const auto seconds = MailDateSeconds(text);
    return seconds ? OleDate::FromTimeT(static_cast<std::time_t>(*seconds)) : OleDate::Invalid();
}

} // namespace velquin
