// Items of our store.
#include "store/CRdoMail.h"

#include "mime/EmlImporter.h"
#include "mime/MessageRenderer.h"
#include "msg/MsgWriter.h"
#include "platform/AtomicFile.h"
#include "platform/CRdoError.h"
#include "store/RdoObjects.h"

#include <cstdio>

namespace velquin
{
namespace
{

const MapiMessage& EmptyMessage()
{
    static const MapiMessage empty;
    return empty;
}

} // namespace

RdoMailState& CRdoMail::State(const char* operation) const
{
    if (m_state->deleted)
        throw CRdoError(CRdoError::Code::NotFound, operation, "the item was deleted");
    return *m_state;
}

void CRdoMail::Save()
{
    if (!m_state)
        return;
    RdoMailState& s = State("Save");
    // What Outlook derives on saving: a contact's display name, e-mail ids and addresses; a list's
    // checksum.
    const std::string messageClass = s.message.MessageClass();
    if (messageClass == "IPM.Contact")
        CompleteContact(s.message);
    else if (messageClass == "IPM.DistList")
        CompleteDistList(s.message);
    if (s.folder)
    {
        if (!s.store || !s.store->IsLoggedOn())
            throw CRdoError(CRdoError::Code::NotLoggedOn, "Save", "the item's store is closed");
        s.itemId = s.folder->SaveMessage(s.message, s.itemId);
    }
    else if (!s.file.empty())
    {
        WriteMsgFile(s.message, s.file);
        s.fileWritten = true;
    }
    else
        throw CRdoError(CRdoError::Code::EmptyObject, "Save", "the item belongs to no folder and no file");
}

std::string CRdoMail::GetSubject() const
{
    return m_state ? State("GetSubject").message.Subject() : std::string();
}

void CRdoMail::SetSubject(const std::string& subject)
{
    if (!m_state)
        return;
    State("SetSubject").message.Props().SetText(PR_SUBJECT, subject);
    m_state->message.Props().SetText(PR_NORMALIZED_SUBJECT, subject);
    m_state->message.Props().Remove(PR_SUBJECT_PREFIX);
    m_state->changedSinceImport = true;
}

std::string CRdoMail::GetBody() const
{
    return m_state ? State("GetBody").message.Body() : std::string();
}

void CRdoMail::SetBody(const std::string& text)
{
    if (!m_state)
        return;
    State("SetBody").message.Props().SetText(PR_BODY, text);
    m_state->changedSinceImport = true;
}

void CRdoMail::SetHtmlBody(const std::string& html)
{
    if (!m_state)
        return;
    PropertyBag& p = State("SetHtmlBody").message.Props();
    p.SetBinary(PR_HTML, Bytes(html.begin(), html.end()));
    p.SetLong(PR_INTERNET_CPID, 65001);
    p.SetLong(PR_NATIVE_BODY_INFO, NATIVE_BODY_HTML);
    // The old RTF would contradict the new HTML.
    p.Remove(PR_RTF_COMPRESSED);
    m_state->changedSinceImport = true;
}

void CRdoMail::SetMessageClass(const std::string& messageClass)
{
    if (!m_state)
        return;
    State("SetMessageClass").message.Props().SetText(PR_MESSAGE_CLASS, messageClass);
}

void CRdoMail::CallMethod55(int32_t flags)
{
    if (!m_state)
        return;
    RdoMailState& s = State("Delete");
    if (s.folder && s.itemId != 0)
        throw CRdoError(CRdoError::Code::NotSupported, "Delete", "a saved store item cannot be removed");
    if (!s.file.empty() && s.fileWritten)
    {
        std::error_code ec;
        std::filesystem::remove(s.file, ec);
        if (ec)
            throw CRdoError(CRdoError::Code::WriteFailed, "Delete",
                            "cannot remove " + s.file.string() + " (" + ec.message() + ")");
    }
    s.deleted = true;
}

void CRdoMail::SetBoolProperty56(bool sent)
{
    if (!m_state)
        return;
    PropertyBag& p = State("SetSent").message.Props();
    const int32_t flags = int32_t(p.GetInt(PR_MESSAGE_FLAGS));
    p.SetLong(PR_MESSAGE_FLAGS, sent ? (flags & ~MSGFLAG_UNSENT) : (flags | MSGFLAG_UNSENT));
}

std::string CRdoMail::GetTo() const
{
    return m_state ? State("GetTo").message.Props().GetText(PR_DISPLAY_TO) : std::string();
}

void CRdoMail::Import(const std::filesystem::path& file, int32_t format)
{
    if (!m_state)
        return;
    RdoMailState& s = State("Import");
    if (format != kRdoFormatRfc822)
        throw CRdoError(CRdoError::Code::NotSupported, "Import", "format " + std::to_string(format));
    if (file.empty())
        throw CRdoError(CRdoError::Code::ImportFailed, "Import", "no file to import");
    std::string mime = ReadMessageFile(file);
    EmlImporter importer;
    MapiMessage imported = importer.Import(mime);
    // The item keeps the class it was given (an import into an "IPM.Note" item stays one).
    const std::string messageClass = s.message.MessageClass();
    if (!messageClass.empty())
        imported.Props().SetText(PR_MESSAGE_CLASS, messageClass);
    // Read, as imported mail is. A new store item stays unsent until the saver marks it sent (a drafts
    // folder keeps it a draft); an item of a .msg file was never unsent, so Outlook opens it as received.
    const int64_t unsent = s.message.Props().GetInt(PR_MESSAGE_FLAGS) & MSGFLAG_UNSENT;
    imported.Props().SetLong(PR_MESSAGE_FLAGS, int32_t(imported.Props().GetInt(PR_MESSAGE_FLAGS) | unsent));
    s.message = std::move(imported);
    s.importedMime = std::move(mime);
    s.changedSinceImport = false;
}

void CRdoMail::SaveAs(const std::filesystem::path& file, int32_t format) const
{
    if (!m_state)
        return;
    const RdoMailState& s = State("SaveAs");
    switch (format)
    {
    case kRdoFormatMsg:
    case kRdoFormatMsgUnicode:
        WriteMsgFile(s.message, file);
        return;
    case kRdoFormatRfc822:
        CommitFileAtomically(file, s.changedSinceImport ? RenderMime(s.message) : s.importedMime, "SaveAs");
        return;
    case kRdoFormatRtf:
        CommitFileAtomically(
            file, [&](ByteSink& out) { RenderRtfTo(s.message, out); }, "SaveAs");
        return;
    case kRdoFormatHtml:
        CommitFileAtomically(
            file, [&](ByteSink& out) { RenderHtmlTo(s.message, out); }, "SaveAs");
        return;
    case kRdoFormatText:
        CommitFileAtomically(file, RenderText(s.message), "SaveAs");
        return;
    default:
        throw CRdoError(CRdoError::Code::NotSupported, "SaveAs",
                        "format " + std::to_string(format) + " for " + file.string());
    }
}

CRdoAttachments CRdoMail::GetAttachments() const
{
    if (!m_state)
        return {};
    State("GetAttachments");
    return CRdoAttachments(m_state);
}

void CRdoMail::SetFields(uint32_t tag, const MapiValue& value)
{
    if (!m_state)
        return;
    RdoMailState& s = State("SetFields");
    const uint16_t type = PROP_TYPE(tag);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", tag);
    if (PROP_ID(tag) >= kFirstNamedPropertyId && !s.message.NamedPropertyOf(PROP_ID(tag)))
        throw CRdoError(CRdoError::Code::BadArgument, "SetFields",
                        std::string("named property ") + hex + " was not mapped on this item");
    MapiValue stored = value;
    if (type != PT_UNSPECIFIED && type != value.Type())
    {
        const int want = MapiValue::StorageIndexOf(type);
        if (want < 0 || size_t(want) != value.Raw().index())
            throw CRdoError(CRdoError::Code::BadArgument, "SetFields",
                            std::string("value does not fit the type of ") + hex);
        stored = MapiValue(type, value.Raw());
    }
    s.message.Props().Set(tag, std::move(stored));
    s.changedSinceImport = true;
}

void CRdoMail::SetFields(uint32_t tag, const std::string& text)
{
    SetFields(tag, MapiValue::Unicode(text));
}

void CRdoMail::SetFields(uint32_t tag, int32_t value)
{
    SetFields(tag, PROP_TYPE(tag) == PT_BOOLEAN ? MapiValue::Boolean(value != 0) : MapiValue::Long(value));
}

void CRdoMail::SetFields(uint32_t tag, bool value)
{
    SetFields(tag, PROP_TYPE(tag) == PT_LONG ? MapiValue::Long(value ? 1 : 0) : MapiValue::Boolean(value));
}

void CRdoMail::SetFields(uint32_t tag, const OleDate& date)
{
    if (!date.IsValid())
        throw CRdoError(CRdoError::Code::BadArgument, "SetFields", "an invalid date");
    SetFields(tag, MapiValue::SysTime(date.ToFileTime()));
}

uint32_t CRdoMail::GetIDsFromNames(const std::string& propertySet, uint32_t id)
{
    if (!m_state)
        return 0;
    auto guid = MapiGuid::Parse(propertySet);
    if (!guid)
        throw CRdoError(CRdoError::Code::BadArgument, "GetIDsFromNames", "not a GUID: " + propertySet);
    return uint32_t(State("GetIDsFromNames").message.NamedPropertyId(MapiNamedProperty::ById(*guid, id)))
           << 16;
}

uint32_t CRdoMail::GetIDsFromNames(const std::string& propertySet, const std::string& name)
{
    if (!m_state)
        return 0;
    auto guid = MapiGuid::Parse(propertySet);
    if (!guid || name.empty())
        throw CRdoError(CRdoError::Code::BadArgument, "GetIDsFromNames",
                        "not a GUID and name: " + propertySet);
    return uint32_t(State("GetIDsFromNames").message.NamedPropertyId(MapiNamedProperty::ByName(*guid, name)))
           << 16;
}

void CRdoMail::SetRecurrencePattern(const CRdoRecurrencePattern& pattern)
{
    if (!m_state)
        return;
    RdoMailState& s = State("SetRecurrencePattern");
    if (s.message.MessageClass() == "IPM.Task")
        pattern.WriteToTask(s.message);
    else
        pattern.WriteToAppointment(s.message);
    s.changedSinceImport = true;
}

void CRdoMail::SetContactField(ContactField field, const std::string& text)
{
    if (!m_state)
        return;
    velquin::SetContactField(State("SetContactField").message, field, text);
    m_state->changedSinceImport = true;
}

void CRdoMail::SetBirthday(const OleDate& birthday)
{
    if (!m_state)
        return;
    SetContactBirthday(State("SetBirthday").message, birthday);
    m_state->changedSinceImport = true;
}

void CRdoMail::SetDistListName(const std::string& name)
{
    if (!m_state)
        return;
    velquin::SetDistListName(State("SetDistListName").message, name);
    m_state->changedSinceImport = true;
}

void CRdoMail::AddMember(const std::string& displayName, const std::string& address)
{
    if (!m_state)
        return;
    AddDistListMember(State("AddMember").message, displayName, address);
    m_state->changedSinceImport = true;
}

const MapiMessage& CRdoMail::Message() const
{
    return m_state ? m_state->message : EmptyMessage();
}

} // namespace velquin
