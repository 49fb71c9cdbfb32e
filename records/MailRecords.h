// The plain records that sources, the engine, the savers and the window pass between each other: a mail
// row, a message extent inside a mailbox file, a folder-tree node and the scan lists the tree builders
// read. Texts are UTF-8. Records are copied by value.
#pragma once

#include "platform/OleDate.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

// A node of the folder tree (FolderTreeModel). 0 is "no item".
using TreeItem = int64_t;

// Folder kinds of a tree node, also the view and navigation-page numbers.
enum FolderKind : int32_t
{
    kFolderMail = 1,
    kFolderCalendar = 2,
    kFolderContacts = 3,
    kFolderTasks = 4,
};

// One mail item: one row of the mail grid.
struct MailItemDetail
{
    int32_t nHasAttachment = 0;
    std::string strFrom;
    std::string strTo;
    std::string strSubject;         // cut to 250 characters when it has 256 or more
    std::string strDate;            // the date as the user's long date and time
    std::string strAttachmentNames; // each name followed by "/"; empty when none
    std::string strSourceFile;      // the message's own file for per-message sources; else empty
    std::string strCc;
    std::string strBcc;
    int64_t nStartOffset = 0;     // inside its mailbox file
    OleDate dtDate;               // sent, else received, else the current time
    int32_t nAttachmentCount = 0; // the attachments, named or not; 0 when there are none
    int32_t nLength = 0;          // low 32 bits of the extent length
    std::string strLabel;         // first Gmail label, Google Takeout mailboxes only
};

// One message inside a mailbox file.
struct FileScanDetail
{
    int64_t nLength = 0;
    int64_t nStart = 0;
    std::string strLabel; // the whole "X-Gmail-Labels:" value in the label scan; else empty
};

// One node of the folder tree.
struct stParentChildRelationShip
{
    std::string strName; // shown on the node; also picks its icon
    std::string strPath; // the mailbox file or folder the node stands for
    std::string strText; // the mailbox path again, the label part of a Gmail label node, or the id of a
                         // profile calendar node's calendar (names need not be unique)
    TreeItem hItem = 0;
    TreeItem hParent = 0;
    int32_t nEmpty = 0; // 1: nothing to load; selecting the node starts no folder load
    int32_t nKind = kFolderMail;
    int32_t nExtra = 0; // the writing tree builder's own value; not kept in the tree's copy
};

// One file or folder found by a scan.
struct stParentChildHierarchy
{
    std::string strParent; // folder where the walker found it; empty for a single mailbox file
    std::string strPath;
    int32_t nEmpty = 0;
    int32_t nKind = kFolderMail;
};

// One row of the depth table built from the hierarchy.
struct BasicInfo
{
    std::string strPath;
    std::string strText;
    int32_t nDepth = 0; // number of separators in the path
    int32_t nEmpty = 0;
    int32_t nKind = kFolderMail;
};

// One folder inserted by a tree builder, with its message-file count.
struct LogDetails
{
    std::string strFolder;
    int64_t nCount = 0;
};

// A folder a tree builder has created; looked up by both texts, case-insensitively.
struct stRemoveOne
{
    std::string strFirst;
    std::string strSecond;
    TreeItem hItem = 0;
};

// A folder's name, path and rows, kept for the selected folder.
struct FolderMailList
{
    std::string strName;
    std::string strPath;
    std::vector<MailItemDetail> arrItems;
};

} // namespace velquin
