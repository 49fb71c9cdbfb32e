// The appointment and task writers: one calendar or task item of a source into a store folder, with the
// named properties of [MS-OXOCAL] and [MS-OXOTASK].
#include "output/CSavetoAll.h"

#include "platform/FileWrite.h"
#include "platform/TempFolders.h"
#include "store/CRdoError.h"

#include <algorithm>
#include <cstring>

namespace velquin
{
namespace fs = std::filesystem;

namespace
{

MapiNamedProperty Named(const char* set, uint32_t lid)
{
    return MapiNamedProperty::ById(*MapiGuid::Parse(set), lid);
}

// A date is written when it lies after the zero date (30 December 1899).
bool HasDate(const OleDate& date)
{
    return date.IsValid() && date.Days() > 0;
}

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

int32_t ParseDecimal(const std::string& text)
{
    int64_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9' && value < INT32_MAX / 10)
            value = value * 10 + (c - '0');
    return int32_t(value);
}

// Outlook's pattern type of a frequency (1 daily, 2 weekly, 3 monthly, 4 yearly); -1 for none.
int32_t RecurTypeOf(int32_t frequency)
{
    switch (frequency)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 5;
    default:
        return -1;
    }
}

// The pattern fields of an appointment's or task's details; nRecurType is -1 when they describe no series.
// A monthly or yearly series on a weekday of the month is Outlook's "nth" type of it.
template <typename Details>
RecurrenceFields PatternFieldsOf(const Details& d, const OleDate& start)
{
    RecurrenceFields fields;
    fields.nRecurType = RecurTypeOf(d.m_nFrequency);
    if (d.m_nDayOfWeekIndex > 0 && (fields.nRecurType == 2 || fields.nRecurType == 5))
        fields.nRecurType += 1;
    fields.dtStart = HasDate(d.m_dtPatternStart) ? d.m_dtPatternStart : start;
    fields.dtEnd = d.m_dtPatternEnd;
    fields.nInterval = d.m_strInterval.empty() ? 1 : std::max(1, ParseDecimal(d.m_strInterval));
    fields.nOccurrences = d.m_strOccurrences.empty() ? 0 : ParseDecimal(d.m_strOccurrences);
    fields.nDayOfWeekMask = d.m_nDayOfWeekMask;
    fields.nInstance = d.m_nDayOfWeekIndex;
    fields.nMonthOfYear = d.m_nMonthOfYear;
    return fields;
}

// A file the program itself made for attaching: inside its private run folder.
bool IsOurWorkFile(const fs::path& file)
{
    std::error_code ec;
    const fs::path run = fs::weakly_canonical(TempFolders::Instance().RunFolder(), ec);
    if (ec || run.empty())
        return false;
    const fs::path full = fs::weakly_canonical(file, ec);
    if (ec)
        return false;
    const auto mismatch = std::mismatch(run.begin(), run.end(), full.begin(), full.end());
    return mismatch.first == run.end();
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
    if (HasDate(context.m_dtReceived))
        item.Props().Set(PR_MESSAGE_DELIVERY_TIME, Time(context.m_dtReceived));
    if (!context.m_strKeywords.empty())
        item.SetNamed(MapiNamedProperty::ByName(*MapiGuid::Parse(PS_PUBLIC_STRINGS), "Keywords"),
                      MapiValue::MvUnicode(Categories(context.m_strKeywords)));
}

void CSavetoAll::NoteLostRecurrence(MapiMessage& item, const char* what)
{
    item.AddRepairNote({RepairCode::RecurrenceLost,
                        std::string("the recurrence could not be written; saved as a single ") + what});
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

void CSavetoAll::SaveAppointmentItems(IMessageFolder& folder, ItemSaveRequest& request)
{
    if (m_state.m_output.m_strItemFileName.empty())
        m_state.m_output.m_strItemFileName = "unknown";
    m_state.m_output.m_strItemFileName = SanitizeFileName(m_state.m_output.m_strItemFileName);

    MapiMessage item;
    item.Props().SetText(PR_MESSAGE_CLASS, "IPM.Appointment");
    item.Props().SetLong(PR_MESSAGE_FLAGS, MessageFlags(request));

    if (const AppointmentSaveDetails* a = request.m_pAppointment)
    {
        const char* app = PSETID_Appointment;
        if (HasDate(a->m_dtStart))
        {
            item.SetNamed(Named(app, 0x820D), Time(a->m_dtStart));           // start, whole
            item.SetNamed(Named(PSETID_Common, 0x8516), Time(a->m_dtStart)); // common start
        }
        if (HasDate(a->m_dtEnd))
        {
            item.SetNamed(Named(app, 0x820E), Time(a->m_dtEnd));
            item.SetNamed(Named(PSETID_Common, 0x8517), Time(a->m_dtEnd));
        }
        if (HasDate(a->m_dtStart) && HasDate(a->m_dtEnd) && a->m_dtEnd.Days() >= a->m_dtStart.Days())
            item.SetNamed(Named(app, 0x8213),
                          MapiValue::Long(int32_t((a->m_dtEnd.Days() - a->m_dtStart.Days()) * 1440 + 0.5)));
        if (!a->m_strLocation.empty())
        {
            item.SetNamed(Named(app, 0x8208), MapiValue::Unicode(a->m_strLocation));
            item.SetNamed(Named(PSETID_Meeting, 0x0002), MapiValue::Unicode(a->m_strLocation));
        }

        // The pattern, the recurring flag and the type go together: a recurring item without its pattern
        // would be a broken item in Outlook, so without a pattern the item is written as a single one.
        RecurrenceFields fields = PatternFieldsOf(*a, a->m_dtStart);
        bool recurring = false;
        if (a->m_bRecurring != 0 && fields.nRecurType >= 0)
        {
            fields.arrDeletedDates = a->m_arrDeletedDates;
            fields.dtOccurrenceStart = a->m_dtStart;
            fields.dtOccurrenceEnd = a->m_dtEnd;
            recurring = m_ops.writeRecurrence && m_ops.writeRecurrence(item, fields, false);
            if (!recurring)
                NoteLostRecurrence(item, "appointment");
            else if (a->m_recurrenceRepair)
                item.AddRepairNote(*a->m_recurrenceRepair);
        }
        if (recurring)
        {
            item.SetNamed(Named(app, 0x8231), MapiValue::Long(a->m_nFrequency));
            item.SetNamed(Named(app, 0x8223), MapiValue::Boolean(true));
        }
        else
            item.SetNamed(Named(app, 0x8231), MapiValue::Long(0));

        if (a->m_bPrivate != 0)
        {
            item.SetNamed(Named(PSETID_Common, 0x8506), MapiValue::Boolean(true));
            item.Props().SetBool(0x0002000B, false); // PR_ALTERNATE_RECIPIENT_ALLOWED
            item.Props().SetBool(0x002B000B, true);  // PR_RECIPIENT_REASSIGNMENT_PROHIBITED
            item.Props().SetLong(PR_SENSITIVITY, 2); // private
        }
        if (a->m_nColor > 0)
            item.SetNamed(Named(app, 0x8214), MapiValue::Long(a->m_nColor));
        if (a->m_nBusyStatus >= 0)
        {
            // The description's codes (0 busy, 1 free, 2 tentative) become Outlook's (2 busy, 0 free, 1
            // tentative, 3 out of office); the description itself stays as the builder made it.
            static const int32_t kOutlookBusy[] = {2, 0, 1, 3};
            item.SetNamed(Named(app, 0x8205), MapiValue::Long(kOutlookBusy[std::min(a->m_nBusyStatus, 3)]));
        }
        if (a->m_bAllDay != 0)
            item.SetNamed(Named(app, 0x8215), MapiValue::Boolean(true));
        if (a->m_nReminder > 0)
        {
            item.SetNamed(Named(PSETID_Common, 0x8503), MapiValue::Boolean(true));
            if (a->m_nReminderMinutes > 0)
                item.SetNamed(Named(PSETID_Common, 0x8501), MapiValue::Long(a->m_nReminderMinutes));
            // The reminder's time and the moment it rings, so that Outlook need not derive them.
            if (HasDate(a->m_dtStart))
            {
                const uint64_t start = a->m_dtStart.ToFileTime();
                const uint64_t before = uint64_t(std::max(a->m_nReminderMinutes, 0)) * 600000000ull;
                item.SetNamed(Named(PSETID_Common, 0x8502), MapiValue::SysTime(start));
                item.SetNamed(Named(PSETID_Common, 0x8560),
                              MapiValue::SysTime(start > before ? start - before : start));
            }
        }
        else if (a->m_nReminder == 0)
            item.SetNamed(Named(PSETID_Common, 0x8503), MapiValue::Boolean(false));
        if (a->m_bOnlineMeeting != 0)
            item.SetNamed(Named(app, 0x8240), MapiValue::Boolean(true));
        if (a->m_nOnlineMeetingType == 0 || a->m_nOnlineMeetingType == 1)
        {
            item.SetNamed(Named(app, 0x8241), MapiValue::Boolean(a->m_nOnlineMeetingType == 1));
            if (!a->m_strOrganizerAlias.empty())
                item.SetNamed(Named(app, 0x8243), MapiValue::Unicode(a->m_strOrganizerAlias));
            const std::string& address =
                a->m_nOnlineMeetingType == 0 ? a->m_strDirectory : a->m_strNetShowUrl;
            if (!address.empty())
                item.SetNamed(Named(app, a->m_nOnlineMeetingType == 0 ? 0x8242 : 0x8248),
                              MapiValue::Unicode(address));
        }
    }
    if (request.m_pContext)
    {
        ApplyItemContext(item, *request.m_pContext);
        if (!request.m_pContext->m_strBody.empty())
            item.Props().SetText(PR_BODY, request.m_pContext->m_strBody);
    }
    if (!m_state.m_preview.m_strPreviewHtml.empty())
    {
        const std::string& html = m_state.m_preview.m_strPreviewHtml;
        item.Props().SetBinary(PR_HTML, Bytes(html.begin(), html.end()));
    }

    if (request.m_pAppointment)
        for (const ItemRepair& note : request.m_pAppointment->m_arrRepairNotes)
            item.AddRepairNote(note);
    for (const AttachmentBasicInfo& entry : m_state.m_preview.m_arrCalendarAttachments)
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
        if (IsOurWorkFile(entry.strPath))
        {
            std::error_code ec;
            fs::remove(entry.strPath, ec);
        }
    }
    m_state.m_preview.m_arrCalendarAttachments.clear();
    SaveItem(folder, item, "appointment");
}

void CSavetoAll::SaveTaskItems(IMessageFolder& folder, ItemSaveRequest& request)
{
    if (m_state.m_output.m_strItemFileName.empty())
        m_state.m_output.m_strItemFileName = "unknown";
    m_state.m_output.m_strItemFileName = SanitizeFileName(m_state.m_output.m_strItemFileName);

    MapiMessage item;
    item.Props().SetText(PR_MESSAGE_CLASS, "IPM.Task");
    item.Props().SetLong(PR_MESSAGE_FLAGS, MessageFlags(request));

    if (TaskSaveDetails* t = request.m_pTask)
    {
        const char* task = PSETID_Task;
        if (HasDate(t->m_dtStart))
            item.SetNamed(Named(task, 0x8104), Time(UtcDateToLocalDate(t->m_dtStart)));
        if (HasDate(t->m_dtDue))
            item.SetNamed(Named(task, 0x8105), Time(UtcDateToLocalDate(t->m_dtDue)));
        if (t->m_nStatus > 0)
        {
            t->m_nStatus = std::min(t->m_nStatus, 4);
            item.SetNamed(Named(task, 0x8101), MapiValue::Long(t->m_nStatus));
            if (t->m_nStatus == 2)
                item.SetNamed(Named(task, 0x811C), MapiValue::Boolean(true)); // complete
        }
        const int32_t percent = t->m_nStatus == 2 ? 100 : t->m_nPercentComplete;
        if (percent > 0)
            item.SetNamed(Named(task, 0x8102), MapiValue::Double(std::min(percent, 100) / 100.0));
        if (HasDate(t->m_dtCompleted))
            item.SetNamed(Named(task, 0x810F), Time(UtcDateToLocalDate(t->m_dtCompleted)));
        if (t->m_nReminder > 0)
        {
            item.SetNamed(Named(PSETID_Common, 0x8503), MapiValue::Boolean(true));
            if (HasDate(t->m_dtReminder))
                item.SetNamed(Named(PSETID_Common, 0x8502), Time(t->m_dtReminder));
        }
        const RecurrenceFields fields = PatternFieldsOf(*t, t->m_dtStart);
        if (t->m_bRecurring > 0 && fields.nRecurType >= 0)
        {
            if (m_ops.writeRecurrence && m_ops.writeRecurrence(item, fields, true))
            {
                item.SetNamed(Named(task, 0x8126), MapiValue::Boolean(true));
                if (t->m_recurrenceRepair)
                    item.AddRepairNote(*t->m_recurrenceRepair);
            }
            else
                NoteLostRecurrence(item, "task");
        }
        if (t->m_nPriority == 2)
            item.Props().SetLong(PR_IMPORTANCE, 2);
        else if (t->m_nPriority == 4)
        {
            item.Props().SetLong(PR_IMPORTANCE, 0);
            t->m_nPriority = 0;
        }
    }
    if (request.m_pContext)
        ApplyItemContext(item, *request.m_pContext);
    if (!m_state.m_preview.m_strPreviewHtml.empty())
        item.Props().SetText(PR_BODY, m_state.m_preview.m_strPreviewHtml);
    SaveItem(folder, item, "task");
}

} // namespace velquin
