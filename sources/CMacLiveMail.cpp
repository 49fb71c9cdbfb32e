// Apple Mail, .emlx layout: layout test, folder walk, tree, rows and preview.
#include "sources/CMacLiveMail.h"

#include "engine/EmlxMessage.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/ScanLogRow.h"
#include "mapi/CRdoError.h"
#include "mime/EmlImporter.h"
#include "sources/CMacMBOX.h"
#include "sources/MessageFolderTree.h"

#include <filesystem>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

std::string ChildPath(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == kSeparator ? folder + name : folder + kSeparator + name;
}
} // namespace

CMacLiveMail::CMacLiveMail(ConversionState& state, IFrameServices& frame)
    : m_state(state), m_frame(frame), m_engine(state, frame)
{
}

void CMacLiveMail::StartScan(const std::string& path)
{
    try
    {
        m_state.m_job.m_nProgressPhase = 1;
        m_frame.UpdateProgress();
        m_state.m_selection.m_bAppleMailAsMbox = 0;
        std::string folder = path;
        while (folder.size() > 1 && folder.back() == kSeparator)
            folder.pop_back();
        if (!HasEmlxFiles(folder))
        {
            // The mbox layout: its folders are walked, listed and loaded as Mac MBOX folders are.
            m_state.m_selection.m_bAppleMailAsMbox = 1;
            CMacMBOX(ReaderHandlesOf(m_state, m_frame), BrowseSectionsOf(m_state), m_engine)
                .StartScan(folder);
            return;
        }
        CollectEmlxFolders(folder);
        BuildFolderDepthTable(m_state);
        BuildEmlxFolderTree();
        AddChosenMailbox(folder);
    }
    catch (const std::exception&)
    {
        // What was added to the tree stays.
    }
}

bool CMacLiveMail::HasEmlxFiles(const std::string& folder)
{
    // A link named like a message is no message here: links are never followed.
    std::error_code ec;
    for (const InputEntry& entry : ListInputFolder(folder, &ec))
        if (entry.nKind == InputEntryKind::File && IsEmlxFileName(entry.strName))
            return true;
    if (ec)
        return true;
    for (const std::string& name : SubFolderNames(folder))
        if (HasEmlxFiles(ChildPath(folder, name)))
            return true;
    return false;
}

void CMacLiveMail::CollectEmlxFolders(const std::string& folder)
{
    CollectEmlxFolders(folder, IsMailboxFolderName(GetLastPathPart(folder)));
}

void CMacLiveMail::CollectEmlxFolders(const std::string& folder, bool insideMailbox)
{
    m_frame.UpdateProgress();
    const bool root = !folder.empty() && folder.back() == kSeparator;
    std::string error;
    const std::vector<std::string> names =
        SubFolderNames(folder, ReportLinksPassedOver(m_state, m_frame), &error);
    if (!error.empty())
        m_frame.AddLogWarning("Folder " + folder + " could not be listed: " + error);
    for (const std::string& name : names)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        // The attachment files of partial messages are read through their messages, not as mail.
        if (name == "Attachments")
            continue;
        const std::string child = ChildPath(folder, name);
        // A folder inside a mailbox that is no mailbox itself (an account or store id, "Data", its
        // numbered shards, "Messages") holds that mailbox's messages: no node of its own.
        const bool mailbox = IsMailboxFolderName(name);
        if (!root && (mailbox || !insideMailbox) && HasEmlxFiles(child))
        {
            stParentChildHierarchy entry;
            entry.strParent = folder;
            entry.strPath = child;
            entry.nKind = kFolderMail;
            m_state.m_scan.m_arrHierarchy.push_back(entry);
        }
        CollectEmlxFolders(child, insideMailbox || mailbox);
    }
}

void CMacLiveMail::BuildEmlxFolderTree()
{
    BuildFolderTree(
        ReaderHandlesOf(m_state, m_frame), BrowseSectionsOf(m_state),
        [this](const std::string& folder)
        {
            const std::vector<std::string> files = ListEmlxFiles(folder, &m_state.m_job.m_bStopProcess);
            return FolderContent{int64_t(files.size()), {}, TotalFileBytes(files), MailboxFolderName(folder)};
        });
}

void CMacLiveMail::AddChosenMailbox(const std::string& folder)
{
    // The chosen folder gets no node from the walk; when it is a mailbox itself, or holds messages of its
    // own, they would be in no folder.
    if (m_state.m_job.m_bStopProcess || folder.empty() || folder.back() == kSeparator)
        return;
    const std::vector<std::string> files = ListEmlxFiles(folder, &m_state.m_job.m_bStopProcess);
    if (files.empty())
        return;
    stParentChildRelationShip node;
    node.strName = MailboxFolderName(folder);
    node.strText = node.strPath = folder;
    InsertChosenFolderNode(m_state.m_scan, m_frame, node, int64_t(files.size()));
    LogScannedMailbox(m_state, m_frame, folder, TotalFileBytes(files), int64_t(files.size()));
}

std::vector<std::string> CMacLiveMail::ListEmlxFiles(const std::string& folder, const std::atomic<bool>* stop,
                                                     std::string* error)
{
    const auto isEmlx = [](const std::string& path) { return IsEmlxFileName(path); };
    std::vector<std::string> files = ListFolderFiles(folder, isEmlx, stop, error);
    if (!IsMailboxFolderName(GetLastPathPart(folder)))
        return files;
    // A mailbox keeps its messages in folders below it ("Messages", or "<id>/Data/<digits>/Messages"
    // since Mail's V2 layout); its sub-mailboxes are nodes of their own and the partial messages'
    // attachment files no messages.
    std::vector<std::string> pending = {folder};
    while (!pending.empty() && !(stop && *stop))
    {
        const std::string current = pending.back();
        pending.pop_back();
        for (const std::string& name : SubFolderNames(current))
        {
            if (name == "Attachments" || IsMailboxFolderName(name))
                continue;
            const std::string child = ChildPath(current, name);
            std::vector<std::string> more =
                ListFolderFiles(child, isEmlx, stop, error && error->empty() ? error : nullptr);
            files.insert(files.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
            pending.push_back(child);
        }
    }
    // Mail names each message by its number: one order over all the shards.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b)
                     { return MessageNameLess(GetLastPathPart(a), GetLastPathPart(b)); });
    return files;
}

void CMacLiveMail::LoadFolderItems(TreeItem)
{
    if (!m_state.m_scan.m_pSelectedFolder || m_state.m_scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    const stParentChildRelationShip& folder = *m_state.m_scan.m_pSelectedFolder;
    m_state.m_job.m_strProgressFolder = folder.strName;
    m_state.m_scan.m_arrMessageFiles = ListEmlxFiles(folder.strText.empty() ? folder.strPath : folder.strText,
                                                     &m_state.m_job.m_bStopProcess);
    for (size_t i = 0; i < m_state.m_scan.m_arrMessageFiles.size() && !m_state.m_job.m_bStopProcess; ++i)
        ReadMessage(m_state.m_scan.m_arrMessageFiles[i], static_cast<int>(i));
}

void CMacLiveMail::ReadMessage(const std::string& file, int index)
{
    EmlxMessage emlx;
    std::string error;
    if (!ReadEmlxFile(file, emlx, error))
        return;
    m_engine.ReadOwnMessage(emlx.strMessage, file, index, true);
}

void CMacLiveMail::PreviewMessage()
{
    std::string bytes;
    if (m_state.m_preview.m_pPreviewItem)
    {
        const std::string& file = m_state.m_preview.m_pPreviewItem->strSourceFile;
        EmlxMessage emlx;
        std::string error;
        if (IsEmlxFileName(file))
        {
            if (ReadEmlxFile(file, emlx, error))
                bytes = std::move(emlx.strMessage);
        }
        else
        {
            try
            {
                bytes = ReadMessageFile(file);
            }
            catch (const CRdoError&)
            {
                bytes.clear(); // the pane shows an empty message rather than the one before
            }
        }
    }
    m_engine.PreviewMessageBytes(bytes);
}

} // namespace velquin
