// The appointment and task writers: one calendar or task item of a source into a store folder. The store's
// item builders (AppointmentItem, TaskItem) map the details onto the named properties of [MS-OXOCAL] and
// [MS-OXOTASK]; here the item gets its context, body and attachments and is saved.
#include "output/CSavetoAll.h"

#include "mapi/AppointmentItem.h"
#include "mapi/CPreviewContactWriter.h"
#include "mapi/TaskItem.h"
#include "platform/CRdoError.h"
#include "platform/FileWrite.h"
#include "platform/TempFolders.h"

#include <algorithm>
#include <cstring>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

MapiValue Time(const OleDate& date)
{
    return MapiValue::SysTime(date.ToFileTime());
}

// The categories: one element per non-empty token between ";"; a text of separators only is one
// category of the whole text.
std::vector<std::string> Categories(const std::string& keywords)
{
    std::vector<std::string> tokens;
    size_t from = 0;
    while (from <= keywords.size())
    {
        const size_t semi = keywords.find(';', from);
        const std::string token =
            keywords.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        if (!token.empty())
            tokens.push_back(token);
        if (semi == std::string::npos)
            break;
        from = semi + 1;
    }
    if (tokens.empty() && !keywords.empty())
        tokens.push_back(keywords);
    return tokens;
}

// The largest file attached to an appointment: a calendar entry may name any path, and a PST item is no
// place for a disk image.
constexpr size_t kMaxAttachmentFileBytes = size_t(256) << 20;

int32_t MessageFlags(ItemSaveRequest& request)
{
    // Values above 7 are not flags a builder means; the read flag stands in for them.
    if (request.m_nMessageFlags > 7)
        request.m_nMessageFlags = 1;
    return request.m_nMessageFlags;
}

} // namespace

void CSavetoAll::ApplyItemContext(MapiMessage& item, const SaveItemContext& context)
{
    if (!context.m_strSubject.empty())
        item.Props().SetText(PR_SUBJECT, context.m_strSubject);
    if (!context.m_strSender.empty())
    {
        // Unicode, so that a name in any script survives.
        item.Props().SetText(PR_SENDER_NAME, context.m_strSender);
        item.Props().SetText(PR_SENT_REPRESENTING_NAME, context.m_strSender);
    }
    if (HasItemDate(context.m_dtReceived))
        item.Props().Set(PR_MESSAGE_DELIVERY_TIME, Time(context.m_dtReceived));
    if (!context.m_strKeywords.empty())
        item.SetNamed(MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Keywords"),
                      MapiValue::MvUnicode(Categories(context.m_strKeywords)));
    // The body is plain text (a description or a task's notes), written as it is.
    if (!context.m_strBody.empty())
        item.Props().SetText(PR_BODY, context.m_strBody);
}

void CSavetoAll::SaveItem(IMessageFolder& folder, MapiMessage& item, const std::string& what)
{
    try
    {
        folder.SaveMessage(item, 0);
        m_state.m_outcome.m_saveOutcome.ItemSaved(
            what + " \"" + item.Subject() + "\" in folder \"" + folder.Name() + "\"", item.RepairNotes());
    }
    catch (const CRdoError& e)
    {
        m_state.m_outcome.m_saveOutcome.ItemFailed(what, item.Subject(), folder.Name(), e.what());
    }
}

MapiMessage CSavetoAll::NewItem(const char* messageClass, ItemSaveRequest& request)
{
    std::string& name = m_state.m_output.m_strItemFileName;
    name = SanitizeFileName(name.empty() ? std::string("unknown") : name);
    MapiMessage item;
    item.Props().SetText(PR_MESSAGE_CLASS, messageClass);
    item.Props().SetLong(PR_MESSAGE_FLAGS, MessageFlags(request));
    return item;
}

void CSavetoAll::SaveAppointmentItems(IMessageFolder& folder, ItemSaveRequest& request)
{
    MapiMessage item = NewItem("IPM.Appointment", request);
    if (const AppointmentSaveDetails* a = request.m_pAppointment)
        SetAppointmentDetails(item, *a);
    if (request.m_pContext)
        ApplyItemContext(item, *request.m_pContext);

    for (const AttachmentBasicInfo& entry : request.m_arrAttachments)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        // Read whole or not at all: a stream iterator would end at a read error as at the file's end and
        // attach what it had so far as if it were all.
        std::string bytes;
        if (const int error = ReadSmallFile(entry.strPath, kMaxAttachmentFileBytes, bytes))
        {
            item.AddRepairNote(
                {RepairCode::AttachmentUnreadable,
                 "the attachment " + entry.strPath + " could not be read (" + std::strerror(error) + ")"});
            continue;
        }
        item.AddFileAttachment(entry.strName, Bytes(bytes.begin(), bytes.end()));
        // A file the program itself made for attaching is not needed once it is in the item.
        if (IsInsidePrivateFolder(entry.strPath))
        {
            std::error_code ec;
            fs::remove(entry.strPath, ec);
        }
    }
    SaveItem(folder, item, "appointment");
}

void CSavetoAll::SaveTaskItems(IMessageFolder& folder, ItemSaveRequest& request)
{
    MapiMessage item = NewItem("IPM.Task", request);
    if (TaskSaveDetails* t = request.m_pTask)
    {
        SetTaskDetails(item, *t);
        // The description keeps what the writer made of it: a status past 4 is 4, a low priority none.
        if (t->m_nStatus > 0)
            t->m_nStatus = std::min(t->m_nStatus, 4);
        if (t->m_nPriority == 4)
            t->m_nPriority = 0;
    }
    if (request.m_pContext)
        ApplyItemContext(item, *request.m_pContext);
    SaveItem(folder, item, "task");
}

// --- what a node's reader hands on, written where the save decides ----------------------------------

void CSavetoAll::NodeItemWriter::CalendarItem(CalendarKind kind, ItemSaveRequest& request)
{
    if (kind == CalendarKind::Task)
        m_saver.SaveTaskItems(m_folder, request);
    else
        m_saver.SaveAppointmentItems(m_folder, request);
    // Every item handed on is a step of the save: its count moves, and the Stop question holds the
    // next write, whoever read the item.
    m_saver.UpdateProgressThrottled();
}

void CSavetoAll::NodeItemWriter::Contact(ItemSaveRequest& request, const std::vector<ItemRepair>& repairs)
{
    CPreviewContactWriter().SaveContact(m_folder, request, m_saver.m_state.m_outcome.m_saveOutcome, repairs);
    m_saver.UpdateProgressThrottled();
}

void CSavetoAll::NodeItemWriter::DistributionList(ItemSaveRequest& request,
                                                  const std::vector<DIST_List>& members,
                                                  const std::vector<ItemRepair>& repairs)
{
    CPreviewContactWriter().SaveDistributionList(m_folder, request, members,
                                                 m_saver.m_state.m_outcome.m_saveOutcome, repairs);
    m_saver.UpdateProgressThrottled();
}

void CSavetoAll::NodeItemWriter::Failed(const std::string& line, int64_t items)
{
    m_saver.m_state.m_outcome.m_saveOutcome.ItemsFailed(line, items);
}

void CSavetoAll::NodeItemWriter::Unsupported(const std::string& line, int64_t items)
{
    m_saver.m_state.m_outcome.m_saveOutcome.ItemsUnsupported(line, items);
}

} // namespace velquin
