// Apple Mail, .emlx layout: layout test, folder walk, tree, rows and preview.
#include "sources/CMacLiveMail.h"

#include "engine/CMailboxEngine.h"
#include "engine/EmlxMessage.h"
#include "engine/MailFileProbe.h"
#include "engine/MessageFiles.h"
#include "engine/MimeRepair.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/ScanLogRow.h"
#include "mime/EmlImporter.h"
#include "platform/CRdoError.h"
#include "platform/InputFolder.h"
#include "platform/PathText.h"
#include "sources/CMacMBOX.h"
#include "sources/MessageFolderTree.h"
#include "state/MailClientTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
// Marks a walked folder that holds no messages in or below it, until the walk drops it.
constexpr int32_t kNoMessages = -1;

std::string ChildPath(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == kSeparator ? folder + name : folder + kSeparator + name;
}
} // namespace

CMacLiveMail::CMacLiveMail(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine)
    : m_reader(std::move(reader)), m_browse(browse), m_engine(engine)
{
}

void CMacLiveMail::StartScan(const std::string& path)
{
    try
    {
        m_browse.job.m_nProgressPhase = 1;
        m_reader.frame.UpdateProgress();
        m_browse.selection.m_bAppleMailAsMbox = 0;
        const std::string folder = StripTrailingSeparators(path);
        const bool emlx = HasEmlxFiles(folder, &m_reader.stop);
        if (m_reader.stop)
            return;
        if (!emlx)
        {
            // The mbox layout: its folders are walked, listed and loaded as Mac MBOX folders are.
            m_browse.selection.m_bAppleMailAsMbox = 1;
            CMacMBOX(m_reader, m_browse, m_engine).StartScan(folder);
            return;
        }
        CollectEmlxFolders(folder);
        BuildFolderDepthTable(m_browse.scan, m_browse.selection.m_strSelectedPath, m_reader.stop);
        BuildEmlxFolderTree();
        AddChosenMailbox(folder);
    }
    catch (const std::exception& error)
    {
        // What was added to the tree stays; the rest is named.
        NoteScanEndedOnError(m_browse.scan, m_reader.frame, path, error);
    }
}

bool CMacLiveMail::HasOwnEmlxFiles(const std::string& folder)
{
    // A link named like a message is no message here: links are never followed.
    std::error_code ec;
    for (const InputEntry& entry : ListInputFolder(folder, &ec))
        if (entry.nKind == InputEntryKind::File && IsEmlxFileName(entry.strName))
            return true;
    return bool(ec);
}

bool CMacLiveMail::HasEmlxFiles(const std::string& folder, const std::atomic<bool>* stop)
{
    // One walk, without recursion: a chain of folders thousands deep costs one listing a folder.
    std::vector<std::string> pending = {folder};
    while (!pending.empty() && !(stop && *stop))
    {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        if (HasOwnEmlxFiles(current))
            return true;
        for (const std::string& name : SubFolderNames(current))
            pending.push_back(ChildPath(current, name));
    }
    return false;
}

void CMacLiveMail::CollectEmlxFolders(const std::string& folder)
{
    // Each sub-folder is recorded where the walk meets it, before its own sub-folders, and dropped
    // again when nothing below it holds messages: so the walk lists each folder once, where asking every
    // folder about its whole subtree cost time with the square of the depth.
    const size_t first = m_browse.scan.m_arrHierarchy.size();
    CollectEmlxFolders(folder, IsMailboxFolderName(GetLastPathPart(folder)));
    std::vector<stParentChildHierarchy>& entries = m_browse.scan.m_arrHierarchy;
    entries.erase(std::remove_if(entries.begin() + std::ptrdiff_t(first), entries.end(),
                                 [](const stParentChildHierarchy& entry)
                                 { return entry.nKind == kNoMessages; }),
                  entries.end());
}

bool CMacLiveMail::CollectEmlxFolders(const std::string& folder, bool insideMailbox)
{
    m_reader.frame.UpdateProgress();
    const bool root = !folder.empty() && folder.back() == kSeparator;
    bool found = HasOwnEmlxFiles(folder);
    std::string error;
    std::vector<std::string> special;
    const std::vector<std::string> names =
        SubFolderNames(folder, ReportLinksPassedOver(m_browse.scan, m_reader.frame), &error, &special);
    NoteFolderListing(m_browse.scan, m_reader.frame, folder, error, special);
    for (const std::string& name : names)
    {
        if (m_reader.stop)
            break;
        const std::string child = ChildPath(folder, name);
        // The attachment files of partial messages are read through their messages, not as mail.
        if (name == "Attachments")
        {
            found = found || HasEmlxFiles(child, &m_reader.stop);
            continue;
        }
        // A folder inside a mailbox that is no mailbox itself (an account or store id, "Data", its
        // numbered shards, "Messages") holds that mailbox's messages: no node of its own.
        const bool mailbox = IsMailboxFolderName(name);
        const bool node = !root && (mailbox || !insideMailbox);
        const size_t at = m_browse.scan.m_arrHierarchy.size();
        if (node)
        {
            stParentChildHierarchy entry;
            entry.strParent = folder;
            entry.strPath = child;
            entry.nKind = kFolderMail;
            m_browse.scan.m_arrHierarchy.push_back(entry);
        }
        const bool below = CollectEmlxFolders(child, insideMailbox || mailbox);
        if (node && !below)
            m_browse.scan.m_arrHierarchy[at].nKind = kNoMessages;
        found = found || below;
    }
    return found;
}

void CMacLiveMail::BuildEmlxFolderTree()
{
    BuildFolderTree(
        m_reader, m_browse,
        [this](const std::string& folder)
        {
            const std::vector<std::string> files = ListEmlxFiles(folder, &m_reader.stop);
            RecordFolderFiles(m_browse.scan, folder, files);
            return FolderContent{int64_t(files.size()), {}, TotalFileBytes(files), MailboxFolderName(folder)};
        });
}

void CMacLiveMail::AddChosenMailbox(const std::string& folder)
{
    // The chosen folder gets no node from the walk; when it is a mailbox itself, or holds messages of its
    // own, they would be in no folder.
    if (m_reader.stop || folder.empty() || folder.back() == kSeparator)
        return;
    const std::vector<std::string> files = ListEmlxFiles(folder, &m_reader.stop);
    if (files.empty())
        return;
    RecordFolderFiles(m_browse.scan, folder, files);
    stParentChildRelationShip node;
    node.strName = MailboxFolderName(folder);
    node.strText = node.strPath = folder;
    InsertChosenFolderNode(m_browse.scan, m_reader.frame, node, int64_t(files.size()));
    LogScannedMailbox(m_browse.log, m_reader.frame, folder, TotalFileBytes(files), int64_t(files.size()));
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

void CMacLiveMail::LoadFolderItems(TreeItem item)
{
    if (AppleMailInMboxLayout(m_browse.selection))
    {
        CMacMBOX(m_reader, m_browse, m_engine).LoadFolderItems(item);
        return;
    }
    if (!m_browse.scan.m_pSelectedFolder || m_browse.scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    const stParentChildRelationShip& folder = *m_browse.scan.m_pSelectedFolder;
    m_browse.job.m_strProgressFolder = folder.strName;
    m_browse.scan.m_arrMessageFiles =
        ListEmlxFiles(folder.strText.empty() ? folder.strPath : folder.strText, &m_reader.stop);
    for (size_t i = 0; i < m_browse.scan.m_arrMessageFiles.size() && !m_reader.stop; ++i)
        ReadMessage(m_browse.scan.m_arrMessageFiles[i], static_cast<int>(i));
}

void CMacLiveMail::ReadMessage(const std::string& file, int index)
{
    EmlxMessage emlx;
    std::string error;
    if (!ReadEmlxFile(file, emlx, error))
        return;
    m_engine.ReadOwnMessage(std::move(emlx.strMessage), file, index);
}

void CMacLiveMail::PreviewMessage()
{
    // A row of a mailbox in the mbox layout is a part of its mailbox file, which the engine reads.
    if (AppleMailInMboxLayout(m_browse.selection))
    {
        m_engine.PreviewMessage();
        return;
    }
    PreviewMessageFile(m_browse.preview, m_engine);
}

void PreviewMessageFile(const PreviewRecords& preview, CMailboxEngine& engine)
{
    std::string bytes;
    if (preview.m_pPreviewItem)
    {
        const std::string& file = preview.m_pPreviewItem->strSourceFile;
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
    engine.PreviewMessageBytes(std::move(bytes));
}

NodeMails CMacLiveMail::ListNodeMails(const stParentChildRelationShip& node, const std::string&,
                                      const std::atomic<bool>* stop) const
{
    if (AppleMailInMboxLayout(m_browse.selection))
    {
        const std::string file = AppleMboxDataFile(node.strPath);
        if (file.empty())
            return {.kind = NodeMails::Kind::Unread,
                    .strFailure = "no data: " + node.strPath + ": the mailbox folder holds no mbox file"};
        return {.kind = NodeMails::Kind::Mailbox, .strPath = file, .bWholeFileWithoutSeparator = true};
    }
    const std::string& folder = node.strText.empty() ? node.strPath : node.strText;
    std::string error;
    std::vector<std::string> files = ListEmlxFiles(folder, stop, &error);
    // An .emlx file wraps its message: it is taken whole and unwrapped by ReadWrappedMessage.
    return MessageFilesNode(m_browse.scan, m_browse.selection, std::move(files), folder, error,
                            IsEmlxFileName);
}

std::string CMacLiveMail::AppleMboxDataFile(const std::string& path)
{
    if (path.size() < 5)
        return path;
    std::string tail = path.substr(path.size() - 5);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail != ".mbox")
        return path;
    // A link is no data file, whatever it leads to: nothing outside the chosen folder is read.
    std::vector<std::string> candidates;
    for (const InputEntry& entry : ListInputFolder(path))
        if (entry.nKind == InputEntryKind::File && entry.strName.find('.') == std::string::npos)
            candidates.push_back((fs::path(path) / entry.strName).string());
    // Directory order is arbitrary on Linux; name order keeps the choice stable between runs. An index or
    // a property list beside the data file is never read as mail: the scan's own test decides.
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& candidate : candidates)
        if (ProbeMailFile(candidate).IsMail())
            return candidate;
    return {};
}

std::string CMacLiveMail::ReadWrappedMessage(const std::string& file, std::string& message,
                                             std::vector<ItemRepair>& repairs) const
{
    // The attachments of a partial file are put back; what could not be put back is named with the mail.
    EmlxMessage emlx;
    std::string error;
    message.clear();
    if (!ReadEmlxFile(file, emlx, error))
    {
        repairs.push_back({RepairCode::EmlxUnreadable, error});
        return "the message could not be read: " + error;
    }
    message.swap(emlx.strMessage);
    PrepareMessageForImport(message);
    repairs.insert(repairs.end(), emlx.arrRepairs.begin(), emlx.arrRepairs.end());
    return {};
}

} // namespace velquin
