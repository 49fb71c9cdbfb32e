// The source of the clients that keep their mail in MBX files (PocoMail, Eudora, Mulberry): the walk of a
// chosen folder into the folder tree, and where the save reads a node's messages. The mailbox engine it
// is handed scans chosen mailbox files, lists a mail node's rows (its mailbox file cut, with the ".eml"
// files of a folder registered here in m_lstFolderEmlFiles) and previews them; an address book's cards
// are read by the book readers (contacts/AddressBookNode.h). It works on the narrow handles
// (state/ReaderHandles.h), never on the whole conversion state.
#pragma once

#include "contacts/AddressBookNode.h"
#include "contacts/PreferenceFileChoice.h"
#include "state/ReaderHandles.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velquin
{

class CMailboxEngine;

// The client's address books are read for a save by the book readers (AddressBookSource).
class CMbxFile : public AddressBookSource
{
public:
    // The scan's and the load's sections; the engine scans chosen files, lists and previews.
    CMbxFile(ReaderHandles reader, BrowseSections browse, CMailboxEngine& engine);
    CMbxFile(const CMbxFile&) = delete;
    CMbxFile& operator=(const CMbxFile&) = delete;

    // Walks the chosen folder, builds the depth table and the tree: Mulberry's layout (a mailbox X.mbx
    // and a folder X are one node) when Mulberry is the chosen client, else the standard one.
    void StartScan(const std::string& path) override;
    // The messages of a mail node as the save reads them: the ".eml" files the scan found in its folder, else
    // its mailbox file, which may start without a separator line.
    NodeMails ListNodeMails(const stParentChildRelationShip& node, const std::string& name,
                            const std::atomic<bool>* stop) const override;
    // A chosen mailbox file of a file list, scanned by the engine as the client table says.
    void ScanChosenFile(const std::string& path, int index) override;
    // The selected node's items: a mail node's rows through the engine, an address book's cards through
    // the book readers.
    void LoadFolderItems(TreeItem folder) override;
    // The previewed row's message, read from its mailbox by the engine.
    void PreviewMessage() override;

    // --- the walk ---

    // Records below path, depth first in name order: every mailbox file, every folder with an ".mbx" file
    // somewhere below it, every folder that holds ".eml" files (which are registered for loading), and
    // the client's address books (".mab" with m_bSecondaryClient, else ".ini" files under a folder or
    // name holding "Address"). Entries at or below a path ending in ".mbox" are dropped. Links to folders
    // are not followed; folders whose names start with "." and folders named "Attachments" are not
    // entered. A file whose name starts with "." is taken only as a mailbox (the system keeps its own
    // files so named beside the mail). Pipes, sockets and devices are named, never opened.
    void CollectFolders(const std::string& path);
    // 1 when the file is mail by the one test (engine/MailFileProbe.h): a From_ line first, or a header
    // field first (a mailbox of one message), whatever its size; else 0. Also left in m_nValidMailbox,
    // with the file's size in m_nLogFileSize. A file named as a mailbox ("*.mbx", "*.~mbx" or no
    // extension) that could not be read, or one so named that is no mail, is passed over by name
    // (NotePassedOver), as is mail in UTF-16; a hidden file (hidden: its name starts with ".") so named
    // is named only when it could not be read, as the system's own files are no mail. A mailbox is kept
    // for the save to compare with.
    int IsMailboxFile(const std::string& path, bool hidden = false);
    // Sets m_bMbxFound to 1 when a file named "*.mbx" (any case) lies in the folder or below it. Each
    // folder is searched once per scan, however often the walk asks.
    void FindMbxFiles(const std::string& folder);
    // The depth table of the collected entries (their MBX-found value and kind kept).
    void ComputeFolderDepths();

    // --- the tree ---

    // PocoMail and Eudora: every entry a node under the node of its parent folder, shown by its display
    // name; an address-book export a node per group of contacts.
    void BuildFolderTree();
    void AddFolderNodes(int level);
    // Mulberry: names without ".mbx"; a mailbox file and a folder of one name under one parent are one node,
    // which stands for the mailbox file so its messages are loaded and saved.
    void BuildMbxFolderTree();
    void AddMulberryLevel(int level);

    // The name without its last extension, with "(backup)" after it when that extension is ".~mbx" (any
    // case); a name whose only dot is its first character is returned as it is.
    static std::string GetMbxDisplayName(const std::string& name);

    int m_bMbxFound = 0; // answer of the last FindMbxFiles

private:
    struct Entry
    {
        std::string strName;
        bool bFolder = false;
    };
    // The folder's files and sub-folders by name, hidden sub-folders left out; the names of its links
    // (never followed) go to links and those of its pipes, sockets and devices to special when given,
    // and why the folder could not be listed to error.
    static std::vector<Entry> ListEntries(const std::string& folder,
                                          std::vector<std::string>* links = nullptr,
                                          std::string* error = nullptr,
                                          std::vector<std::string>* special = nullptr);
    void CollectFoldersIn(const std::string& path);
    bool FindMbxFilesBelow(const std::string& folder);
    void DropEntriesBelowMboxPaths();
    // The contacts nodes of an address-book export: one named like the file for the contacts outside
    // every group (when it has any), then one per group, each with the group it stands for ("" for the
    // first). A file that cannot be read is the one node of the file, whose load and save say so.
    struct ExportGroupNode
    {
        std::string strShown;
        std::string strGroup;
    };
    static std::vector<ExportGroupNode> AddressBookGroups(const std::string& path);
    // Inserts a node of the standard layout; records its item by the entry's path for its children. text
    // is the node's label, the entry's path when none is given.
    TreeItem InsertNode(const BasicInfo& info, const std::string& name, TreeItem parent,
                        const std::string* text = nullptr);
    // Inserts a node of the Mulberry layout, or joins the node made on this level for the same name under
    // the same parent; mailbox is the file a folder's node stands for (empty for any other entry).
    void AddMulberryNode(const BasicInfo& info, const std::string& name, const std::string& parentPath,
                         const std::string& mailbox);
    // The item of the first node made for path; the scan root when none has an item.
    TreeItem ParentItem(const std::string& path) const;

    ReaderHandles m_reader;
    BrowseSections m_browse;
    CMailboxEngine& m_engine;
    std::string m_strRoot;
    std::string m_strFirstMailboxName; // name of the first mailbox file of the walk
    PreferenceFileChoice m_prefsChoice;
    std::vector<std::pair<std::string, std::string>> m_arrRegistrations; // (shown name, file) of books
    std::unordered_set<std::string> m_setMailboxFiles;                   // mailbox files of the walk
    std::unordered_map<std::string, bool> m_mapMbxBelow;  // folder -> an ".mbx" file lies below it
    std::unordered_map<std::string, TreeItem> m_mapItems; // entry path -> the node that stands for it
};

} // namespace velquin
