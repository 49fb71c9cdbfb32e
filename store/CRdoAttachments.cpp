// Attachments of an item.
#include "store/CRdoAttachments.h"

#include "platform/CRdoError.h"
#include "store/RdoObjects.h"

#include <fstream>
#include <iterator>

namespace velquin
{
namespace
{

MapiAttachment& At(RdoMailState& mail, size_t index, const char* operation)
{
    if (mail.deleted)
        throw CRdoError(CRdoError::Code::NotFound, operation, "the item was deleted");
    if (index >= mail.message.Attachments().size())
        throw CRdoError(CRdoError::Code::NotFound, operation,
                        "attachment " + std::to_string(index + 1) + " is gone");
    return mail.message.Attachments()[index];
}

} // namespace

std::string CRdoAttachment::GetFileName() const
{
    if (!m_mail)
        return {};
    const MapiAttachment& a = At(*m_mail, m_index, "GetFileName");
    return a.props.GetText(PR_ATTACH_LONG_FILENAME, a.props.GetText(PR_ATTACH_FILENAME));
}

void CRdoAttachment::SetFields(uint32_t tag, const MapiValue& value)
{
    if (!m_mail)
        return;
    At(*m_mail, m_index, "SetFields").props.Set(tag, value);
    m_mail->changedSinceImport = true;
}

void CRdoAttachment::Save()
{
    if (m_mail)
        At(*m_mail, m_index, "Save");
}

void CRdoAttachment::Delete()
{
    if (!m_mail)
        return;
    At(*m_mail, m_index, "Delete");
    auto& list = m_mail->message.Attachments();
    list.erase(list.begin() + std::ptrdiff_t(m_index));
    for (size_t i = 0; i < list.size(); ++i)
        list[i].props.SetLong(PR_ATTACH_NUM, int32_t(i));
    m_mail->changedSinceImport = true;
    m_mail.reset();
}

CRdoAttachment CRdoAttachments::Add(const std::filesystem::path& source, int32_t type, int32_t position,
                                    const std::string& displayName)
{
    if (!m_mail)
        return {};
    if (m_mail->deleted)
        throw CRdoError(CRdoError::Code::NotFound, "Attachments.Add", "the item was deleted");
    MapiMessage& message = m_mail->message;
    const std::string name = displayName.empty() ? source.filename().string() : displayName;
    if (type == ATTACH_BY_REFERENCE)
    {
        MapiAttachment& a = message.AddFileAttachment(name, {});
        a.props.SetLong(PR_ATTACH_METHOD, ATTACH_BY_REFERENCE);
        a.props.Remove(PR_ATTACH_DATA_BIN);
        a.props.SetText(PR_ATTACH_PATHNAME, source.string());
        a.props.SetText(PR_ATTACH_LONG_PATHNAME, source.string());
    }
    else if (type == ATTACH_BY_VALUE)
    {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            throw CRdoError(CRdoError::Code::NotFound, "Attachments.Add", "cannot open " + source.string());
        Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            throw CRdoError(CRdoError::Code::ImportFailed, "Attachments.Add",
                            "cannot read " + source.string());
        message.AddFileAttachment(name, std::move(data));
    }
    else
        throw CRdoError(CRdoError::Code::NotSupported, "Attachments.Add",
                        "attachment type " + std::to_string(type) + " for " + source.string());
    MapiAttachment& a = message.Attachments().back();
    a.props.SetLong(PR_RENDERING_POSITION, position > 0 ? position - 1 : -1);
    message.Props().SetBool(PR_HASATTACH, true);
    message.Props().SetLong(PR_MESSAGE_FLAGS,
                            int32_t(message.Props().GetInt(PR_MESSAGE_FLAGS)) | MSGFLAG_HASATTACH);
    m_mail->changedSinceImport = true;
    return CRdoAttachment(m_mail, message.Attachments().size() - 1);
}

int32_t CRdoAttachments::GetCount() const
{
    return m_mail ? int32_t(m_mail->message.Attachments().size()) : 0;
}

CRdoAttachment CRdoAttachments::GetFirst() const
{
    return Item(1);
}

CRdoAttachment CRdoAttachments::Item(int32_t index) const
{
    if (!m_mail || index < 1 || size_t(index) > m_mail->message.Attachments().size())
        return {};
    return CRdoAttachment(m_mail, size_t(index - 1));
}

} // namespace velquin
