// Messaging layer of the PST writer: how messages, folders and the store become nodes.
#include "store/CPstStoreWriter.h"

#include "platform/TextConv.h"
#include "platform/SaveClock.h"
#include "store/CPstPropertyContext.h"
#include "store/PropertyValueBytes.h"

#include <algorithm>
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

constexpr uint32_t kTagLtpRowVer = 0x67F30003;
constexpr uint32_t kTagContentCount = 0x36020003;
constexpr uint32_t kTagContentUnread = 0x36030003;
constexpr uint32_t kTagSubfolders = 0x360A000B;
constexpr uint32_t kTagContainerClass = 0x3613001F;
constexpr uint32_t kTagMessageStatus = 0x0E170003;
constexpr uint32_t kTagIpmSubtreeEntryId = 0x35E00102;
constexpr uint32_t kTagWastebasketEntryId = 0x35E30102;
constexpr uint32_t kTagFinderEntryId = 0x35E70102;
constexpr uint32_t kTagValidFolderMask = 0x35DF0003;
constexpr uint32_t kTagPstPassword = 0x67FF0003;
// FOLDER_IPM_SUBTREE_VALID | FOLDER_IPM_WASTEBASKET_VALID | FOLDER_FINDER_VALID
constexpr uint32_t kValidFolders = 0x1 | 0x8 | 0x80;

const std::vector<uint32_t> kHierarchyColumns = {PR_DISPLAY_NAME, kTagContentCount, kTagContentUnread,
                                                 kTagSubfolders, kTagContainerClass};
// Texts longer than this (in UTF-8) are written as UTF-16 block by block instead of encoded whole first.
constexpr size_t kStreamedTextBytes = size_t(64) << 10;

const std::vector<uint32_t> kContentsColumns = {PR_MESSAGE_CLASS,
                                                PR_SUBJECT,
                                                PR_SENT_REPRESENTING_NAME,
                                                PR_DISPLAY_TO,
                                                PR_DISPLAY_CC,
                                                PR_MESSAGE_DELIVERY_TIME,
                                                PR_CLIENT_SUBMIT_TIME,
                                                PR_LAST_MODIFICATION_TIME,
                                                PR_MESSAGE_FLAGS,
                                                PR_MESSAGE_SIZE,
                                                PR_IMPORTANCE,
                                                PR_SENSITIVITY,
                                                PR_HASATTACH,
                                                PR_CONVERSATION_TOPIC,
                                                kTagMessageStatus};
const std::vector<uint32_t> kRecipientColumns = {
    PR_RECIPIENT_TYPE, PR_DISPLAY_NAME,   PR_ADDRTYPE,     PR_EMAIL_ADDRESS,
    PR_SMTP_ADDRESS,   PR_OBJECT_TYPE,    PR_DISPLAY_TYPE, PR_ENTRYID,
    PR_SEARCH_KEY,     PR_RESPONSIBILITY, PR_ROWID,        PR_TRANSMITTABLE_DISPLAY_NAME};
const std::vector<uint32_t> kAttachmentColumns = {
    PR_ATTACH_SIZE,        PR_ATTACH_FILENAME, PR_ATTACH_LONG_FILENAME, PR_ATTACH_METHOD,
    PR_RENDERING_POSITION, PR_ATTACH_MIME_TAG, PR_ATTACHMENT_HIDDEN};

// The on-disk bytes of a value ([MS-PST] 2.3.3.4); false for values a PST property cannot hold here.
bool EncodeValue(const MapiValue& v, uint16_t& type, std::vector<uint8_t>& out)
{
    type = StoredPropertyType(v.Type());
    uint64_t bits = 0;
    size_t size = 0;
    if (FixedValueBits(v, bits, size))
    {
        for (size_t i = 0; i < size; ++i)
            out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return true;
    }
    if (AppendFixedMultiValue(v, out))
        return true;
    switch (v.Type())
    {
    case PT_STRING8:
    case PT_UNICODE:
        AppendUtf16Le(out, v.AsText()); // text is UTF-8 inside; the file stores it as UTF-16
        return true;
    case PT_BINARY:
    case PT_CLSID:
        out = v.AsBytes();
        return true;
    case PT_MV_STRING8:
    case PT_MV_UNICODE:
    case PT_MV_BINARY:
    case PT_MV_CLSID:
    {
        // Variable-size multi-values: ulCount, one offset per value, then the values back to back.
        std::vector<std::vector<uint8_t>> items;
        if (type == PT_MV_UNICODE)
        {
            for (const auto& s : v.AsTexts())
            {
                items.emplace_back();
                AppendUtf16Le(items.back(), s);
            }
        }
        else
        {
            items = v.AsBinaries();
        }
        if (type == PT_MV_CLSID)
        {
            for (const auto& item : items)
                out.insert(out.end(), item.begin(), item.end());
            return true;
        }
        pst::Append32(out, static_cast<uint32_t>(items.size()));
        uint32_t offset = static_cast<uint32_t>(4 + 4 * items.size());
        for (const auto& item : items)
        {
            pst::Append32(out, offset);
            offset += static_cast<uint32_t>(item.size());
        }
        for (const auto& item : items)
            out.insert(out.end(), item.begin(), item.end());
        return true;
    }
    default:
        return false;
    }
}

const PstProperty* FindProp(const std::vector<PstProperty>& props, uint32_t tag)
{
    for (const auto& p : props)
        if (p.tag == tag)
            return &p;
    return nullptr;
}

void SetProp(std::vector<PstProperty>& props, PstProperty prop)
{
    for (auto& p : props)
    {
        if (pst::TagId(p.tag) == pst::TagId(prop.tag))
        {
            p = std::move(prop);
            return;
        }
    }
    props.push_back(std::move(prop));
}

} // namespace

CPstStoreWriter::CPstStoreWriter(bool encrypt) : m_ndb(encrypt) {}

const std::vector<uint32_t>& CPstStoreWriter::HierarchyColumns()
{
    return kHierarchyColumns;
}

const std::vector<uint32_t>& CPstStoreWriter::ContentsColumns()
{
    return kContentsColumns;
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
    f.contents = std::make_unique<CPstTableBuilder>(kContentsColumns, &m_ndb);
    f.contentColumns = kContentsColumns;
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

std::vector<PstProperty> CPstStoreWriter::Convert(const PropertyBag& bag, const MapiMessage& owner)
{
    std::vector<PstProperty> out;
    out.reserve(bag.Size());
    for (const auto& [id, value] : bag.Items())
    {
        uint16_t fileId = id;
        if (id >= kFirstNamedPropertyId)
        {
            const MapiNamedProperty* name = owner.NamedPropertyOf(id);
            if (!name)
                throw PstWriteError("named property id " + std::to_string(id) +
                                    " has no name in its message");
            fileId = m_names.IdFor(*name);
        }
        if (PROP_TAG(value.Type(), id) == PR_ATTACH_DATA_OBJ)
            continue; // the embedded message is written from the attachment itself
        PstProperty p;
        uint16_t type = value.Type();
        if (type == PT_BINARY && value.AsBytes().size() > pst::kMaxHeapAlloc)
            p.borrowed = value.AsBytes(); // attachment bytes are written from the message, not copied
        else if ((type == PT_UNICODE || type == PT_STRING8) && value.AsText().size() > kStreamedTextBytes)
        {
            p.borrowedText = value.AsText(); // a long body is encoded block by block as it is written
            type = PT_UNICODE;
        }
        else if (!EncodeValue(value, type, p.value))
            continue; // PT_NULL and PT_OBJECT carry nothing to store
        p.tag = PROP_TAG(type, fileId);
        out.push_back(std::move(p));
    }
    return out;
}

CPstStoreWriter::Written CPstStoreWriter::WriteTable(CPstTableBuilder& table)
{
    CPstSubnodeList subs;
    Written w;
    w.bidData = table.Write(m_ndb, subs);
    w.bidSub = m_ndb.WriteSubnodeTree(subs.Entries());
    w.bytes = table.StoredBytes();
    return w;
}

CPstStoreWriter::Written CPstStoreWriter::WriteMessageObject(const MapiMessage& message,
                                                             std::vector<PstProperty>* rowCells,
                                                             const std::vector<uint32_t>* rowColumns)
{
    CPstSubnodeList subs;
    uint64_t childBytes = 0;

    // Recipients table (always present, as in every Outlook message); columns are the usual ones plus
    // every other property the recipients carry, so a reader of the table sees all of them.
    std::vector<std::vector<PstProperty>> recipients;
    std::vector<uint32_t> recipientColumns = kRecipientColumns;
    for (const auto& r : message.Recipients())
    {
        recipients.push_back(Convert(r.props, message));
        for (const auto& p : recipients.back())
            if (std::find(recipientColumns.begin(), recipientColumns.end(), p.tag) == recipientColumns.end())
                recipientColumns.push_back(p.tag);
    }
    CPstTableBuilder recipientTable(recipientColumns);
    for (size_t i = 0; i < recipients.size(); ++i)
    {
        SetProp(recipients[i], pst::MakeInt32(PR_ROWID, static_cast<uint32_t>(i)));
        if (!FindProp(recipients[i], PR_OBJECT_TYPE))
            recipients[i].push_back(pst::MakeInt32(PR_OBJECT_TYPE, MAPI_MAILUSER));
        if (!FindProp(recipients[i], PR_DISPLAY_TYPE))
            recipients[i].push_back(pst::MakeInt32(PR_DISPLAY_TYPE, DT_MAILUSER));
        recipientTable.AddRow(static_cast<uint32_t>(i), recipients[i]);
    }
    Written rt = WriteTable(recipientTable);
    subs.Add(pst::kNidRecipientTable, rt.bidData, rt.bidSub);
    childBytes += rt.bytes;

    // Attachments: each an attachment object (a subnode with its own subnodes) and a row of the table.
    const auto& attachments = message.Attachments();
    if (!attachments.empty())
    {
        CPstTableBuilder attachmentTable(kAttachmentColumns);
        for (size_t i = 0; i < attachments.size(); ++i)
        {
            const MapiAttachment& a = attachments[i];
            std::vector<PstProperty> props = Convert(a.props, message);
            CPstSubnodeList attSubs;
            uint64_t embeddedBytes = 0;
            int32_t method = a.embedded ? ATTACH_EMBEDDED_MSG : a.Method();
            if (a.embedded)
            {
                Written e = WriteMessageObject(*a.embedded, nullptr);
                // Subnode ids need only be unique under their node, but readers (libpff, and by its
                // own files Outlook) take an embedded message's id from the file-wide counter and look
                // it up in the node B-tree first: a local id equal to a top-level message's would
                // show that message instead.
                uint32_t nid = pst::MakeNid(pst::kNidTypeNormalMessage, m_nextIndex++);
                attSubs.Add(nid, e.bidData, e.bidSub);
                embeddedBytes = e.bytes;
                PstProperty obj{PR_ATTACH_DATA_OBJ, {}};
                pst::Append32(obj.value, nid);
                pst::Append32(obj.value, static_cast<uint32_t>(std::min<uint64_t>(e.bytes, 0xFFFFFFFF)));
                SetProp(props, std::move(obj));
            }
            else if (method == ATTACH_BY_VALUE && !FindProp(props, PR_ATTACH_DATA_BIN))
            {
                props.push_back(pst::MakeBinary(PR_ATTACH_DATA_BIN, {}));
            }
            SetProp(props, pst::MakeInt32(PR_ATTACH_METHOD, static_cast<uint32_t>(method)));
            SetProp(props, pst::MakeInt32(PR_ATTACH_NUM, static_cast<uint32_t>(i)));
            if (!FindProp(props, PR_RENDERING_POSITION))
                props.push_back(pst::MakeInt32(PR_RENDERING_POSITION, 0xFFFFFFFF));
            props.push_back(pst::MakeInt32(PR_OBJECT_TYPE, MAPI_ATTACH));
            props.push_back(pst::MakeInt32(PR_ATTACH_SIZE, 0));

            std::vector<PstProperty> cells;
            for (uint32_t tag : kAttachmentColumns)
                if (const PstProperty* p = FindProp(props, tag))
                    cells.push_back(*p);
            CPstPropertyContext pc(m_ndb, std::move(props), attSubs);
            // PidTagAttachSize: the bytes the attachment object takes, its embedded message included.
            uint64_t size = pc.StoredBytes() + embeddedBytes;
            PstProperty sizeProp =
                pst::MakeInt32(PR_ATTACH_SIZE, static_cast<uint32_t>(std::min<uint64_t>(size, 0x7FFFFFFF)));
            pc.SetInline(sizeProp);
            SetProp(cells, sizeProp);
            uint32_t attNid = subs.NewNid(pst::kNidTypeAttachment);
            uint64_t bid = pc.Write();
            subs.Add(attNid, bid, m_ndb.WriteSubnodeTree(attSubs.Entries()));
            attachmentTable.AddRow(attNid, cells);
            childBytes += size;
        }
        Written at = WriteTable(attachmentTable);
        subs.Add(pst::kNidAttachmentTable, at.bidData, at.bidSub);
        childBytes += at.bytes;
    }

    std::vector<PstProperty> props = Convert(message.Props(), message);
    // Outlook shows To/Cc/Bcc from these summaries rather than from the recipients table.
    const std::pair<uint32_t, int32_t> displays[] = {
        {PR_DISPLAY_TO, MAPI_TO}, {PR_DISPLAY_CC, MAPI_CC}, {PR_DISPLAY_BCC, MAPI_BCC}};
    for (const auto& [tag, type] : displays)
    {
        if (FindProp(props, tag))
            continue;
        std::string names;
        for (const auto& r : message.Recipients())
        {
            if (r.props.GetInt(PR_RECIPIENT_TYPE, MAPI_TO) != type)
                continue;
            std::string name = r.props.GetText(PR_DISPLAY_NAME, r.props.GetText(PR_EMAIL_ADDRESS));
            names += (names.empty() ? "" : "; ") + name;
        }
        if (!names.empty())
            props.push_back(pst::MakeUnicode(tag, names));
    }
    if (!FindProp(props, PR_MESSAGE_CLASS))
        props.push_back(pst::MakeUnicode(PR_MESSAGE_CLASS, "IPM.Note"));
    uint32_t flags = 0;
    if (const PstProperty* f = FindProp(props, PR_MESSAGE_FLAGS))
        flags = pst::Get32(f->value.data());
    flags = attachments.empty() ? (flags & ~uint32_t(MSGFLAG_HASATTACH)) : (flags | MSGFLAG_HASATTACH);
    SetProp(props, pst::MakeInt32(PR_MESSAGE_FLAGS, flags));
    SetProp(props, pst::MakeBool(PR_HASATTACH, !attachments.empty()));
    SetProp(props, pst::MakeInt32(PR_MESSAGE_SIZE, 0));

    // The contents row takes copies of the few column values; the properties themselves (the body among
    // them) move into the property context uncopied.
    if (rowCells)
        for (uint32_t tag : rowColumns ? *rowColumns : kContentsColumns)
            if (const PstProperty* p = FindProp(props, tag))
                rowCells->push_back(*p);
    CPstPropertyContext pc(m_ndb, std::move(props), subs);
    // PidTagMessageSize: what the message takes in the file, recipients and attachments included.
    uint64_t size = pc.StoredBytes() + childBytes;
    PstProperty sizeProp =
        pst::MakeInt32(PR_MESSAGE_SIZE, static_cast<uint32_t>(std::min<uint64_t>(size, 0x7FFFFFFF)));
    pc.SetInline(sizeProp);
    if (rowCells)
        SetProp(*rowCells, sizeProp);
    Written w;
    w.bidData = pc.Write();
    w.bidSub = m_ndb.WriteSubnodeTree(subs.Entries());
    w.bytes = size;
    return w;
}

CPstStoreWriter::MessageInfo* CPstStoreWriter::FindMessage(uint32_t nid)
{
    auto it = std::lower_bound(m_messages.begin(), m_messages.end(), nid,
                               [](const MessageInfo& m, uint32_t key) { return m.nid < key; });
    return it != m_messages.end() && it->nid == nid ? &*it : nullptr;
}

uint32_t CPstStoreWriter::AddMessage(uint32_t folderNid, const MapiMessage& message, uint32_t replaceNid)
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
    Written w = WriteMessageObject(message, &cells, &folder.contentColumns);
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

    CPstTableBuilder associated(kContentsColumns);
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
    props.push_back(pst::MakeInt32(kTagContentCount, static_cast<uint32_t>(FolderCount(f))));
    props.push_back(
        pst::MakeInt32(kTagContentUnread, static_cast<uint32_t>(f.oldUnread + f.unreadNids.size())));
    props.push_back(pst::MakeBool(kTagSubfolders, !f.children.empty()));
    if (!f.containerClass.empty())
        props.push_back(pst::MakeUnicode(kTagContainerClass, f.containerClass));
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
    writeTemplate(pst::kNidContentsTableTemplate, kContentsColumns);
    writeTemplate(pst::kNidAssocContentsTableTemplate, kContentsColumns);
    writeTemplate(pst::kNidSearchContentsTableTemplate, kContentsColumns);
    // The templates of a message's attachment and recipient tables are among the nodes every PST has
    // ([MS-PST] 2.7.1); Outlook's repair tool recreates a file's tables from them.
    writeTemplate(pst::kNidAttachmentTable, kAttachmentColumns);
    writeTemplate(pst::kNidRecipientTable, kRecipientColumns);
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
    writeTemplate(pst::MakeNid(pst::kNidTypeSearchContentsTable, kSpamSearchIndex), kContentsColumns);
}

std::vector<PstProperty> CPstStoreWriter::SpamSearchFolderProps()
{
    return {pst::MakeUnicode(PR_DISPLAY_NAME, "SPAM Search Folder 2"), pst::MakeInt32(kTagContentCount, 0),
            pst::MakeInt32(kTagContentUnread, 0), pst::MakeBool(kTagSubfolders, false)};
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
