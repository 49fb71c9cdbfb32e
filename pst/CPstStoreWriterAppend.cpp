// Adding to an existing PST: the original's folders are read when it is opened, and at Close every node
// of it is carried into the new file, except the folder objects and tables that changed, which are
// written again from their old properties and rows plus what was added.
#include "pst/CPstStoreWriter.h"

#include "mapi/PropTags.h"
#include "platform/TextConv.h"
#include "pst/CPstPropertyContext.h"
#include "pst/PstLtpReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace velquin
{
namespace
{

// Indexes up to here are the ones Outlook hands its own folders in a new file.
constexpr uint32_t kFirstFreeIndex = 0x404;
// Folder trees and subnode trees deeper than this are loops in a damaged file.
constexpr int kMaxDepth = 64;

[[noreturn]] void Damaged(const CPstFileReader& file, const std::string& what)
{
    throw PstReadError(PstReadError::Kind::Damaged, file.Path().string() + ": " + what);
}

[[noreturn]] void SubnodesTooDeep(const CPstFileReader& file, uint64_t bidSub)
{
    Damaged(file, "subnodes nest deeper than any item does (more than " + std::to_string(kMaxDepth) +
                      " levels, down to subnode tree " + pst::Hex(bidSub) + ")");
}

const PstProperty* FindId(const std::vector<PstProperty>& props, uint16_t id)
{
    for (const auto& p : props)
        if (pst::TagId(p.tag) == id)
            return &p;
    return nullptr;
}

std::string TextOf(const std::vector<PstProperty>& props, uint16_t id)
{
    const PstProperty* p = FindId(props, id);
    if (!p)
        return {};
    if (pst::TagType(p->tag) == pst::kTypeString8)
        return std::string(p->value.begin(), p->value.end());
    std::u16string text;
    for (size_t i = 0; i + 1 < p->value.size(); i += 2)
        text.push_back(static_cast<char16_t>(pst::Get16(p->value.data() + i)));
    return Utf16ToUtf8(text);
}

uint32_t IntOf(const std::vector<PstProperty>& props, uint16_t id)
{
    const PstProperty* p = FindId(props, id);
    return p && p->value.size() >= 4 ? pst::Get32(p->value.data()) : 0;
}

// The folder's counts and subfolder flag replace the old ones; every other property stays as it was.
void OverrideCounts(std::vector<PstProperty>& props, const std::vector<PstProperty>& current)
{
    for (const PstProperty& c : current)
    {
        const uint16_t id = pst::TagId(c.tag);
        if (id != PROP_ID(PR_CONTENT_COUNT) && id != PROP_ID(PR_CONTENT_UNREAD) && id != PROP_ID(PR_SUBFOLDERS))
            continue;
        auto it = std::find_if(props.begin(), props.end(),
                               [id](const PstProperty& p) { return pst::TagId(p.tag) == id; });
        if (it != props.end())
            *it = c;
        else
            props.push_back(c);
    }
}

// Our columns first, then every other column the old table had.
std::vector<uint32_t> UnionColumns(const std::vector<uint32_t>& ours, const PstTable& old)
{
    std::vector<uint32_t> out = ours;
    for (const PstTableColumn& c : old.columns)
        if (c.tag != PR_LTP_ROW_ID && c.tag != PR_LTP_ROW_VER &&
            std::find(out.begin(), out.end(), c.tag) == out.end())
            out.push_back(c.tag);
    return out;
}

} // namespace

void CPstStoreWriter::Open(std::unique_ptr<CPstFileReader> source, uint32_t ipmSubtree, bool forWriting)
{
    m_source = std::move(source);
    m_ipmSubtree = ipmSubtree;
    // Walking every node proves the node B-tree whole and finds the highest NID index in use, above which
    // our new nodes go; the block B-tree is walked for the same proof.
    // Subnode NIDs count too: readers look an embedded message's NID up in the node B-tree first, and
    // Outlook gives embedded messages NIDs from the same counter (not always counted in the header).
    uint32_t maxIndex = 0;
    std::set<uint64_t> seen; // the subnode trees of the item being walked
    std::function<void(uint64_t, int)> subnodes = [&](uint64_t bidSub, int depth)
    {
        if (depth > kMaxDepth)
            SubnodesTooDeep(*m_source, bidSub);
        // Within one item no subnode tree is named twice: trees whose entries all name the next one would
        // make the walk of a small file take for ever.
        if (!seen.insert(bidSub & ~uint64_t(1)).second)
            Damaged(*m_source, "an item names one subnode tree twice: block " + pst::Hex(bidSub));
        for (const auto& e : m_source->ReadSubnodes(bidSub))
        {
            maxIndex = std::max(maxIndex, pst::NidIndex(e.nid));
            if (e.bidSub)
                subnodes(e.bidSub, depth + 1);
        }
    };
    m_source->ForEachNode(
        [&](const CPstFileReader::NodeEntry& n)
        {
            maxIndex = std::max(maxIndex, pst::NidIndex(n.nid));
            if (n.bidSub && pst::NidType(n.nid) == pst::kNidTypeNormalMessage)
            {
                seen.clear();
                subnodes(n.bidSub, 0);
            }
        });
    m_source->CheckBlockTree();
    m_nextIndex = std::max({maxIndex + 1, m_source->NextNidIndex(), kFirstFreeIndex});

    auto map = m_source->FindNode(pst::kNidNameToIdMap);
    if (!map)
        Damaged(*m_source, "the file has no name-to-id map (node " + pst::Hex(pst::kNidNameToIdMap) + ")");
    m_names.Load(*m_source, map->bidData, map->bidSub);
    LoadFolder(pst::kNidRootFolder, pst::kNidRootFolder, 0);
    if (!m_folders.count(ipmSubtree))
        Damaged(*m_source,
                "the top of the personal folders is not in the folder tree: the message store names folder " +
                    std::to_string(ipmSubtree) + ", not among the " + std::to_string(m_folders.size()) +
                    " folders reached from the root");

    m_ndb.SetNidIndexFloor(std::max<uint32_t>(m_source->NextNidIndex(), 0x400));
    if (forWriting)
    {
        // The new file takes the original's permissions: a private mailbox must not become readable
        // to others by being added to.
        struct stat original
        {
        };
        if (::stat(m_source->Path().c_str(), &original) != 0)
            throw PstWriteError("cannot read the permissions of " + m_source->Path().string() + ": " +
                                std::strerror(errno));
        m_ndb.Create(m_source->Path(), original.st_mode & 07777, CPstNdbWriter::Naming::ReplaceOriginal);
    }
}

bool CPstStoreWriter::HasAdditions() const
{
    if (!m_messages.empty())
        return true;
    for (const auto& [nid, folder] : m_folders)
        if (!folder.existing)
            return true;
    return false;
}

void CPstStoreWriter::LoadFolder(uint32_t nid, uint32_t parent, int depth)
{
    if (m_folders.count(nid))
        Damaged(*m_source,
                "the folder tree has a loop at folder " + std::to_string(nid) + ", which is reached twice");
    if (depth > kMaxDepth)
        Damaged(*m_source, "the folder tree has a loop at folder " + std::to_string(nid) +
                               ": it is more than " + std::to_string(kMaxDepth) + " levels deep");
    auto node = m_source->FindNode(nid);
    if (!node)
        Damaged(*m_source, "folder " + std::to_string(nid) + " of the folder tree has no node");
    const std::vector<PstProperty> props = ReadPropertyContext(*m_source, node->bidData, node->bidSub);
    Folder f;
    f.nid = nid;
    f.parent = parent;
    f.name = TextOf(props, PROP_ID(PR_DISPLAY_NAME));
    f.containerClass = TextOf(props, PROP_ID(PR_CONTAINER_CLASS));
    f.existing = true;
    f.oldCount = IntOf(props, PROP_ID(PR_CONTENT_COUNT));
    f.oldUnread = IntOf(props, PROP_ID(PR_CONTENT_UNREAD));
    m_folders.emplace(nid, std::move(f));
    if (nid != parent)
        m_folders.at(parent).children.push_back(nid);

    auto hierarchy = m_source->FindNode(pst::MakeNid(pst::kNidTypeHierarchyTable, pst::NidIndex(nid)));
    if (!hierarchy)
        return;
    const PstTable table = ReadTableContext(*m_source, hierarchy->bidData, hierarchy->bidSub);
    for (const PstTableRow& row : table.rows)
    {
        // Search folders are listed too; nothing is saved into them, so they are carried over as they are.
        if (pst::NidType(row.rowId) == pst::kNidTypeNormalFolder)
            LoadFolder(row.rowId, nid, depth + 1);
    }
}

std::vector<CPstStoreWriter::FolderInfo> CPstStoreWriter::Folders() const
{
    std::vector<FolderInfo> out;
    std::vector<uint32_t> pending{pst::kNidRootFolder};
    while (!pending.empty())
    {
        const uint32_t nid = pending.back();
        pending.pop_back();
        auto it = m_folders.find(nid);
        if (it == m_folders.end())
            continue;
        const Folder& f = it->second;
        out.push_back({f.nid, f.parent, f.name, f.containerClass, FolderCount(f)});
        for (auto child = f.children.rbegin(); child != f.children.rend(); ++child)
            pending.push_back(*child);
    }
    return out;
}

void CPstStoreWriter::LoadContents(Folder& folder)
{
    PstTable old;
    auto node = m_source->FindNode(pst::MakeNid(pst::kNidTypeContentsTable, pst::NidIndex(folder.nid)));
    if (node)
        old = ReadTableContext(*m_source, node->bidData, node->bidSub);
    folder.contentColumns = UnionColumns(ContentsColumns(), old);
    folder.contents = std::make_unique<CPstTableBuilder>(folder.contentColumns, &m_ndb);
    for (const PstTableRow& row : old.rows)
        folder.contents->AddRow(row.rowId, row.cells);
}

void CPstStoreWriter::MarkChanged(Folder& folder)
{
    if (!folder.existing || folder.propsChanged)
        return;
    folder.propsChanged = true;
    if (folder.parent != folder.nid)
        m_folders.at(folder.parent).hierarchyChanged = true;
}

void CPstStoreWriter::RewriteExistingFolder(const Folder& folder, std::set<uint32_t>& replaced)
{
    const uint32_t index = pst::NidIndex(folder.nid);
    if (folder.propsChanged)
    {
        auto node = m_source->FindNode(folder.nid);
        if (!node)
            Damaged(*m_source, "folder \"" + folder.name + "\" lost its node " + std::to_string(folder.nid));
        std::vector<PstProperty> props = ReadPropertyContext(*m_source, node->bidData, node->bidSub);
        OverrideCounts(props, FolderProps(folder));
        CPstSubnodeList subs;
        CPstPropertyContext pc(m_ndb, std::move(props), subs);
        const uint64_t bid = pc.Write();
        m_ndb.AddNode(folder.nid, bid, m_ndb.WriteSubnodeTree(subs.Entries()), node->nidParent);
        replaced.insert(folder.nid);
    }
    if (folder.hierarchyChanged)
    {
        const uint32_t nid = pst::MakeNid(pst::kNidTypeHierarchyTable, index);
        PstTable old;
        auto node = m_source->FindNode(nid);
        if (node)
            old = ReadTableContext(*m_source, node->bidData, node->bidSub);
        CPstTableBuilder table(UnionColumns(HierarchyColumns(), old));
        for (PstTableRow& row : old.rows)
        {
            auto child = m_folders.find(row.rowId);
            if (child != m_folders.end() && child->second.propsChanged)
                OverrideCounts(row.cells, FolderProps(child->second));
            table.AddRow(row.rowId, row.cells);
        }
        for (uint32_t child : folder.children)
            if (!m_folders.at(child).existing)
                table.AddRow(child, FolderProps(m_folders.at(child)));
        Written h = WriteTable(table);
        m_ndb.AddNode(nid, h.bidData, h.bidSub, node ? node->nidParent : 0);
        replaced.insert(nid);
    }
    if (folder.contents)
    {
        const uint32_t nid = pst::MakeNid(pst::kNidTypeContentsTable, index);
        auto node = m_source->FindNode(nid);
        Written c = WriteTable(*folder.contents);
        m_ndb.AddNode(nid, c.bidData, c.bidSub, node ? node->nidParent : 0);
        replaced.insert(nid);
    }
}

uint64_t CPstStoreWriter::CopyData(uint64_t bidData)
{
    if (bidData == 0)
        return 0;
    std::vector<uint64_t> bids;
    std::vector<uint32_t> sizes;
    m_source->ForEachDataBlock(bidData,
                               [this, &bids, &sizes](std::vector<uint8_t>&& block)
                               {
                                   bids.push_back(m_ndb.WriteBlock(block));
                                   sizes.push_back(static_cast<uint32_t>(block.size()));
                               });
    return m_ndb.WriteDataTree(bids, sizes);
}

uint64_t CPstStoreWriter::CopySubnodes(uint64_t bidSub, int depth)
{
    if (bidSub == 0)
        return 0;
    if (depth > kMaxDepth)
        SubnodesTooDeep(*m_source, bidSub);
    std::vector<CPstNdbWriter::SubnodeEntry> entries = m_source->ReadSubnodes(bidSub);
    for (auto& e : entries)
    {
        e.bidData = CopyData(e.bidData);
        e.bidSub = CopySubnodes(e.bidSub, depth + 1);
    }
    return m_ndb.WriteSubnodeTree(std::move(entries));
}

void CPstStoreWriter::CloseExisting()
{
    std::set<uint32_t> replaced;
    for (const auto& [nid, folder] : m_folders)
    {
        if (folder.existing)
            RewriteExistingFolder(folder, replaced);
        else
            WriteFolder(folder);
    }
    if (m_names.HasNewNames())
    {
        std::vector<CPstNdbWriter::SubnodeEntry> mapSubs;
        const uint64_t mapBid = m_names.Write(m_ndb, mapSubs);
        m_ndb.AddNode(pst::kNidNameToIdMap, mapBid, m_ndb.WriteSubnodeTree(mapSubs), 0);
        replaced.insert(pst::kNidNameToIdMap);
    }
    m_source->ForEachNode(
        [this, &replaced](const CPstFileReader::NodeEntry& n)
        {
            if (!replaced.count(n.nid))
                m_ndb.AddNode(n.nid, CopyData(n.bidData), CopySubnodes(n.bidSub), n.nidParent);
        });
    m_ndb.RaiseNidIndexFloor(m_nextIndex);
    m_ndb.Commit();
    m_source.reset();
    m_folders.clear();
    m_messages.clear();
}

} // namespace velquin
