// MBX clients: the folder walk into the hierarchy and the two tree layouts.
#include "sources/CMbxFile.h"

#include "contacts/AddressBookNode.h"
#include "contacts/ContactTextExport.h"
#include "contacts/PrefsAddressBooks.h"
#include "contacts/UserPrefs.h"
#include "engine/CMailboxEngine.h"
#include "engine/MailFileProbe.h"
#include "engine/MailboxNodeLoad.h"
#include "engine/MessageFiles.h"
#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/TimeText.h"
#include "engine/WholeFile.h"
#include "platform/AsciiText.h"
#include "platform/InputFolder.h"
#include "platform/PathText.h"
#include "sources/MessageFolderTree.h"
#include "state/MailClientTable.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// The text after the last "." of the name, folded to lower case (the clients ran on file systems that
// ignore case, so "IN.MBX" and "In.mbx" are the same kind of file); empty when there is none.
std::string LowerExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerAscii(std::string_view(name).substr(dot + 1));
}

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && EqualsAsciiNoCase(text.substr(text.size() - tail.size()), tail);
}

// Mulberry's name of a mailbox file: without a trailing ".mbx".
std::string WithoutMbxExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && LowerExtension(name) == "mbx" ? name.substr(0, dot) : name;
}

bool IsAtOrBelow(const std::string& path, const std::string& top)
{
    return path.size() >= top.size() && path.compare(0, top.size(), top) == 0 &&
           (path.size() == top.size() || path[top.size()] == kSeparator);
}

} // namespace

CMbxFile::CMbxFile(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine)
    : AddressBookSource(reader.frame, reader.stop, browse.selection), m_reader(std::move(reader)),
      m_browse(browse), m_engine(engine)
{
}

void CMbxFile::ScanChosenFile(const std::string& path, int index)
{
    m_engine.ScanChosenFile(path, index);
}

void CMbxFile::LoadFolderItems(TreeItem)
{
    LoadSelectedNode(m_reader.frame, m_browse,
                     [this](const stParentChildRelationShip& node)
                     {
                         if (node.nKind == kFolderMail)
                             ListMailboxNode(m_engine, m_browse.selection, node);
                         else if (node.nKind == kFolderContacts)
                             LoadAddressBookNode(m_reader.frame, m_browse, node);
                     });
}

void CMbxFile::PreviewMessage()
{
    m_engine.PreviewMessage();
}

void CMbxFile::StartScan(const std::string& path)
{
    try
    {
        m_browse.job.m_nProgressPhase = 1;
        m_reader.frame.UpdateProgress();
        m_strRoot = StripTrailingSeparators(path);
        m_browse.selection.m_strPrefsPath.clear();
        CollectFolders(m_strRoot);
        ComputeFolderDepths();
        if (ChosenFolderTreeBuild(m_browse.selection) == FolderTreeBuild::MbxFolder)
            BuildMbxFolderTree();
        else
            BuildFolderTree();
    }
    catch (const std::exception& error)
    {
        // What was added to the tree stays, and the rest is named; the worker ends the scan as after a
        // stop.
        NoteScanEndedOnError(m_browse.scan, m_reader.frame, path, error);
    }
}

// --- the walk ---------------------------------------------------------------------------------------

std::vector<CMbxFile::Entry> CMbxFile::ListEntries(const std::string& folder, std::vector<std::string>* links,
                                                   std::string* error, std::vector<std::string>* special)
{
    // Links are left out (and named in links when asked): a link to a folder could make the walk
    // endless, and one to a file or folder could lead out of the chosen folder.
    std::vector<Entry> entries;
    std::error_code ec;
    for (InputEntry& entry : ListInputFolder(folder, &ec))
    {
        // Folders whose names start with "." are the system's (a trash, an index).
        if (entry.strName.empty() || (entry.strName[0] == '.' && entry.nKind == InputEntryKind::Folder))
            continue;
        if (entry.nKind == InputEntryKind::Link && links)
            links->push_back(entry.strName);
        if (entry.nKind == InputEntryKind::Other && special)
            special->push_back(entry.strName);
        if (entry.nKind == InputEntryKind::Folder || entry.nKind == InputEntryKind::File)
            entries.push_back({std::move(entry.strName), entry.nKind == InputEntryKind::Folder});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.strName < b.strName; });
    if (links)
        std::sort(links->begin(), links->end());
    if (special)
        std::sort(special->begin(), special->end());
    if (ec && error)
        *error = InputListError(ec);
    return entries;
}

void CMbxFile::CollectFolders(const std::string& path)
{
    if (m_strRoot.empty())
        m_strRoot = StripTrailingSeparators(path);
    m_prefsChoice = {};
    CollectFoldersIn(path);
    if (m_browse.selection.m_strPrefsPath.empty())
        m_browse.selection.m_strPrefsPath = m_prefsChoice.Chosen();
    DropEntriesBelowMboxPaths();
}

void CMbxFile::CollectFoldersIn(const std::string& path)
{
    m_browse.log.m_strLogTime = GetCurrentTimeText();
    m_reader.frame.UpdateProgress();
    const bool driveRoot = !path.empty() && path.back() == kSeparator;
    bool holdsMessageFiles = false;
    std::vector<std::string> links, special;
    std::string error;
    const std::vector<Entry> entries = ListEntries(path, &links, &error, &special);
    const auto child = [&](const std::string& name)
    { return driveRoot ? path + name : path + kSeparator + name; };
    for (std::string& other : special)
        other = child(other);
    NoteFolderListing(m_browse.scan, m_reader.frame, path, error, special);
    for (const std::string& link : links)
        ReportLinkPassedOver(m_browse.scan, m_reader.frame, child(link));
    for (const Entry& entry : entries)
    {
        if (m_reader.stop)
            break;
        m_browse.selection.m_nValidMailbox = 1;
        const std::string full = child(entry.strName);
        // A hidden file is read when it is a mailbox; nothing else of the walk looks at it.
        if (!entry.bFolder && entry.strName[0] == '.' && IsMailboxFile(full, true) != 1)
            continue;
        if (!entry.bFolder)
        {
            const std::string extension = LowerExtension(entry.strName);
            if (extension != "eml" && (entry.strName[0] == '.' || IsMailboxFile(full) == 1))
            {
                m_reader.frame.AddLogLine(full);
                if (m_strFirstMailboxName.empty())
                    m_strFirstMailboxName = entry.strName;
            }
            if (extension == "eml")
            {
                // Message files are read one by one when their folder is loaded or saved; one of no bytes is
                // an empty message, one that is no mail is named.
                const MailFileProbe probe = ProbeMailFile(full);
                if (!probe.IsMessageFile())
                {
                    NotePassedOver(m_browse.scan, m_reader.frame, full, probe.Why());
                    continue;
                }
                holdsMessageFiles = true;
                m_browse.scan.m_lstFolderEmlFiles.AddKeyedValue(path, full);
                continue;
            }
            // Address books have nothing below them: 0 is their MBX-found value.
            if (extension == "mab" && KeepsMorkAddressBooks(m_browse.selection))
                m_browse.scan.m_arrHierarchy.push_back(
                    {m_browse.selection.m_strSelectedPath, full, 0, kFolderContacts});
            else if (extension == "ini" && !KeepsMorkAddressBooks(m_browse.selection) &&
                     full.find("Address", m_strRoot.size()) != std::string::npos)
                m_browse.scan.m_arrHierarchy.push_back(
                    {m_browse.selection.m_strSelectedPath, full, 0, kFolderContacts});
            else if (extension == "js")
                m_prefsChoice.Consider(full, entry.strName);
        }
        // Only mailbox files and folders go on.
        if (m_browse.selection.m_nValidMailbox != 1)
            continue;
        // Attachment copies the clients keep beside their mail are no mail.
        if (entry.strName == "Attachments")
            continue;
        if (!driveRoot)
        {
            m_bMbxFound = 0;
            if (entry.bFolder)
                FindMbxFiles(full);
            if (m_bMbxFound == 1 || !entry.bFolder)
                m_browse.scan.m_arrHierarchy.push_back({path, full, m_bMbxFound, kFolderMail});
            if (!entry.bFolder)
                m_setMailboxFiles.insert(full);
        }
        if (entry.bFolder)
            CollectFoldersIn(full);
    }
    if (holdsMessageFiles)
    {
        // A folder already recorded for the MBX files below it stands for its message files as well, so
        // that it is one node that loads; any other becomes a node of its own.
        const auto known =
            std::find_if(m_browse.scan.m_arrHierarchy.begin(), m_browse.scan.m_arrHierarchy.end(),
                         [&](const stParentChildHierarchy& e) { return e.strPath == path; });
        if (known != m_browse.scan.m_arrHierarchy.end())
            known->nEmpty = 0;
        else
            m_browse.scan.m_arrHierarchy.push_back(
                {m_browse.selection.m_strSelectedPath, path, 0, kFolderMail});
    }
}

// A path ending in ".mbox" is another client's mailbox (Apple Mail's folders, an mbox export): nothing at
// or below it belongs to the MBX tree, and the rest of the tree is kept.
void CMbxFile::DropEntriesBelowMboxPaths()
{
    std::vector<std::string> tops;
    for (const stParentChildHierarchy& entry : m_browse.scan.m_arrHierarchy)
        if (EndsWithNoCase(entry.strPath, ".mbox"))
            tops.push_back(entry.strPath);
    if (tops.empty())
        return;
    std::erase_if(m_browse.scan.m_arrHierarchy,
                  [&](const stParentChildHierarchy& entry)
                  {
                      return std::any_of(tops.begin(), tops.end(),
                                         [&](const std::string& top)
                                         { return IsAtOrBelow(entry.strPath, top); });
                  });
}

int CMbxFile::IsMailboxFile(const std::string& path, bool hidden)
{
    m_browse.selection.m_nValidMailbox = 0;
    const MailFileProbe probe = ProbeMailFile(path);
    if (probe.state.nSize >= 0)
        m_browse.log.m_nLogFileSize = probe.state.nSize;
    if (probe.IsMail())
    {
        m_browse.selection.m_nValidMailbox = 1;
        RecordScannedFile(m_browse.scan, path, probe.state);
        return 1;
    }
    // The clients name their mailboxes "*.mbx" (Mulberry also without an extension): such a file that
    // cannot be read, or that is no mail, is a mailbox the save could not hold.
    const std::string extension = LowerExtension(GetLastPathPart(path));
    const bool mbxName = extension == "mbx" || extension == "~mbx";
    if ((probe.kind == MailFileKind::Unreadable && (mbxName || extension.empty())) ||
        (probe.kind == MailFileKind::NoMail && mbxName && !hidden) || probe.bUtf16Mail)
        NotePassedOver(m_browse.scan, m_reader.frame, path, probe.Why());
    return 0;
}

void CMbxFile::FindMbxFiles(const std::string& folder)
{
    if (FindMbxFilesBelow(folder))
        m_bMbxFound = 1;
}

bool CMbxFile::FindMbxFilesBelow(const std::string& folder)
{
    // Every folder of the walk asks about its whole subtree: the answers are kept, so each folder is
    // listed here once per scan instead of once per level above it.
    if (const auto known = m_mapMbxBelow.find(folder); known != m_mapMbxBelow.end())
        return known->second;
    const std::vector<Entry> entries = ListEntries(folder);
    // The system's hidden copies ("._In.mbx") make no folder of mail.
    bool found =
        std::any_of(entries.begin(), entries.end(),
                    [](const Entry& e)
                    { return !e.bFolder && e.strName[0] != '.' && LowerExtension(e.strName) == "mbx"; });
    for (size_t i = 0; i < entries.size() && !found; ++i)
        if (entries[i].bFolder)
            found = FindMbxFilesBelow(folder + kSeparator + entries[i].strName);
    m_mapMbxBelow[folder] = found;
    return found;
}

void CMbxFile::ComputeFolderDepths()
{
    BuildFolderDepthTable(m_browse.scan, m_browse.selection.m_strSelectedPath, m_reader.stop);
    // The chosen folder's depth without a trailing separator, so that its entries are one level below.
    if (!m_strRoot.empty())
        m_browse.scan.m_nMinFolderDepth = CountPathSeparators(m_strRoot);
}

// --- the tree ---------------------------------------------------------------------------------------

std::string CMbxFile::GetMbxDisplayName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string::npos || dot == 0)
        return name;
    const std::string base = name.substr(0, dot);
    return EqualsAsciiNoCase(std::string_view(name).substr(dot), ".~mbx") ? base + "(backup)" : base;
}

TreeItem CMbxFile::ParentItem(const std::string& path) const
{
    const auto found = m_mapItems.find(path);
    return found == m_mapItems.end() ? m_browse.scan.m_hScanRootItem : found->second;
}

TreeItem CMbxFile::InsertNode(const BasicInfo& info, const std::string& name, TreeItem parent,
                              const std::string* text)
{
    stParentChildRelationShip node;
    node.strName = name;
    node.strPath = info.strPath;
    node.strText = text ? *text : info.strPath;
    node.nEmpty = info.nEmpty;
    node.nKind = info.nKind;
    const TreeItem item = InsertFolderNode(m_browse.scan, m_reader.frame, node, parent);
    m_mapItems.emplace(info.strPath, item);
    return item;
}

std::vector<CMbxFile::ExportGroupNode> CMbxFile::AddressBookGroups(const std::string& path)
{
    const std::string file = GetMbxDisplayName(GetLastPathPart(path));
    std::string bytes;
    // A book that cannot be read shows as its one node; loading it names the file and the reason.
    if (!ReadWholeFile(path, bytes))
        return {{file, std::string()}};
    const ContactTextExport read = ReadContactTextExport(bytes);
    std::vector<ExportGroupNode> nodes;
    if (std::any_of(read.arrRecords.begin(), read.arrRecords.end(),
                    [](const ContactExportRecord& r) { return r.strGroup.empty(); }))
        nodes.push_back({file, std::string()});
    for (const std::string& group : read.arrGroups)
        if (!group.empty())
            nodes.push_back({group, group});
    return nodes;
}

void CMbxFile::BuildFolderTree()
{
    m_browse.scan.m_hInitialFolderItem = 0;
    stParentChildRelationShip root;
    root.hItem = root.hParent = m_browse.scan.m_hScanRootItem;
    m_browse.scan.m_arrRelations.push_back(root);
    m_arrRegistrations.clear();
    if (KeepsMorkAddressBooks(m_browse.selection) && !m_browse.selection.m_strPrefsPath.empty())
    {
        // Every book of these clients is found by its file: the preference file only names them.
        std::string error;
        m_arrRegistrations = PrefsAddressBookNames(ReadUserPrefs(m_browse.selection.m_strPrefsPath, &error));
        if (!error.empty())
            m_reader.frame.AddLogWarning("Preference file " + m_browse.selection.m_strPrefsPath +
                                         " could not be read (" + error +
                                         "); the address books are shown under their file names");
    }
    // A parent's depth is one less than its child's: running the levels upward inserts parents first.
    for (int level = m_browse.scan.m_nMinFolderDepth;
         level < m_browse.scan.m_nMaxFolderDepth + 3 && !m_reader.stop; ++level)
        AddFolderNodes(level);
}

void CMbxFile::AddFolderNodes(int level)
{
    const int base = m_browse.scan.m_nMinFolderDepth;
    for (size_t i = 0; i < m_browse.scan.m_arrBasicInfo.size() && !m_reader.stop; ++i)
    {
        const BasicInfo info = m_browse.scan.m_arrBasicInfo[i];
        std::string name = GetLastPathPart(info.strPath);
        if (info.nDepth != level || name.empty())
            continue;
        // Nodes go under the node of their folder; one whose folder has no node goes under the scan root.
        const TreeItem parent =
            level > base ? ParentItem(GetParentPathPart(info.strPath)) : m_browse.scan.m_hScanRootItem;
        // A registered address book is shown by the name its preference file gives it.
        for (const auto& [shown, file] : m_arrRegistrations)
            if (file == name)
            {
                name = shown;
                break;
            }
        name = GetMbxDisplayName(name);
        if (info.nKind == kFolderContacts && !KeepsMorkAddressBooks(m_browse.selection))
        {
            // A contact export: a node per group, those after the group named like the file below it.
            TreeItem groupParent = parent;
            for (const ExportGroupNode& group : AddressBookGroups(info.strPath))
            {
                const TreeItem item = InsertNode(info, group.strShown, groupParent, &group.strGroup);
                if (group.strGroup.empty())
                    groupParent = item;
            }
        }
        else
        {
            const TreeItem item = InsertNode(info, name, parent);
            if (info.nKind == kFolderMail &&
                (name == m_strFirstMailboxName || name == "Inbox" || name == "In"))
                m_browse.scan.m_hInitialFolderItem = item;
        }
        m_browse.scan.m_arrLogDetails.push_back({name, 0});
    }
}

void CMbxFile::BuildMbxFolderTree()
{
    stParentChildRelationShip root;
    root.hItem = root.hParent = m_browse.scan.m_hScanRootItem;
    m_browse.scan.m_arrRelations.push_back(root);
    for (int level = m_browse.scan.m_nMinFolderDepth;
         level < m_browse.scan.m_nMaxFolderDepth + 3 && !m_reader.stop; ++level)
    {
        AddMulberryLevel(level);
        m_browse.scan.m_arrRemoveOne.clear();
    }
}

void CMbxFile::AddMulberryLevel(int level)
{
    // The chosen folder itself is an entry (at the base depth) only when it holds message files.
    const int base = m_browse.scan.m_nMinFolderDepth;
    if (level < base)
        return;
    // The mailbox files of the level by folder and name without ".mbx": a folder of the same name stands
    // for its mailbox file.
    std::map<std::pair<std::string, std::string>, std::string> levelFiles;
    for (const BasicInfo& info : m_browse.scan.m_arrBasicInfo)
        if (info.nDepth == level && info.nKind == kFolderMail && m_setMailboxFiles.count(info.strPath))
            levelFiles.emplace(std::pair(GetParentPathPart(info.strPath),
                                         WithoutMbxExtension(GetLastPathPart(info.strPath))),
                               info.strPath);
    for (size_t i = 0; i < m_browse.scan.m_arrBasicInfo.size() && !m_reader.stop; ++i)
    {
        const BasicInfo info = m_browse.scan.m_arrBasicInfo[i];
        if (info.nDepth != level)
            continue;
        const std::string parentPath = level > base + 1 ? GetParentPathPart(info.strPath) : std::string();
        const std::string name = WithoutMbxExtension(GetLastPathPart(info.strPath));
        std::string mailbox;
        if (!m_setMailboxFiles.count(info.strPath))
            if (const auto file = levelFiles.find({GetParentPathPart(info.strPath), name});
                file != levelFiles.end())
                mailbox = file->second;
        AddMulberryNode(info, name, parentPath, mailbox);
    }
}

void CMbxFile::AddMulberryNode(const BasicInfo& info, const std::string& name, const std::string& parentPath,
                               const std::string& mailbox)
{
    // A mailbox X.mbx beside a folder X already shown on this level under the same parent, or the
    // reverse, is the node made for the first of them.
    const auto made =
        std::find_if(m_browse.scan.m_arrRemoveOne.begin(), m_browse.scan.m_arrRemoveOne.end(),
                     [&](const stRemoveOne& r) { return r.strFirst == name && r.strSecond == parentPath; });
    TreeItem item = 0;
    if (made != m_browse.scan.m_arrRemoveOne.end())
    {
        item = made->hItem;
        stParentChildRelationShip node;
        node.strName = name;
        node.strPath = node.strText = info.strPath;
        node.nEmpty = info.nEmpty;
        node.nKind = info.nKind;
        node.hItem = item;
        m_browse.scan.m_arrRelations.push_back(node);
        m_mapItems.emplace(info.strPath, item);
    }
    else
    {
        if (name.empty())
            return;
        const TreeItem parent = parentPath.empty() ? m_browse.scan.m_hScanRootItem : ParentItem(parentPath);
        // A folder with a mailbox file of its name stands for that file, so its messages load and save.
        BasicInfo shown = info;
        if (!mailbox.empty())
        {
            shown.strPath = mailbox;
            shown.nEmpty = 0;
        }
        item = InsertNode(shown, name, parent);
        m_mapItems.emplace(info.strPath, item);
        if (name == "Inbox" || name == "Sent Mail")
            m_browse.scan.m_hInitialFolderItem = item;
    }
    m_browse.scan.m_arrRemoveOne.push_back({name, parentPath, item});
}

NodeMails CMbxFile::ListNodeMails(const stParentChildRelationShip& node, const std::string&,
                                  const std::atomic<bool>*) const
{
    if (const FolderEmlFiles* entry = m_browse.scan.m_lstFolderEmlFiles.FindFolderEmlFiles(node.strPath))
        return MessageFilesNode(m_browse.scan, m_browse.selection, entry->arrFiles);
    return {.kind = NodeMails::Kind::Mailbox, .strPath = node.strPath, .bWholeFileWithoutSeparator = true};
}

} // namespace velquin
