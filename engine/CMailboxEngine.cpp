// The mailbox engine's file scan, listings and read loops: a chosen mbox file becomes a folder node, a
// selected folder is cut into extents by MboxSplitter and each extent becomes one grid row.
#include "engine/CMailboxEngine.h"

#include "engine/GmailLabelIndex.h"
#include "engine/MailFileProbe.h"
#include "engine/MboxSplitter.h"
#include "engine/MimeRepair.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "platform/ReadFully.h"
#include "res/StringTable.h"
#include "state/ConversionState.h"
#include "state/MailClientTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquin
{

namespace
{

constexpr const char* kAllMailFile = "All mail Including Spam and Trash.mbox";
constexpr int kReadErrorCaption = 60123, kReadErrorText = 60124;

// The state of a regular file that can be opened for reading (a folder is no mailbox, a pipe is never
// waited on, a link below the chosen folder never followed); nSize -1 when it cannot.
InputFileState OpenableFileState(const SourceSelection& selection, const std::string& path)
{
    InputFileState state;
    int error = 0;
    const int fd = OpenInputFile(path, IsChosenInput(selection, path), error, &state);
    if (fd >= 0)
        ::close(fd);
    return state;
}

// Reads up to length bytes at offset; fewer at the end of the file.
size_t ReadAt(int fd, int64_t offset, size_t length, std::string& buffer)
{
    buffer.resize(length);
    const size_t got = ReadFully(fd, buffer.data(), length, static_cast<uint64_t>(offset));
    buffer.resize(got);
    return got;
}

} // namespace

void CMailboxEngine::ScanMailboxFile(const std::string& path, const std::string& /*folder*/, int /*index*/)
{
    m_arrExtents.clear();
    m_state.m_job.m_nProgressPhase = 1;
    const InputFileState state = OpenableFileState(m_state.m_selection, path);
    if (state.nSize < 0)
        return;
    m_state.m_scan.m_nMailboxSize = state.nSize;
    RecordScannedFile(m_state.m_scan, path, state);

    stParentChildHierarchy entry;
    entry.strPath = path;
    m_state.m_scan.m_arrHierarchy.push_back(entry);

    stParentChildRelationShip node;
    node.strName = path;
    node.strPath = path;
    node.strText = path;
    node.hParent = m_state.m_scan.m_hScanRootItem;
    node.nKind = kFolderMail;
    m_frame.AddFolderToTree(node);
}

void CMailboxEngine::ScanChosenFile(const std::string& path, int index)
{
    const auto call = FileListScanCall(m_state);
    if (!call)
        return;
    switch (*call)
    {
    case FileScanCall::Variant:
        ScanMailboxFileVariant(path, 0, std::string());
        break;
    case FileScanCall::Plain:
        ScanMailboxFile(path, m_state.m_selection.m_strSelectedPath, index);
        break;
    case FileScanCall::GmailLabels:
        // The save holds the file against what the scan saw of it, as it holds every mailbox.
        if (const InputFileState state = OpenableFileState(m_state.m_selection, path); state.nSize >= 0)
            RecordScannedFile(m_state.m_scan, path, state);
        ScanGmailLabels(path, m_state.m_selection.m_strSelectedPath, index);
        break;
    }
}

void CMailboxEngine::ScanMailboxFileVariant(const std::string& path, int index, const std::string& folder)
{
    ScanMailboxFile(path, folder, index);
}

bool CMailboxEngine::CutMailbox(const std::string& path, TreeItem item, CutRule rule)
{
    m_arrExtents.clear();
    m_state.m_job.m_nProgressPhase = 1;
    const InputFileState state = OpenableFileState(m_state.m_selection, path);
    const int64_t size = state.nSize;
    if (size <= 0)
        return false;
    m_state.m_scan.m_nMailboxSize = size;
    m_state.m_scan.m_hSelectedFolderItem = item;

    MboxSplitter splitter({.bWholeFileWithoutSeparator = rule == CutRule::ByReader,
                           .pStop = &m_state.m_job.m_bStopProcess,
                           .bFollowLink = IsChosenInput(m_state.m_selection, path)});
    if (!splitter.Open(path))
        return false;
    FileScanDetail extent;
    while (splitter.Next(extent))
    {
        m_arrExtents.push_back(extent);
        UpdateReadProgress();
    }
    // What the user was shown is what a later save holds the mailbox against: a listing cut to its end.
    if (splitter.LastError().code == MboxSplitter::ErrorCode::None && !splitter.Stopped())
    {
        ListedMailbox& listed = m_state.m_scan.m_inputs.mapListed[path];
        listed.state = state;
        listed.arrExtents.clear();
        for (const FileScanDetail& extent : m_arrExtents)
            listed.arrExtents.emplace_back(extent.nStart, extent.nLength);
    }
    // A read error ends the cut: the messages before it are still listed, and the user is told that the
    // list stops there.
    if (splitter.LastError().code == MboxSplitter::ErrorCode::ReadFailed)
        m_frame.ShowMessageDialog(std::string(GetResourceString(kReadErrorCaption)),
                                  std::string(GetResourceString(kReadErrorText)) + path + " at offset " +
                                      std::to_string(splitter.LastError().nOffset) + " (" +
                                      std::strerror(splitter.LastError().nErrno) + ")",
                                  MessageIcon::Warning);
    return !m_arrExtents.empty();
}

void CMailboxEngine::ListMboxMessages(const std::string& path, TreeItem item, const std::string& /*text*/)
{
    if (CutMailbox(path, item, CutRule::Mozilla))
    {
        if (HasGmailLabels(m_state.m_selection))
            ReadListedMessages(path);
        else
            ReadExtents(path);
    }
    m_arrExtents.clear();
}

void CMailboxEngine::ListMacMboxMessages(const std::string& path, TreeItem item, const std::string& /*text*/)
{
    m_state.m_job.m_nProgressPhase = 1;
    m_frame.UpdateProgress();
    // The messages are read from the file that was cut, whatever its name: Mac mailers' files often have
    // no ".mbox" to cut the path at.
    if (CutMailbox(path, item, CutRule::Mozilla))
        ReadExtents(path);
    m_arrExtents.clear();
}

int CMailboxEngine::ReadLooseEmlFiles(const std::string& path)
{
    int count = 0;
    if (const FolderEmlFiles* entry = m_state.m_scan.m_lstFolderEmlFiles.FindFolderEmlFiles(path))
        for (size_t i = 0; i < entry->arrFiles.size() && !m_state.m_job.m_bStopProcess; ++i)
        {
            if (ReadMessageFile(entry->arrFiles[i], static_cast<int>(i)))
                ++count;
            m_state.m_message.m_arrAttachmentNames.clear();
        }
    m_arrExtents.clear();
    m_state.m_scan.m_nTotalMails = count;
    return count;
}

// Both by-reader listings read the same way (the two read loops are one); the loose files come first.
void CMailboxEngine::ListMacMboxMessagesByReader(const std::string& path, TreeItem item,
                                                 const std::string& /*text*/)
{
    const int loose = ReadLooseEmlFiles(path);
    if (CutMailbox(path, item, CutRule::ByReader))
        ReadExtents(path, loose);
    m_arrExtents.clear();
}

void CMailboxEngine::ListMboxMessagesByReader(const std::string& path, TreeItem item,
                                              const std::string& /*text*/)
{
    const int loose = ReadLooseEmlFiles(path);
    if (CutMailbox(path, item, CutRule::ByReader))
        ReadExtents(path, loose);
    m_arrExtents.clear();
}

void CMailboxEngine::ListLabelFolderMessages(const std::string& path, TreeItem item, const std::string& label,
                                             const std::string& text)
{
    m_arrExtents.clear();
    // Folders of mbox-only clients carry no label: their node stands for the whole file.
    if (label.empty())
    {
        ListMboxMessages(path, item, text);
        return;
    }
    // The listings read only a path with ".mbox" in it (the saver also takes other names as they are).
    const bool hasMbox = MboxExtensionEnd(path) != std::string::npos;
    const std::string base = hasMbox ? MboxFilePath(path) : std::string();
    std::string last = GetLastPathPart(path);
    m_state.m_job.m_nProgressPhase = 1;
    std::string readPath = path;
    if (last != kAllMailFile)
    {
        readPath = base;
        if (m_state.m_scan.m_pSelectedFolder)
            m_state.m_scan.m_pSelectedFolder->strPath = base;
    }
    m_state.m_scan.m_hSelectedFolderItem = item;

    // A label folder's node path is the mbox path, a separator and the folder's whole path, so "Work/2023"
    // and "Home/2023" are told apart.
    const std::vector<int>* positions =
        hasMbox ? LabelFolderPositions(m_state.m_scan.m_labelIndex, base, path, label) : nullptr;
    if (!positions)
        return;
    m_state.m_scan.m_nMailboxSize = static_cast<int64_t>(positions->size());
    const size_t listed = ForEachLabelFolderMessage(m_state.m_scan.m_labelIndex, base, path, label,
                                                    [this](const FileScanDetail& extent)
                                                    {
                                                        m_arrExtents.push_back(extent);
                                                        UpdateReadProgress();
                                                    });
    if (listed == 0)
        return;
    ReadListedMessages(readPath);
    m_arrExtents.clear();
}

void CMailboxEngine::ReadListedMessages(const std::string& path)
{
    if (MboxExtensionEnd(path) != std::string::npos)
        ReadExtents(MboxFilePath(path));
}

void CMailboxEngine::ReadExtentsThroughTempEml(const std::string& path)
{
    ReadExtents(path);
}

void CMailboxEngine::ReadExtentsThroughTempEmlVariant(const std::string& path)
{
    ReadExtents(path);
}

void CMailboxEngine::LoadFolderItems(TreeItem /*item*/)
{
    if (!m_state.m_scan.m_pSelectedFolder || m_state.m_scan.m_pSelectedFolder->nKind != kFolderMail)
        return;
    for (size_t i = 0; i < m_state.m_scan.m_arrMessageFiles.size() && !m_state.m_job.m_bStopProcess; ++i)
    {
        if (KeepsMessageFiles(m_state.m_selection))
            ReadMessageFile(m_state.m_scan.m_arrMessageFiles[i], static_cast<int>(i));
        else
            ReadMessage(std::filesystem::path(m_state.m_scan.m_arrMessageFiles[i]), static_cast<int>(i));
        m_state.m_message.m_arrAttachmentNames.clear();
    }
}

// The message object reads the bytes from memory: the same row as through "Temp.eml", without writing
// and deleting a file per message.
void CMailboxEngine::ReadListedMessage(std::string_view bytes, int number)
{
    ReadMessage(bytes, m_nCurrentStart, m_nCurrentLength, number);
}

void CMailboxEngine::ReadExtents(const std::string& mailboxPath, int counted)
{
    int error = 0;
    const int fd = OpenInputFile(mailboxPath, IsChosenInput(m_state.m_selection, mailboxPath), error);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    int count = counted;
    std::string bytes;
    for (size_t i = 0; i < m_arrExtents.size() && !m_state.m_job.m_bStopProcess; ++i)
    {
        const FileScanDetail& extent = m_arrExtents[i];
        if (extent.nLength <= 0 || extent.nStart < 0)
            continue;
        // Only the bytes that are there: an extent running past the end of the file is cut short, one
        // lying wholly past it gives no row.
        if (ReadAt(fd, extent.nStart, static_cast<size_t>(extent.nLength), bytes) == 0)
            continue;
        m_nCurrentStart = extent.nStart;
        m_nCurrentLength = static_cast<int64_t>(bytes.size());
        PrepareMessageForImport(bytes); // the bytes the save imports, so the row is the saved item's
        ReadListedMessage(bytes, static_cast<int>(i));
        m_state.m_message.m_arrAttachmentNames.clear();
        if (++count % 50 == 0)
            m_state.m_scan.m_nTotalMails = count;
    }
    m_state.m_scan.m_nTotalMails = count;
    ::close(fd);
}

} // namespace velquin
