// Writes one message object of a PST ([MS-PST] 2.4.5): its property context, its recipients and attachments
// tables, its attachment objects and embedded messages, as nodes of a node database writer.
#include "pst/CPstMessageObjectWriter.h"

#include "mapi/PropertyValueBytes.h"
#include "platform/TextConv.h"
#include "pst/CPstPropertyContext.h"

#include <algorithm>

namespace velquin
{
namespace
{

// Texts longer than this (in UTF-8) are written as UTF-16 block by block instead of encoded whole first.
constexpr size_t kStreamedTextBytes = size_t(64) << 10;

constexpr uint32_t kTagMessageStatus = 0x0E170003;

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

const std::vector<uint32_t>& CPstMessageObjectWriter::ContentsColumns()
{
    return kContentsColumns;
}

const std::vector<uint32_t>& CPstMessageObjectWriter::RecipientColumns()
{
    return kRecipientColumns;
}

const std::vector<uint32_t>& CPstMessageObjectWriter::AttachmentColumns()
{
    return kAttachmentColumns;
}

std::vector<PstProperty> CPstMessageObjectWriter::Convert(const PropertyBag& bag, const MapiMessage& owner)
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
            fileId = m_ids.NamedPropertyId(*name);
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

CPstMessageObjectWriter::Written CPstMessageObjectWriter::WriteTable(CPstTableBuilder& table)
{
    CPstSubnodeList subs;
    Written w;
    w.bidData = table.Write(m_ndb, subs);
    w.bidSub = m_ndb.WriteSubnodeTree(subs.Entries());
    w.bytes = table.StoredBytes();
    return w;
}

CPstMessageObjectWriter::Written
CPstMessageObjectWriter::WriteMessageObject(const MapiMessage& message, std::vector<PstProperty>* rowCells,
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
                uint32_t nid = m_ids.EmbeddedMessageNid();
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

} // namespace velquin
