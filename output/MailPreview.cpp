// The reading pane's content of a mail, from the item a save writes.
#include "output/MailPreview.h"

#include "engine/AttachmentNames.h"
#include "engine/MimeRepair.h"
#include "engine/WorkFolder.h"
#include "mime/MessageRenderer.h"
#include "output/CSavetoAll.h"
#include "platform/AsciiText.h"
#include "platform/CRdoError.h"
#include "platform/FileWrite.h"

#include <new>
#include <set>

namespace velquin
{
namespace
{

// The bytes the pane opens an attachment from: a file's own, or an attached message as the message the
// save keeps of it, which any mail program opens.
std::string AttachmentBytes(const MapiAttachment& attachment)
{
    if (attachment.embedded)
        return RenderMime(*attachment.embedded);
    const Bytes* bytes = attachment.props.GetBinary(PR_ATTACH_DATA_BIN);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
}

} // namespace

std::string PreviewAttachmentName(const MapiAttachment& attachment)
{
    const PropertyBag& p = attachment.props;
    if (attachment.embedded)
    {
        std::string name = SafeAttachmentName(p.GetText(PR_DISPLAY_NAME));
        if (name.empty())
            name = "Untitled";
        return LowerAscii(name).ends_with(".eml") ? name : SafeAttachmentName(name + ".eml");
    }
    for (uint32_t tag : {PR_ATTACH_LONG_FILENAME, PR_ATTACH_FILENAME, PR_DISPLAY_NAME})
        if (std::string name = SafeAttachmentName(p.GetText(tag)); !name.empty())
            return name;
    const std::string name = SafeAttachmentName("Untitled" + p.GetText(PR_ATTACH_EXTENSION));
    return name.empty() ? "Untitled" : name;
}

PreviewResult ComposeMailPreview(std::string message, PreviewRecords& preview, const std::atomic<bool>& stop)
{
    PreviewResult result;
    result.pItem = preview.m_pPreviewItem;
    preview.m_strPreviewHtml.clear();
    preview.m_strPreviewText.clear();
    preview.m_arrPreviewAttachmentPaths.clear();
    MapiMessage item;
    try
    {
        PrepareMessageForImport(message);
        item = ImportMailItem(message);
    }
    catch (const CRdoError&)
    {
        return result; // no message in the bytes: the pane shows them raw
    }
    catch (const std::bad_alloc&)
    {
        return result;
    }
    result.bImported = true;
    preview.m_strPreviewHtml = item.HtmlBody();
    if (preview.m_strPreviewHtml.empty())
        preview.m_strPreviewText = item.Body();

    const std::filesystem::path folder = MakeAttachmentFolder();
    preview.m_strAttachmentFolder = folder.string();
    std::set<std::string> taken;
    for (const MapiAttachment& attachment : item.Attachments())
    {
        if (stop)
            break;
        const std::filesystem::path path =
            UniqueAttachmentPath(folder, PreviewAttachmentName(attachment), taken);
        // A file that cannot be written is still listed: the pane then says it cannot be opened.
        if (!folder.empty())
        {
            const std::string bytes = AttachmentBytes(attachment);
            WriteWholeFile(path, bytes.data(), bytes.size());
        }
        preview.m_arrPreviewAttachmentPaths.push_back(path.string());
        result.strAttachmentNames += path.filename().string() + "/";
        ++result.nAttachmentCount;
    }
    return result;
}

} // namespace velquin
