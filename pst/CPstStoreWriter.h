// The messaging layer of our PST writer ([MS-PST] 2.4): message store, name-to-id map, the mandatory
// folders and templates, folders with their hierarchy / contents / associated-contents tables, and
// messages with recipients, attachments and embedded messages.
#pragma once

#include "mapi/IMessageStore.h"
#include "mapi/MapiMessage.h"
#include "pst/CPstFileReader.h"
#include "pst/CPstMessageObjectWriter.h"
#include "pst/CPstNameMap.h"
#include "pst/CPstNdbWriter.h"
#include "pst/CPstTableBuilder.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace velquin
{

struct PstPreparedMessage;

// Invariants:
//  1. Messages go to disk as they are added; what stays in memory per message is its B-tree entries
//     and its row in the folder's contents table.
//  2. Folder objects and their tables are written at Close, when their counts are final, so the
//     counts, the subfolder flags and the table rows always agree.
//  3. Every top-level node is in the node B-tree with its parent: folders under their parent folder,
//     messages under their folder, the root folder under itself.
//  4. Adding to an existing file (Open) writes a new file beside it and renames it over the original
//     only at Close: every node of the original is carried over unchanged, except the folders whose
//     counts, subfolders or contents changed and the name-to-id map, which are written again with
//     all their old properties, columns and rows kept. Until Close the original is only read.
class CPstStoreWriter : private IPstFileIds
{
public:
    // A folder of the file, as the store's folder objects need it.
    struct FolderInfo
    {
        uint32_t nid = 0;
        uint32_t parent = 0;
        std::string name;
        std::string containerClass;
        size_t count = 0;
    };

    explicit CPstStoreWriter(bool encrypt = true);
    ~CPstStoreWriter();

    // Starts a new file (under a temporary name until Close, which names it without replacing anything).
    // A non-empty password protects the file (only its CRC is stored). Throws PstWriteError.
    void Create(const std::filesystem::path& path, const std::string& displayName,
                const std::string& password = {});
    // Starts adding to the existing file that source reads (invariant 4). Throws PstReadError when the
    // file's B-trees, name map or folders do not hold, PstWriteError when the new file cannot be made.
    // Without forWriting only the checks run and no file is made (what a probe of the file needs).
    void Open(std::unique_ptr<CPstFileReader> source, uint32_t ipmSubtree, bool forWriting = true);
    // True once something was added to an existing file (an untouched one need not be written again).
    bool HasAdditions() const;
    // Every folder of the file, parents before children.
    std::vector<FolderInfo> Folders() const;

    // "Top of Personal Folders": the folder under which user folders go.
    uint32_t IpmSubtree() const;
    uint32_t DeletedItems() const;

    uint32_t AddFolder(uint32_t parent, const std::string& name, const std::string& containerClass);
    // Writes the message into the folder; with replaceNid the message takes the place of that one.
    uint32_t AddMessage(uint32_t folder, const MapiMessage& message, uint32_t replaceNid = 0)
    {
        return AddMessage(folder, message, replaceNid, nullptr);
    }
    // An encoder that prepares messages for this file on worker threads (a snapshot of the name map).
    std::shared_ptr<const IMessageEncoder> MessageEncoder();
    // Writes a new message as AddMessage does, from what MessageEncoder prepared of it when that fits
    // (this file, a new folder with the usual columns); the bytes are the same either way.
    uint32_t AddPreparedMessage(uint32_t folder, const MapiMessage& message, const PreparedMessage* prepared);
    size_t MessageCount(uint32_t folder) const;

    // Writes folders, tables, the store and the name map, then completes the file. Throws PstWriteError.
    void Close();
    // Drops the unfinished file.
    void Abandon() { m_ndb.Abandon(); }
    uint64_t FileSize() const { return m_ndb.FileSize(); }
    // The file's name: the one it was created for, until Close gave a new file the next free name of its
    // series because that one was taken meanwhile.
    const std::filesystem::path& FilePath() const { return m_ndb.FinalPath(); }

private:
    struct Folder
    {
        uint32_t nid = 0;
        uint32_t parent = 0;
        std::string name;
        std::string containerClass;
        uint32_t unread = 0;
        std::vector<uint32_t> children;
        std::unique_ptr<CPstTableBuilder> contents;
        std::vector<uint32_t> contentColumns;
        std::vector<uint32_t> unreadNids; // ascending, as message NIDs are handed out
        // A folder of the original file (invariant 4).
        bool existing = false;
        bool propsChanged = false;     // its counts or subfolder flag: its object and parent's row
        bool hierarchyChanged = false; // a subfolder added, or a subfolder's row changed
        size_t oldCount = 0;
        uint32_t oldUnread = 0;
    };
    struct MessageInfo
    {
        uint32_t nid;
        uint32_t folder;
        uint64_t firstBid;
        uint64_t endBid;
    };
    using Written = CPstMessageObjectWriter::Written;

    // IPstFileIds: the name-to-id map, and the file's node counter.
    uint16_t NamedPropertyId(const MapiNamedProperty& name) override;
    uint32_t EmbeddedMessageNid() override;

    uint32_t AddMessage(uint32_t folder, const MapiMessage& message, uint32_t replaceNid,
                        const PstPreparedMessage* ready);
    uint32_t NewFolder(uint32_t nid, uint32_t parent, const std::string& name, const std::string& cls);
    Written WriteMessageObject(const MapiMessage& message, std::vector<PstProperty>* rowCells,
                               const std::vector<uint32_t>* rowColumns = nullptr);
    std::vector<PstProperty> FolderProps(const Folder& f) const;
    static const std::vector<uint32_t>& HierarchyColumns();
    static const std::vector<uint32_t>& ContentsColumns();
    size_t FolderCount(const Folder& f) const;
    // Invariant 4.
    void LoadFolder(uint32_t nid, uint32_t parent, int depth);
    void LoadContents(Folder& folder);
    void MarkChanged(Folder& folder);
    void CloseExisting();
    void RewriteExistingFolder(const Folder& folder, std::set<uint32_t>& replaced);
    uint64_t CopyData(uint64_t bidData);
    uint64_t CopySubnodes(uint64_t bidSub, int depth = 0);
    Written WriteTable(CPstTableBuilder& table);
    void WriteFolder(const Folder& folder);
    void WriteStoreAndTemplates();
    static std::vector<PstProperty> SpamSearchFolderProps();
    std::vector<uint8_t> EntryId(uint32_t nid) const;

    CPstNdbWriter m_ndb;
    CPstNameMap m_names;
    std::map<uint32_t, Folder> m_folders;
    // For replacing a message saved again: 24 bytes a message, in NID order (as NIDs are handed out).
    std::vector<MessageInfo> m_messages;
    MessageInfo* FindMessage(uint32_t nid);
    uint32_t m_nextIndex = 0;
    std::string m_displayName;
    std::array<uint8_t, 16> m_storeUid{};
    uint32_t m_passwordCrc = 0;
    uint32_t m_ipmSubtree = 0;
    std::unique_ptr<CPstFileReader> m_source; // the original file when adding to one
    uint64_t m_nStoreId;
    std::shared_ptr<const IMessageEncoder> m_encoder;
    size_t m_nEncoderNames = 0; // the names m_encoder knows
};

} // namespace velquin
