// Name order, folder listing and tree building of the one-message-per-file sources.
#include "sources/MessageFolderTree.h"

#include "engine/PassedOverLinks.h"
#include "engine/PathParts.h"
#include "engine/ScanInputNotes.h"
#include "engine/ScanLogRow.h"
#include "platform/InputFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace velquin
{
namespace fs = std::filesystem;

// Each entry goes to one of three lists by kind. Links are gathered only when onLink is given, and
// pipes, sockets and devices only when special is given, so a call without them pays nothing for
// those kinds. Each list is sorted by plain byte order. The callbacks and appends run only after
// the listing ends, so they see the whole sorted set.
std::vector<std::string> SubFolderNames(const std::string& path, const LinkPassedOver& onLink,
                                        std::string* error, std::vector<std::string>* special)
{
    std::vector<std::string> names, links, others;
    std::error_code ec;
    for (InputEntry& entry : ListInputFolder(path, &ec))
    {
        if (entry.nKind == InputEntryKind::Folder)
            names.push_back(std::move(entry.strName));
        else if (entry.nKind == InputEntryKind::Link && onLink)
            links.push_back(std::move(entry.strName));
        else if (entry.nKind == InputEntryKind::Other && special)
            others.push_back(std::move(entry.strName));
    }
    // A listing that fails partway still returns the folders it read before the failure; error is
    // written only when both a failure and a target exist.
    if (ec && error)
        *error = InputListError(ec);
    std::sort(names.begin(), names.end());
    std::sort(links.begin(), links.end());
    std::sort(others.begin(), others.end());
    // Links are reported as full paths, joined with fs::path, in their sorted name order.
    for (const std::string& link : links)
        onLink((fs::path(path) / link).string());
    for (const std::string& other : others)
        special->push_back((fs::path(path) / other).string());
    return names;
}

// The stop flag is checked in both loops, so a stop during listing or during the keep calls
// returns the files accepted so far.
std::vector<std::string> ListFolderFiles(const std::string& folder,
                                         const std::function<bool(const std::string&)>& keep,
                                         const std::atomic<bool>* stop, std::string* error)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (InputEntry& entry : ListInputFolder(folder, &ec))
    {
        if (stop && *stop)
            break;
        // The clients' own index and mark files are hidden; links could lead anywhere (the folder walk
        // names them).
        if (entry.strName.empty() || entry.strName[0] == '.' || entry.nKind != InputEntryKind::File)
            continue;
        names.push_back(std::move(entry.strName));
    }
    if (ec && error)
        *error = InputListError(ec);
    // Sorting comes before keep, so keep is asked about each path in message-name order and files
    // stays in that order.
    std::sort(names.begin(), names.end(), MessageNameLess);
    std::vector<std::string> files;
    const char separator = static_cast<char>(fs::path::preferred_separator);
    for (const std::string& name : names)
    {
        if (stop && *stop)
            break;
        std::string path = folder + separator + name;
        if (keep(path))
            files.push_back(std::move(path));
    }
    return files;
}

// Recursive and depth first: each folder updates progress once, records its children in name
// order, then descends into each child before the next.
void CollectSubFolders(const ReaderHandles& reader, const BrowseSections& browse, const std::string& path,
                       bool skipAttachments)
{
    reader.frame.UpdateProgress();
    const char separator = static_cast<char>(fs::path::preferred_separator);
    // A root path such as "/" already ends in the separator: its child "Users" becomes "/Users",
    // not "//Users". The root's direct children are not recorded as hierarchy entries, but their
    // own children are, with them as parent.
    const bool root = !path.empty() && path.back() == separator;
    std::string error;
    std::vector<std::string> special;
    const std::vector<std::string> names =
        SubFolderNames(path, ReportLinksPassedOver(browse.scan, reader.frame), &error, &special);
    NoteFolderListing(browse.scan, reader.frame, path, error, special);
    for (const std::string& name : names)
    {
        // A stop ends this level's loop; deeper calls already running return the same way, so no
        // further entries are added.
        if (reader.stop)
            break;
        // Attachment copies the clients keep beside their mail are no mail folder.
        if (skipAttachments && name == "Attachments")
            continue;
        const std::string child = root ? path + name : path + separator + name;
        if (!root)
        {
            stParentChildHierarchy entry;
            entry.strParent = path;
            entry.strPath = child;
            entry.nKind = kFolderMail;
            browse.scan.m_arrHierarchy.push_back(entry);
        }
        CollectSubFolders(reader, browse, child, skipAttachments);
    }
}

// O_NOFOLLOW makes open fail on a link, and fstat on the opened descriptor confirms a regular
// file. A single pread at offset 0 may return fewer than count bytes. A read error leaves head
// empty but still returns true with size set.
bool ReadFileStart(const std::string& file, size_t count, std::string& head, uint64_t& size)
{
    head.clear();
    size = 0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular)
    {
        size = uint64_t(st.st_size);
        head.resize(count);
        const ssize_t got = ::pread(fd, head.data(), count, 0);
        head.resize(got > 0 ? size_t(got) : 0);
    }
    ::close(fd);
    return regular;
}

// The tail of name is compared backward with the suffix, lowering only name's characters, so
// "Inbox.MBOX" matches. The strict size test rejects a bare ".mbox".
bool IsMailboxFolderName(const std::string& name)
{
    constexpr std::string_view kSuffix = ".mbox";
    return name.size() > kSuffix.size() &&
           std::equal(kSuffix.rbegin(), kSuffix.rend(), name.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::string MailboxFolderName(const std::string& path)
{
    const std::string name = GetLastPathPart(path);
    // Drops the five characters of ".mbox": "Inbox.mbox" gives "Inbox", while ".mbox" alone fails
    // the test and is returned whole.
    return IsMailboxFolderName(name) ? name.substr(0, name.size() - 5) : name;
}

namespace
{

// Notes a node just inserted as the initial folder when the rule picks it over the one held.
void NoteInitialFolder(ScanRecords& scan, InitialFolderRule rule, const std::string& name, bool holdsMail,
                       TreeItem item)
{
    // FirstWithMail sets the item only while none is held, so the first mail node wins;
    // NamedInboxOrSentMail overwrites on every match, so the last matching node wins.
    switch (rule)
    {
    case InitialFolderRule::FirstWithMail:
        if (holdsMail && scan.m_hInitialFolderItem == 0)
            scan.m_hInitialFolderItem = item;
        break;
    case InitialFolderRule::NamedInboxOrSentMail:
        if (name == "Inbox" || name == "Sent Mail")
            scan.m_hInitialFolderItem = item;
        break;
    }
}

} // namespace

// The node is always forced to a mail folder under the scan root and counted as holding mail, even
// when count is 0.
TreeItem InsertChosenFolderNode(ScanRecords& scan, IFrameServices& frame, stParentChildRelationShip& node,
                                int64_t count, InitialFolderRule rule)
{
    node.nKind = kFolderMail;
    const TreeItem item = InsertFolderNode(scan, frame, node, scan.m_hScanRootItem);
    NoteInitialFolder(scan, rule, node.strName, true, item);
    scan.m_arrLogDetails.push_back({node.strName, count});
    return item;
}

// Rebuilds the initial-folder choice from nothing and records the scan root as its own parent
// before any folder is inserted.
void BuildFolderTree(const ReaderHandles& reader, const BrowseSections& browse,
                     const std::function<FolderContent(const std::string&)>& describe, InitialFolderRule rule)
{
    ScanRecords& scan = browse.scan;
    IFrameServices& frame = reader.frame;
    scan.m_hInitialFolderItem = 0;
    stParentChildRelationShip root;
    root.hItem = scan.m_hScanRootItem;
    root.hParent = scan.m_hScanRootItem;
    scan.m_arrRelations.push_back(root);

    // The node of each folder inserted so far, by the folder's path (a node's text and path may name
    // its mailbox file instead).
    std::unordered_map<std::string, TreeItem> folderItems;
    // A parent's depth is one less than its child's, so running the levels upward inserts every parent
    // before its children.
    const int base = scan.m_nMinFolderDepth;
    // Each level passes over the whole of m_arrBasicInfo, so the cost is levels times folders;
    // folders at other depths are skipped on that pass.
    for (int level = base; level < scan.m_nMaxFolderDepth + 3 && !reader.stop; ++level)
    {
        for (size_t i = 0; i < scan.m_arrBasicInfo.size() && !reader.stop; ++i)
        {
            const BasicInfo info = scan.m_arrBasicInfo[i];
            if (info.nDepth != level)
                continue;
            TreeItem parent = scan.m_hScanRootItem;
            // Folders at the base depth or one below go straight under the scan root. A deeper
            // folder whose parent path has no node also falls back to the scan root.
            if (level > base + 1)
                if (const auto found = folderItems.find(GetParentPathPart(info.strPath));
                    found != folderItems.end())
                    parent = found->second;
            const FolderContent content = describe(info.strPath);

            stParentChildRelationShip node;
            node.strName = content.strName.empty() ? GetLastPathPart(info.strPath) : content.strName;
            // A folder with mailbox files takes the first file's path as both text and path; the
            // folder's own path is still the key in folderItems.
            node.strText = node.strPath =
                content.arrMailboxes.empty() ? info.strPath : content.arrMailboxes[0];
            node.nEmpty = content.nCount == 0 ? 1 : 0;
            node.nKind = info.nKind;
            const TreeItem item = InsertFolderNode(scan, frame, node, parent);
            // emplace keeps the first node if the same path comes twice.
            folderItems.emplace(info.strPath, item);
            NoteInitialFolder(scan, rule, node.strName, content.nCount != 0, item);
            // A folder with mailbox files logs each file instead of itself; a folder of message
            // files is logged only when it holds some.
            if (content.arrMailboxes.empty() && content.nCount != 0)
                LogScannedMailbox(browse.log, frame, info.strPath, content.nBytes, content.nCount);
            for (const std::string& mailbox : content.arrMailboxes)
                LogMailboxFile(browse.log, frame, mailbox);
            scan.m_arrLogDetails.push_back({node.strName, content.nCount});
            // Each further mailbox file of the folder is a node of its own below the folder's.
            for (size_t n = 1; n < content.arrMailboxes.size() && !reader.stop; ++n)
            {
                stParentChildRelationShip further;
                further.strName = GetLastPathPart(content.arrMailboxes[n]);
                further.strText = further.strPath = content.arrMailboxes[n];
                further.nKind = info.nKind;
                NoteInitialFolder(scan, rule, further.strName, true,
                                  InsertFolderNode(scan, frame, further, item));
            }
        }
    }
}

// listMessages is called once per folder; the count and byte total come from that one list, and
// the empty name makes the node use the folder's last path part.
void BuildMessageFolderTree(const ReaderHandles& reader, const BrowseSections& browse,
                            const std::function<std::vector<std::string>(const std::string&)>& listMessages)
{
    BuildFolderTree(reader, browse,
                    [&](const std::string& folder)
                    {
                        const std::vector<std::string> files = listMessages(folder);
                        return FolderContent{int64_t(files.size()), {}, TotalFileBytes(files), std::string()};
                    });
}

} // namespace velquin
