// Messaging layer of the PST writer: how messages, folders and the store become nodes.
#include "pst/CPstStoreWriter.h"

#include "mapi/PropTags.h"
#include "mapi/PropertyValueBytes.h"
#include "platform/SaveClock.h"
#include "platform/TextConv.h"
#include "pst/CPstMessageEncoder.h"
#include "pst/CPstMessageObjectWriter.h"
#include "pst/CPstPropertyContext.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace velquin
{
namespace
{

// Folders every PST has ([MS-PST] 2.4.1, 2.7.1). The root folder is fixed by the format; the others
// take the NIDs Outlook gives them in a new file.
constexpr uint32_t kNidIpmSubtree = pst::MakeNid(pst::kNidTypeNormalFolder, 0x401);
constexpr uint32_t kNidSearchRoot = pst::MakeNid(pst::kNidTypeNormalFolder, 0x402);
constexpr uint32_t kNidDeletedItems = pst::MakeNid(pst::kNidTypeNormalFolder, 0x403);
constexpr uint32_t kFirstFreeIndex = 0x404;
// The spam search folder every new Outlook store has under the root folder, with its search update
// queue, search criteria and search contents table ([MS-PST] 2.7.3.4.4; the NIDs are Outlook's).
constexpr uint32_t kSpamSearchIndex = 0x111;
constexpr uint32_t kNidSpamSearchFolder = pst::MakeNid(pst::kNidTypeSearchFolder, kSpamSearchIndex);
constexpr uint32_t kTagSearchFolderFlags = 0x660B0003;

constexpr uint32_t kTagIpmSubtreeEntryId = 0x35E00102;
constexpr uint32_t kTagWastebasketEntryId = 0x35E30102;
constexpr uint32_t kTagFinderEntryId = 0x35E70102;
constexpr uint32_t kTagValidFolderMask = 0x35DF0003;
constexpr uint32_t kTagPstPassword = 0x67FF0003;
// FOLDER_IPM_SUBTREE_VALID | FOLDER_IPM_WASTEBASKET_VALID | FOLDER_FINDER_VALID
constexpr uint32_t kValidFolders = 0x1 | 0x8 | 0x80;

const std::vector<uint32_t> kHierarchyColumns = {PR_DISPLAY_NAME, PR_CONTENT_COUNT, PR_CONTENT_UNREAD,
                                                 PR_SUBFOLDERS, PR_CONTAINER_CLASS};
} // namespace

namespace
{
// Every store writer of the process has its own id, so a preparation never passes for another file's,
// even one made at the same address after a split.
std::atomic<uint64_t> g_nextStoreId{1};
} // namespace

CPstStoreWriter::CPstStoreWriter(bool encrypt) : m_ndb(encrypt), m_nStoreId(g_nextStoreId++) {}

const std::vector<uint32_t>& CPstStoreWriter::HierarchyColumns()
{
    return kHierarchyColumns;
}

const std::vector<uint32_t>& CPstStoreWriter::ContentsColumns()
{
    return CPstMessageObjectWriter::ContentsColumns();
}

uint16_t CPstStoreWriter::NamedPropertyId(const MapiNamedProperty& name)
{
    return m_names.IdFor(name);
}

uint32_t CPstStoreWriter::EmbeddedMessageNid()
{
    return pst::MakeNid(pst::kNidTypeNormalMessage, m_nextIndex++);
}

CPstStoreWriter::Written CPstStoreWriter::WriteTable(CPstTableBuilder& table)
{
    return CPstMessageObjectWriter(m_ndb, *this).WriteTable(table);
}

CPstStoreWriter::Written CPstStoreWriter::WriteMessageObject(const MapiMessage& message,
                                                             std::vector<PstProperty>* rowCells,
                                                             const std::vector<uint32_t>* rowColumns)
{
    return CPstMessageObjectWriter(m_ndb, *this).WriteMessageObject(message, rowCells, rowColumns);
}

CPstStoreWriter::~CPstStoreWriter() = default;

void CPstStoreWriter::Create(const std::filesystem::path& path, const std::string& displayName,
                             const std::string& password)
{
    m_ndb.Create(path);
    m_displayName = displayName;
    m_passwordCrc = password.empty() ? 0 : pst::PasswordCrc(password);
    m_ipmSubtree = kNidIpmSubtree;
    FillUniqueId(m_storeUid.data(), m_storeUid.size(), path.filename().string());
    m_nextIndex = kFirstFreeIndex;
    // Readers (libpff) refuse a name-to-id map with an empty entry or GUID stream, and Outlook's own new
    // files always map some names: PidNameKeywords (categories) and PidLidSideEffects are in every store.
    m_names.IdFor(MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Keywords"));
    m_names.IdFor(MapiNamedProperty::ById(*MapiGuid::Parse(PSETID_Common), 0x8510));
    NewFolder(pst::kNidRootFolder, pst::kNidRootFolder, "", "");
    NewFolder(kNidIpmSubtree, pst::kNidRootFolder, "Top of Personal Folders", "");
    NewFolder(kNidSearchRoot, pst::kNidRootFolder, "Search Root", "");
    NewFolder(kNidDeletedItems, kNidIpmSubtree, "Deleted Items", "IPF.Note");
}

uint32_t CPstStoreWriter::IpmSubtree() const
{
    return m_ipmSubtree;
}
uint32_t CPstStoreWriter::DeletedItems() const
{
    return kNidDeletedItems;
}

uint32_t CPstStoreWriter::NewFolder(uint32_t nid, uint32_t parent, const std::string& name,
                                    const std::string& cls)
{
    Folder f;
    f.nid = nid;
    f.parent = parent;
    f.name = name;
    f.containerClass = cls;
    f.contents = std::make_unique<CPstTableBuilder>(CPstMessageObjectWriter::ContentsColumns(), &m_ndb);
    f.contentColumns = CPstMessageObjectWriter::ContentsColumns();
    if (nid != parent)
    {
        Folder& p = m_folders.at(parent);
        p.children.push_back(nid);
        if (p.existing)
        {
            p.hierarchyChanged = true;
            MarkChanged(p);
        }
    }
    m_folders.emplace(nid, std::move(f));
    return nid;
}

uint32_t CPstStoreWriter::AddFolder(uint32_t parent, const std::string& name,
                                    const std::string& containerClass)
{
    if (!m_folders.count(parent))
        throw PstWriteError("no parent folder " + std::to_string(parent) + " for folder \"" + name + "\"");
    return NewFolder(pst::MakeNid(pst::kNidTypeNormalFolder, m_nextIndex++), parent, name, containerClass);
}

size_t CPstStoreWriter::MessageCount(uint32_t folder) const
{
    auto it = m_folders.find(folder);
    return it == m_folders.end() ? 0 : FolderCount(it->second);
}

size_t CPstStoreWriter::FolderCount(const Folder& f) const
{
    return f.contents ? f.contents->RowCount() : f.oldCount;
}

std::vector<uint8_t> CPstStoreWriter::EntryId(uint32_t nid) const
{
    // A PST entry id: rgbFlags (4, zero), the store's uid (16), the NID (4).
    std::vector<uint8_t> id(4, 0);
    id.insert(id.end(), m_storeUid.begin(), m_storeUid.end());
    pst::Append32(id, nid);
    return id;
}

CPstStoreWriter::MessageInfo* CPstStoreWriter::FindMessage(uint32_t nid)
{
    auto it = std::lower_bound(m_messages.begin(), m_messages.end(), nid,
                               [](const MessageInfo& m, uint32_t key) { return m.nid < key; });
    return it != m_messages.end() && it->nid == nid ? &*it : nullptr;
}

std::shared_ptr<const IMessageEncoder> CPstStoreWriter::MessageEncoder()
{
    // Made again only when names were added: after the first messages of a save, hardly ever.
    if (!m_encoder || m_nEncoderNames != m_names.Size())
    {
        m_encoder = std::make_shared<CPstMessageEncoder>(m_nStoreId, m_ndb.Encrypts(), m_names.Index());
        m_nEncoderNames = m_names.Size();
    }
    return m_encoder;
}

uint32_t CPstStoreWriter::AddPreparedMessage(uint32_t folderNid, const MapiMessage& message,
                                             const PreparedMessage* prepared)
{
    // A preparation for this file holds blocks that need only their ids and places; it is used for a new
    // message of a folder whose contents table has the columns it was made for.
    const auto* ready = dynamic_cast<const PstPreparedMessage*>(prepared);
    const auto fit = m_folders.find(folderNid);
    if (!ready || ready->nStoreId != m_nStoreId || fit == m_folders.end() || fit->second.existing ||
        fit->second.contentColumns != CPstMessageObjectWriter::ContentsColumns())
        return AddMessage(folderNid, message);
    return AddMessage(folderNid, message, 0, ready);
}

uint32_t CPstStoreWriter::AddMessage(uint32_t folderNid, const MapiMessage& message, uint32_t replaceNid,
                                     const PstPreparedMessage* ready)
{
    auto fit = m_folders.find(folderNid);
    if (fit == m_folders.end())
        throw PstWriteError("no folder " + std::to_string(folderNid) + " for a message");
    Folder& folder = fit->second;
    if (folder.existing)
    {
        if (!folder.contents)
            LoadContents(folder);
        MarkChanged(folder);
    }

    uint32_t nid = replaceNid;
    if (replaceNid)
    {
        MessageInfo* old = FindMessage(replaceNid);
        if (!old || old->folder != folderNid)
            throw PstWriteError("no message " + std::to_string(replaceNid) + " in folder \"" + folder.name +
                                "\"");
        // Checked before anything changes: the saved item stays as it was when it cannot be replaced.
        if (!folder.contents->HasRowInMemory(replaceNid))
            throw PstWriteError("message " + std::to_string(replaceNid) + " in folder \"" + folder.name +
                                "\" was written out with its folder's table and cannot be replaced");
        m_ndb.DropNode(replaceNid, old->firstBid, old->endBid);
        auto& unread = folder.unreadNids;
        auto u = std::lower_bound(unread.begin(), unread.end(), replaceNid);
        if (u != unread.end() && *u == replaceNid)
            unread.erase(u);
    }
    else
    {
        nid = pst::MakeNid(pst::kNidTypeNormalMessage, m_nextIndex++);
    }

    uint64_t firstBid = m_ndb.NextBid();
    std::vector<PstProperty> cells;
    Written w;
    if (ready)
    {
        // The same blocks, ids and places as writing the object here (CPstNdbWriter::Replay).
        const uint64_t delta = m_ndb.Replay(ready->recording);
        const auto moved = [delta](uint64_t bid) { return bid ? bid + delta : 0; };
        w = {moved(ready->written.bidData), moved(ready->written.bidSub), ready->written.bytes};
        cells = ready->cells;
    }
    else
        w = WriteMessageObject(message, &cells, &folder.contentColumns);
    m_ndb.AddNode(nid, w.bidData, w.bidSub, folderNid);
    if (MessageInfo* info = replaceNid ? FindMessage(nid) : nullptr)
        *info = {nid, folderNid, firstBid, m_ndb.NextBid()};
    else
        m_messages.push_back({nid, folderNid, firstBid, m_ndb.NextBid()});

    if (replaceNid)
        folder.contents->ReplaceRow(nid, cells);
    else
        folder.contents->AddRow(nid, cells);
    if (!(message.Props().GetInt(PR_MESSAGE_FLAGS) & MSGFLAG_READ))
    {
        auto& unread = folder.unreadNids;
        unread.insert(std::lower_bound(unread.begin(), unread.end(), nid), nid);
    }
    return nid;
}

void CPstStoreWriter::WriteFolder(const Folder& folder)
{
    uint32_t index = pst::NidIndex(folder.nid);
    auto folderProps = [this](const Folder& f) { return FolderProps(f); };

    CPstTableBuilder hierarchy(kHierarchyColumns);
    for (uint32_t child : folder.children)
        hierarchy.AddRow(child, folderProps(m_folders.at(child)));
    if (folder.nid == pst::kNidRootFolder)
        hierarchy.AddRow(kNidSpamSearchFolder, SpamSearchFolderProps());
    Written h = WriteTable(hierarchy);
    m_ndb.AddNode(pst::MakeNid(pst::kNidTypeHierarchyTable, index), h.bidData, h.bidSub, 0);

    Written c = WriteTable(*folder.contents);
    m_ndb.AddNode(pst::MakeNid(pst::kNidTypeContentsTable, index), c.bidData, c.bidSub, 0);

    CPstTableBuilder associated(CPstMessageObjectWriter::ContentsColumns());
    Written a = WriteTable(associated);
    m_ndb.AddNode(pst::MakeNid(pst::kNidTypeAssocContentsTable, index), a.bidData, a.bidSub, 0);

    CPstSubnodeList subs;
    CPstPropertyContext pc(m_ndb, folderProps(folder), subs);
    uint64_t bid = pc.Write();
    m_ndb.AddNode(folder.nid, bid, m_ndb.WriteSubnodeTree(subs.Entries()), folder.parent);
}

std::vector<PstProperty> CPstStoreWriter::FolderProps(const Folder& f) const
{
    std::vector<PstProperty> props;
    if (!f.name.empty() || f.nid != pst::kNidRootFolder)
        props.push_back(pst::MakeUnicode(PR_DISPLAY_NAME, f.name));
    props.push_back(pst::MakeInt32(PR_CONTENT_COUNT, static_cast<uint32_t>(FolderCount(f))));
    props.push_back(
        pst::MakeInt32(PR_CONTENT_UNREAD, static_cast<uint32_t>(f.oldUnread + f.unreadNids.size())));
    props.push_back(pst::MakeBool(PR_SUBFOLDERS, !f.children.empty()));
    if (!f.containerClass.empty())
        props.push_back(pst::MakeUnicode(PR_CONTAINER_CLASS, f.containerClass));
    return props;
}

void CPstStoreWriter::WriteStoreAndTemplates()
{
    std::vector<PstProperty> props;
    props.push_back(pst::MakeBinary(PR_RECORD_KEY, {m_storeUid.begin(), m_storeUid.end()}));
    props.push_back(pst::MakeUnicode(PR_DISPLAY_NAME, m_displayName));
    props.push_back(pst::MakeBinary(kTagIpmSubtreeEntryId, EntryId(kNidIpmSubtree)));
    props.push_back(pst::MakeBinary(kTagWastebasketEntryId, EntryId(kNidDeletedItems)));
    props.push_back(pst::MakeBinary(kTagFinderEntryId, EntryId(kNidSearchRoot)));
    props.push_back(pst::MakeInt32(kTagValidFolderMask, kValidFolders));
    props.push_back(pst::MakeInt32(kTagPstPassword, m_passwordCrc));
    props.push_back(pst::MakeInt32(PR_STORE_SUPPORT_MASK,
                                   0x00040000 | 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020));
    CPstSubnodeList subs;
    CPstPropertyContext store(m_ndb, std::move(props), subs);
    uint64_t bid = store.Write();
    m_ndb.AddNode(pst::kNidMessageStore, bid, m_ndb.WriteSubnodeTree(subs.Entries()), 0);

    std::vector<CPstNdbWriter::SubnodeEntry> mapSubs;
    uint64_t mapBid = m_names.Write(m_ndb, mapSubs);
    m_ndb.AddNode(pst::kNidNameToIdMap, mapBid, m_ndb.WriteSubnodeTree(mapSubs), 0);

    // Empty tables Outlook copies when it makes a folder, and the (empty) search queues.
    auto writeTemplate = [this](uint32_t nid, const std::vector<uint32_t>& columns)
    {
        CPstTableBuilder table(columns);
        Written w = WriteTable(table);
        m_ndb.AddNode(nid, w.bidData, w.bidSub, 0);
    };
    writeTemplate(pst::kNidHierarchyTableTemplate, kHierarchyColumns);
    writeTemplate(pst::kNidContentsTableTemplate, CPstMessageObjectWriter::ContentsColumns());
    writeTemplate(pst::kNidAssocContentsTableTemplate, CPstMessageObjectWriter::ContentsColumns());
    writeTemplate(pst::kNidSearchContentsTableTemplate, CPstMessageObjectWriter::ContentsColumns());
    // The templates of a message's attachment and recipient tables are among the nodes every PST has
    // ([MS-PST] 2.7.1); Outlook's repair tool recreates a file's tables from them.
    writeTemplate(pst::kNidAttachmentTable, CPstMessageObjectWriter::AttachmentColumns());
    writeTemplate(pst::kNidRecipientTable, CPstMessageObjectWriter::RecipientColumns());
    // The search queues and lists, empty: nothing is waiting to be indexed or searched. An empty queue
    // is a node without data, as Outlook leaves its own empty queues. The search gatherer descriptor
    // holds the desktop indexer's state for the file, whose layout is not published; empty, it says
    // nothing was indexed yet.
    for (uint32_t nid : {pst::kNidSearchManagementQueue, pst::kNidSearchActivityList,
                         pst::kNidSearchDomainObject, pst::kNidSearchGathererQueue,
                         pst::kNidSearchGathererDescriptor, pst::kNidSearchGathererFolderQueue})
        m_ndb.AddNode(nid, 0, 0, 0);

    // The spam search folder as Outlook makes it in a new file: its object under the root folder, an
    // empty update queue, search criteria with no flags set, and an empty search contents table.
    CPstSubnodeList spamSubs;
    CPstPropertyContext spam(m_ndb, SpamSearchFolderProps(), spamSubs);
    m_ndb.AddNode(kNidSpamSearchFolder, spam.Write(), 0, pst::kNidRootFolder);
    m_ndb.AddNode(pst::MakeNid(pst::kNidTypeSearchUpdateQueue, kSpamSearchIndex), 0, 0, 0);
    CPstSubnodeList criteriaSubs;
    CPstPropertyContext criteria(m_ndb, {pst::MakeInt32(kTagSearchFolderFlags, 0)}, criteriaSubs);
    m_ndb.AddNode(pst::MakeNid(pst::kNidTypeSearchCriteria, kSpamSearchIndex), criteria.Write(), 0, 0);
    writeTemplate(pst::MakeNid(pst::kNidTypeSearchContentsTable, kSpamSearchIndex),
                  CPstMessageObjectWriter::ContentsColumns());
}

std::vector<PstProperty> CPstStoreWriter::SpamSearchFolderProps()
{
    return {pst::MakeUnicode(PR_DISPLAY_NAME, "SPAM Search Folder 2"), pst::MakeInt32(PR_CONTENT_COUNT, 0),
            pst::MakeInt32(PR_CONTENT_UNREAD, 0), pst::MakeBool(PR_SUBFOLDERS, false)};
}

void CPstStoreWriter::Close()
{
    if (m_source)
    {
        CloseExisting();
        return;
    }
    for (const auto& [nid, folder] : m_folders)
        WriteFolder(folder);
    WriteStoreAndTemplates();
    m_ndb.RaiseNidIndexFloor(m_nextIndex); // embedded messages' ids are in no B-tree entry
    m_ndb.Commit();
    m_folders.clear();
    m_messages.clear();
}

} // namespace velquin
