// Claws Mail and Sylpheed: folder walk, tree, message-file listing, rows and preview.
#include "sources/CClawsMail.h"

#include "engine/CMailboxEngine.h"
#include "engine/MailFileProbe.h"
#include "engine/MessageFiles.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/WholeFile.h"
#include "mime/EmlImporter.h"
#include "platform/CRdoError.h"
#include "platform/PathText.h"
#include "sources/MessageFolderTree.h"

namespace velquin
{

CClawsMail::CClawsMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine)
    : m_reader(std::move(reader)), m_browse(browse), m_engine(engine)
{
}

// --- scan ------------------------------------------------------------------------------------------

void CClawsMail::StartScan(const std::string& path)
{
    try
    {
        m_browse.job.m_nProgressPhase = 1;
        m_reader.frame.UpdateProgress();
        CollectFolders(StripTrailingSeparators(path));
        BuildFolderDepthTable(m_browse.scan, m_browse.selection.m_strSelectedPath, m_reader.stop);
        BuildFolderTree();
    }
    catch (const std::exception& error)
    {
        // What was added to the tree stays; a walk that failed half-way shows the folders it found, and
        // the rest is named.
        NoteScanEndedOnError(m_browse.scan, m_reader.frame, path, error);
    }
}

void CClawsMail::CollectFolders(const std::string& path)
{
    CollectSubFolders(m_reader, m_browse, path);
}

void CClawsMail::BuildFolderTree()
{
    BuildMessageFolderTree(m_reader, m_browse,
                           [this](const std::string& folder)
                           {
                               // What the listing passes over is named by the scan, and by the saves.
                               MessageFileListing listing = ListMessageFileDetails(folder, &m_reader.stop);
                               for (const PassedOverInput& input : listing.arrPassedOver)
                                   NotePassedOver(m_browse.scan, m_reader.frame, input.strPath, input.strWhy);
                               RecordFolderFiles(m_browse.scan, folder, listing.arrFiles);
                               return std::move(listing.arrFiles);
                           });
}

CClawsMail::MessageFileListing CClawsMail::ListMessageFileDetails(const std::string& folder,
                                                                  const std::atomic<bool>* stop)
{
    MessageFileListing listing;
    // ListFolderFiles asks keep in the order it lists the files it keeps.
    const auto keep = [&](const std::string& path)
    {
        const MailFileProbe probe = ProbeMailFile(path);
        if (probe.IsMessageFile())
        {
            listing.arrTaken.push_back(MessageFileOf(path, probe));
            return true;
        }
        listing.arrPassedOver.push_back({path, probe.Why()});
        return false;
    };
    listing.arrFiles = ListFolderFiles(folder, keep, stop, &listing.strError);
    return listing;
}

std::vector<std::string> CClawsMail::ListMessageFiles(const std::string& folder,
                                                      const std::atomic<bool>* stop)
{
    return ListMessageFileDetails(folder, stop).arrFiles;
}

size_t CClawsMail::MessageStart(std::string_view head)
{
    size_t start = 0;
    switch (ClassifyMailStart(head, &start))
    {
    case MailFileKind::Message:
        return start;
    case MailFileKind::Mailbox:
    {
        // The first message of a file in mbox form begins after its From_ line.
        size_t at = head.find("From ");
        const size_t end = head.find('\n', at);
        return end == std::string_view::npos ? std::string_view::npos : end + 1;
    }
    default:
        return std::string_view::npos;
    }
}

// --- messages and preview -------------------------------------------------------------------------

void CClawsMail::LoadFolderItems(TreeItem)
{
    if (!m_browse.scan.m_pSelectedFolder || m_browse.scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    m_browse.scan.m_arrFileDetails.clear();
    const stParentChildRelationShip& folder = *m_browse.scan.m_pSelectedFolder;
    m_browse.scan.m_arrMessageFiles =
        ListMessageFiles(folder.strText.empty() ? folder.strPath : folder.strText, &m_reader.stop);
    for (size_t i = 0; i < m_browse.scan.m_arrMessageFiles.size() && !m_reader.stop; ++i)
        ReadMessage(m_browse.scan.m_arrMessageFiles[i], static_cast<int>(i));
}

void CClawsMail::ReadMessage(const std::string& file, int index)
{
    std::string bytes;
    if (const WholeFileRead read = ReadWholeFile(file, bytes); !read)
    {
        m_reader.frame.AddLogWarning("Message file " + file + " not listed: " + read.Reason());
        return;
    }
    if (const size_t start = MessageStart(bytes); start != std::string_view::npos)
        bytes.erase(0, start);
    m_engine.ReadOwnMessage(std::move(bytes), file, index);
}

void CClawsMail::PreviewMessage()
{
    std::string bytes;
    if (m_browse.preview.m_pPreviewItem)
    {
        try
        {
            bytes = ReadMessageFile(m_browse.preview.m_pPreviewItem->strSourceFile);
            if (const size_t start = MessageStart(bytes); start != std::string_view::npos)
                bytes.erase(0, start);
        }
        catch (const CRdoError&)
        {
            bytes.clear(); // the pane shows an empty message rather than the one before
        }
    }
    m_engine.PreviewMessageBytes(std::move(bytes));
}

NodeMails CClawsMail::ListNodeMails(const stParentChildRelationShip& node, const std::string&,
                                    const std::atomic<bool>* stop) const
{
    const std::string& folder = node.strText.empty() ? node.strPath : node.strText;
    MessageFileListing listing = ListMessageFileDetails(folder, stop);
    return MessageFilesNode(m_browse.scan, m_browse.selection, std::move(listing.arrTaken), folder,
                            std::move(listing.strError));
}

} // namespace velquin
