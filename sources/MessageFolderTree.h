// The parts that the sources that walk a tree of folders share (the clients whose messages are files of
// their own, and Mac MBOX folders): the folder walk, the name order of their folders and files, the
// first bytes of a file, and the level-by-level tree building over the collected folders.
#pragma once

#include "engine/ScanTreeNodes.h"
#include "platform/InputFolder.h"
#include "state/IFrameServices.h"
#include "state/ReaderHandles.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velquin
{

// The sub-folders of a folder in name order; links are passed over, so a walk never loops nor leaves the
// chosen folder, and each link of the folder is handed to onLink (when given) by its path. A folder that
// cannot be listed (to its end) sets error, when given, to the reason. The pipes, sockets and devices of
// the folder are added to special (when given) by their paths, in name order.
std::vector<std::string> SubFolderNames(const std::string& path, const LinkPassedOver& onLink = {},
                                        std::string* error = nullptr,
                                        std::vector<std::string>* special = nullptr);

// The regular files of a folder, in message-name order, whose paths pass keep (asked in that order);
// hidden files and links are left out. Stops early when stop is set. A folder that cannot be listed (to its
// end) sets error, when given, to the reason.
std::vector<std::string> ListFolderFiles(const std::string& folder,
                                         const std::function<bool(const std::string&)>& keep,
                                         const std::atomic<bool>* stop, std::string* error = nullptr);

// Records every sub-folder below path in m_arrHierarchy as mail folders, depth first in name order,
// without following links (each link of a walked folder, the chosen one too, is counted and logged as
// passed over); with skipAttachments, folders named "Attachments" (exact case) are neither
// recorded nor entered. A path that ends in a separator (a file-system root) has its sub-folders walked
// but not recorded. A folder that cannot be listed, and each pipe, socket or device of a walked folder,
// is passed over by name (NoteFolderListing).
void CollectSubFolders(const ReaderHandles& reader, const BrowseSections& browse, const std::string& path,
                       bool skipAttachments = true);

// Up to count bytes from the start of a regular file (links are not followed) and the file's size;
// false when it is no regular file or cannot be opened.
bool ReadFileStart(const std::string& file, size_t count, std::string& head, uint64_t& size);

// What one folder of the walk shows in the tree.
struct FolderContent
{
    int64_t nCount = 0; // its log count; 0 marks the node as having nothing to load
    // Mailbox files (empty for folders of message files): the folder's node stands for the first; each
    // further one gets a node of its own below the folder's.
    std::vector<std::string> arrMailboxes;
    // The bytes of its message files, for its log row (negative: not known).
    int64_t nBytes = -1;
    // The node's name when it is not the folder's last path part.
    std::string strName;
};

// Apple Mail's mailbox folders are named "<mailbox>.mbox" (in both its layouts): true for such a name.
bool IsMailboxFolderName(const std::string& name);
// The name Apple Mail shows for the mailbox folder at path: its last part without ".mbox" ("Inbox" for
// ".../Inbox.mbox"); the last part itself when it has no such end or nothing else.
std::string MailboxFolderName(const std::string& path);

// How a tree builder picks the folder that the window selects after the scan (m_hInitialFolderItem).
enum class InitialFolderRule
{
    // The first node inserted that holds mail.
    FirstWithMail,
    // The last node inserted whose name is exactly "Inbox" or "Sent Mail", whether or not it holds mail;
    // none without such a name (the window then selects the first folder). Mac MBOX exports.
    NamedInboxOrSentMail,
};

// Inserts under the scan root the node of a mailbox that lies in the chosen folder itself (the walk gives
// it none), with its log-details entry of count messages; it is the initial folder as rule says (with
// FirstWithMail, when none is yet).
TreeItem InsertChosenFolderNode(ScanRecords& scan, IFrameServices& frame, stParentChildRelationShip& node,
                                int64_t count, InitialFolderRule rule = InitialFolderRule::FirstWithMail);

// Inserts the folders of m_arrBasicInfo level by level, each under the node of its parent folder (or the
// scan root): name = last path part, text and path = the folder's first mailbox file or else the
// folder's path, "nothing to load" when its count is 0. The initial folder follows rule (with
// FirstWithMail, the first folder with a count); each folder gets a log-details entry and a log line per
// mailbox file (or, without mailbox files, one for the folder when it holds messages).
void BuildFolderTree(const ReaderHandles& reader, const BrowseSections& browse,
                     const std::function<FolderContent(const std::string&)>& describe,
                     InitialFolderRule rule = InitialFolderRule::FirstWithMail);

// The same for folders of message files, listMessages giving each folder's message files.
void BuildMessageFolderTree(const ReaderHandles& reader, const BrowseSections& browse,
                            const std::function<std::vector<std::string>(const std::string&)>& listMessages);

} // namespace velquin
