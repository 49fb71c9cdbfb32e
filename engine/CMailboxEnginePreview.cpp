// The engine's read of a message to preview, and the body and attachments the Mac mailbox repair exports.
#include "engine/AttachmentNames.h"
#include "engine/CMailboxEngine.h"
#include "engine/WholeFile.h"
#include "engine/WorkFolder.h"
#include "format/CdoMessage.h"
#include "format/MailDate.h"
#include "platform/ReadFully.h"
#include "state/ConversionState.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velquin
{
namespace
{

// The name an attachment is saved under when the message gives none. An attached message is
// "123.eml", as the reading pane and the savers expect; any other unnamed part gets an extension that
// matches its type, so that opening it starts the right viewer.
std::string UnnamedAttachmentName(const CdoAttachment& attachment)
{
    if (attachment.IsMessage())
        return "123.eml";
    static const struct
    {
        const char* type;
        const char* extension;
    } kExtensions[] = {
        {"image/png", ".png"},
        {"image/jpeg", ".jpg"},
        {"image/gif", ".gif"},
        {"image/bmp", ".bmp"},
        {"image/tiff", ".tif"},
        {"image/webp", ".webp"},
        {"text/plain", ".txt"},
        {"text/html", ".html"},
        {"text/calendar", ".ics"},
        {"text/vcard", ".vcf"},
        {"text/x-vcard", ".vcf"},
        {"application/pdf", ".pdf"},
        {"message/delivery-status", ".txt"},
        {"message/disposition-notification", ".txt"},
        {"text/rfc822-headers", ".txt"},
    };
    const std::string type = attachment.ContentType();
    for (const auto& entry : kExtensions)
        if (type == entry.type)
            return std::string("123") + entry.extension;
    return "123.dat";
}

// Saves every attachment into the folder under a safe name no other attachment of this call has
// taken; calls record(attachment, saved file name, path) for each, also when the write failed.
template <typename Record>
void SaveAttachments(const CdoMessage& message, const std::filesystem::path& folder,
                     std::set<std::string>& taken, const std::atomic<bool>& stop, Record record)
{
    for (const CdoAttachment& attachment : message.Attachments())
    {
        if (stop)
            break;
        std::string name = SafeAttachmentName(attachment.FileName());
        if (name.empty())
            name = UnnamedAttachmentName(attachment);
        const std::filesystem::path path = UniqueAttachmentPath(folder, name, taken);
        if (!folder.empty())
            attachment.SaveToFile(path);
        record(attachment, path.filename().string(), path);
    }
}

// Reads [offset, offset + size) of the file; a failed read gives what was read so far.
bool ReadPreviewBytes(const std::filesystem::path& file, int64_t offset, int size, std::string& out)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.assign(static_cast<size_t>(std::max(size, 0)), '\0');
    const size_t got = offset >= 0 ? ReadFully(fd, out.data(), out.size(), static_cast<uint64_t>(offset)) : 0;
    ::close(fd);
    out.resize(got);
    return true;
}

} // namespace

void CMailboxEngine::PreviewMessage()
{
    std::string bytes;
    // A row read from a file of its own (a loose ".eml" file beside a mailbox) shows that file.
    if (m_state.m_preview.m_pPreviewItem && !m_state.m_preview.m_pPreviewItem->strSourceFile.empty())
    {
        const std::string& file = m_state.m_preview.m_pPreviewItem->strSourceFile;
        if (const WholeFileRead read = ReadWholeFile(file, bytes); !read)
            m_frame.AddLogWarning("Message file " + file + " not shown: " + read.Reason());
    }
    else
    {
        const std::filesystem::path mailbox =
            m_state.m_scan.m_pSelectedFolder ? m_state.m_scan.m_pSelectedFolder->strPath : "";
        if (!ReadPreviewBytes(mailbox, m_state.m_preview.m_nPreviewOffset, m_state.m_preview.m_nPreviewSize,
                              bytes))
            bytes.clear();
    }
    PreviewMessageBytes(std::move(bytes));
}

void CMailboxEngine::PreviewMessageBytes(std::string bytes)
{
    // Every field is set afresh, so a message that cannot be read never shows the previous one.
    m_state.m_preview.m_strPreviewHtml.clear();
    m_state.m_preview.m_strPreviewText.clear();
    m_state.m_preview.m_arrPreviewAttachmentPaths.clear();
    m_state.m_message.m_arrAttachmentNames.clear();
    // The raw view shows the message up to its first zero byte, as text viewers do, without the
    // separator line the mailbox keeps in front of it.
    const std::string_view message = SkipSeparatorLine(bytes);
    m_state.m_preview.m_strPreviewRaw = std::string(message.substr(0, message.find('\0')));
    m_nCurrentLength = static_cast<int64_t>(bytes.size());
    m_state.m_preview.m_strPreviewMessage = std::move(bytes);
}

std::string CMailboxEngine::GetHtmlBodyForExport(std::string_view message, int& kind)
{
    kind = 0;
    CdoMessage loaded;
    if (!loaded.LoadFromMemory(message))
        return {};
    return HtmlBodyForExport(loaded, kind);
}

std::string CMailboxEngine::HtmlBodyForExport(CdoMessage& message, int& kind)
{
    const std::filesystem::path folder = m_exportFolder.empty() ? MakeAttachmentFolder() : m_exportFolder;
    // Entries the saver has not taken yet keep their files: a new attachment of the same name gets a
    // name of its own instead of overwriting one of them.
    std::set<std::string> taken;
    for (const totalAttachment& entry : m_state.m_preview.m_arrPreviewAttachments)
        taken.insert(std::filesystem::path(entry.strPath).filename().string());
    SaveAttachments(
        message, folder, taken, m_state.m_job.m_bStopProcess,
        [&](const CdoAttachment& attachment, const std::string&, const std::filesystem::path& path) {
            m_state.m_preview.m_arrPreviewAttachments.push_back({attachment.FileName(), path.string()});
        });

    m_state.m_preview.m_strPreviewHtml = message.HTMLBody();
    if (!m_state.m_preview.m_strPreviewHtml.empty())
    {
        kind = 1;
        return m_state.m_preview.m_strPreviewHtml;
    }
    m_state.m_preview.m_strPreviewText = message.TextBody();
    const std::string& text = m_state.m_preview.m_strPreviewText;
    if (text.empty())
        return {};

    // A plain-text body that carries a whole HTML document is exported as that document. One that
    // opens without a matching close (or closes in the other letter case) is exported as the text it
    // is, never as nothing.
    for (const auto& [open, close] : {std::pair{"<html", "</html>"}, std::pair{"<HTML", "</HTML>"}})
    {
        const size_t start = text.find(open);
        if (start == std::string::npos)
            continue;
        const size_t end = text.find(close, start);
        if (end == std::string::npos)
            break;
        m_state.m_preview.m_strPreviewText = text.substr(start, end + std::strlen(close) - start);
        kind = 1;
        return m_state.m_preview.m_strPreviewText;
    }
    kind = 2;
    return text;
}

} // namespace velquin
