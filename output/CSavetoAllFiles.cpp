// The file save: one EML, MSG, RTF, HTML or PDF file per mail, in a folder tree under the output folder
// that repeats the mailbox's.
#include "output/CSavetoAll.h"

#include "output/OutputNames.h"
#include "output/PdfWriter.h"
#include "platform/TextConv.h"
#include "store/CRdoError.h"

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

// A tree text or label as one safe path component: no separators, no "." or "..", at most 255 bytes.
std::string SafeFolderPart(const std::string& part)
{
    return std::string(Utf8PrefixBytes(SanitizeFileName(part), kMaxComponentBytes));
}

// The attachment names of an item for the PDF header, each followed by ";".
std::string AttachmentNameList(const MapiMessage& item)
{
    std::string names;
    for (const MapiAttachment& attachment : item.Attachments())
    {
        std::string name = attachment.props.GetText(PR_ATTACH_LONG_FILENAME);
        if (name.empty())
            name = attachment.props.GetText(PR_ATTACH_FILENAME);
        if (name.empty())
            name = attachment.props.GetText(PR_DISPLAY_NAME);
        if (!name.empty())
            names += name + ";";
    }
    return names;
}

} // namespace

void CSavetoAll::SaveAsFiles()
{
    m_state.m_nProgressPhase = 3;
    m_arrExtents.clear();
    m_state.m_arrPathParts.clear();
    if (ExtensionForOutput(m_state.m_nOutputType).empty())
        return;

    const std::vector<TreeItem> ticked = TickedSaveFolders();
    std::vector<TreeItem> handled;
    for (TreeItem item : ticked)
    {
        if (m_state.m_bStopProcess)
            break;
        handled.push_back(item);
        const auto node = m_tree.GetNode(item);
        if (!node || node->data.nKind != kFolderMail)
            continue; // calendars, contacts and tasks are written into stores only
        stParentChildRelationShip record = node->data;
        std::string name;
        if (!CollectPathParts(item, record, name))
            continue;
        m_state.m_strProgressFolder = name;
        m_frame.UpdateProgress();

        fs::path folder = m_state.m_strOutputFolder;
        for (auto part = m_state.m_arrPathParts.rbegin(); part != m_state.m_arrPathParts.rend(); ++part)
            if (!part->empty())
                folder /= SafeFolderPart(*part);
        CollectMailExtents(record, name);
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder))
        {
            RecordFolderFailure(folder.string(), "the folder could not be created: " + ec.message());
            m_arrExtents.clear();
            continue;
        }
        SaveCollectedMails([&](const FileScanDetail2& extent, const std::string& message, size_t number)
                           { SaveMailAsFile(extent, message, int(number), folder); });
    }
    ClearHandledChecks(ticked, handled);
}

void CSavetoAll::SaveMailAsFile(const FileScanDetail2& extent, const std::string& message, int number,
                                const fs::path& folder)
{
    m_state.m_strProgressItem = std::to_string(number);

    MapiMessage item;
    try
    {
        if (!m_ops.import)
            throw CRdoError(CRdoError::Code::NotSupported, "Import", "no message importer");
        item = m_ops.import(message);
    }
    catch (const CRdoError& e)
    {
        RecordFailure(extent, std::string("import failed: ") + e.what());
        return;
    }
    if (m_state.m_bMacMbox && m_ops.repairMacMbox)
        m_ops.repairMacMbox(item, message);
    const std::string subject = item.Subject();
    m_state.m_strProgressItem = subject;
    UpdateProgressThrottled();

    const std::string name = subject.empty() ? std::string("unknown") : m_state.SanitizeFileName(subject);
    const fs::path path = MakeOutputPath(folder, name, ExtensionForOutput(m_state.m_nOutputType));
    std::string error;
    if (m_state.m_nOutputType == kOutputPdf)
    {
        PdfMailHeader header;
        header.m_strTo = item.Props().GetText(PR_DISPLAY_TO);
        header.m_strSubject = subject;
        header.m_strAttachments = AttachmentNameList(item);
        const PdfWriteResult result = WritePdfFile(m_state, header, item.Body(), path);
        if (!result)
            error = result.m_strMessage;
    }
    else
    {
        try
        {
            if (!m_ops.saveAs)
                throw CRdoError(CRdoError::Code::NotSupported, "SaveAs", "no message writer");
            m_ops.saveAs(item, message, path, m_state.m_nOutputType);
        }
        catch (const CRdoError& e)
        {
            error = e.what();
        }
    }
    if (!error.empty())
    {
        // The name was reserved for this mail; an empty or half file must not stay under it.
        std::error_code ec;
        fs::remove(path, ec);
        RecordFailure(extent, "writing " + path.string() + " failed: " + error);
        return;
    }
    m_state.m_saveOutcome.nSaved += 1;
}

} // namespace velquin
