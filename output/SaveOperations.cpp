// The program's own operations behind the savers: the mailbox engine's extraction and save filter, and
// the store's EML import and message writers.
#include "output/CSavetoAll.h"

#include "engine/CMailboxEngine.h"
#include "store/CRdoError.h"
#include "store/CRdoRecurrencePattern.h"
#include "store/EmlFileText.h"
#include "store/EmlImporter.h"
#include "store/MessageRenderer.h"
#include "store/MsgWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace velquin
{

namespace
{

bool HasAttachmentNamed(const MapiMessage& item, const std::string& name)
{
    for (const MapiAttachment& a : item.Attachments())
        if (a.props.GetText(PR_ATTACH_LONG_FILENAME) == name || a.props.GetText(PR_ATTACH_FILENAME) == name)
            return true;
    return false;
}

// Mail of Mac mailboxes can reach the importer in a shape it reads without its body or attachments, so
// the engine's own reading of the file fills what is missing. What the import did carry is left as it is:
// adding an attachment a second time would give the user two copies of it.
void RepairMacMboxItem(CMailboxEngine& engine, ConversionState& state, MapiMessage& item,
                       const std::string& message)
{
    // Only the files saved for this mail are its attachments.
    const size_t first = state.m_preview.m_arrPreviewAttachments.size();
    int kind = 0;
    const std::string body = engine.GetHtmlBodyForExportInMemory(message, kind);
    PropertyBag& props = item.Props();
    if (kind == 2 && !body.empty() && item.Body().empty())
        props.SetText(PR_BODY, body);
    else if (kind == 1 && !body.empty() && item.HtmlBody().empty())
    {
        props.SetBinary(PR_HTML, Bytes(body.begin(), body.end()));
        props.SetLong(PR_INTERNET_CPID, 65001);
    }
    // The files were saved by the engine into our private attachments folder for this step alone, so
    // they are removed whether or not they were needed.
    auto& saved = state.m_preview.m_arrPreviewAttachments;
    for (size_t i = first; i < saved.size(); ++i)
    {
        if (!HasAttachmentNamed(item, saved[i].strName))
        {
            std::ifstream in(saved[i].strPath, std::ios::binary);
            Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // One unreadable file costs that attachment, not the ones after it, and the save says so.
            if (!in.is_open() || in.bad())
            {
                item.AddRepairNote({RepairCode::AttachmentUnreadable,
                                    "the attachment \"" + saved[i].strName + "\" could not be read"});
                continue;
            }
            item.AddFileAttachment(saved[i].strName, std::move(data));
        }
    }
    for (const totalAttachment& entry : saved)
    {
        std::error_code ec;
        std::filesystem::remove(entry.strPath, ec);
    }
    saved.clear();
}

} // namespace

SaveOperations DefaultSaveOperations(ConversionState& state, IFrameServices& frame)
{
    // One engine serves every call of one saver; it keeps no state between messages that matters.
    auto engine = std::make_shared<CMailboxEngine>(state, frame);
    SaveOperations ops;
    ops.extract = [engine](const std::string& file, int64_t start, int64_t length, std::string& message)
    { return engine->ExtractMessage(file, start, length, message); };
    ops.filteredOut = [engine, &state](const std::string& message)
    {
        state.m_filter.m_bSkipItem = 0;
        engine->ApplySaveFilterInMemory(message);
        return state.m_filter.m_bSkipItem != 0;
    };
    ops.import = [](const std::string& message)
    {
        // The importer's notes travel with the item, so the saver counts it as saved with repairs.
        EmlImporter importer;
        MapiMessage item = importer.Import(message);
        for (const ItemRepair& note : importer.Notes())
        {
            // One line per kind of repair: a charset that fell back in every part is named once.
            const auto& notes = item.RepairNotes();
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                item.AddRepairNote(note);
        }
        return item;
    };
    ops.render = [](const MapiMessage& item, const std::string& message, int outputType, ByteSink& out)
    {
        switch (outputType)
        {
        case kOutputEml:
        {
            // The message as extracted (its MIME repaired) is the most faithful EML: nothing of it passes
            // through the item model and back. What the mailbox keeps around it is no part of it.
            std::string storage;
            out.Write(EmlFileText(message, storage));
            break;
        }
        case kOutputMsg:
            WriteMsgTo(item, out);
            break;
        case kOutputRtf:
            RenderRtfTo(item, out);
            break;
        case kOutputHtml:
            RenderHtmlTo(item, out);
            break;
        default:
            throw CRdoError(CRdoError::Code::NotSupported, "SaveAs",
                            "output kind " + std::to_string(outputType));
        }
    };
    ops.repairMacMbox = [engine, &state](MapiMessage& item, const std::string& message)
    { RepairMacMboxItem(*engine, state, item, message); };
    ops.writeRecurrence = [](MapiMessage& item, const RecurrenceFields& fields, bool isTask)
    {
        CRdoRecurrencePattern pattern;
        pattern.RecurrenceType = fields.nRecurType;
        pattern.PatternStartDate = fields.dtStart;
        pattern.PatternEndDate = fields.dtEnd;
        pattern.Interval = fields.nInterval;
        pattern.Occurrences = fields.nOccurrences;
        pattern.DayOfWeekMask = fields.nDayOfWeekMask;
        pattern.Instance = fields.nInstance;
        pattern.MonthOfYear = fields.nMonthOfYear;
        pattern.DeletedInstanceDates = fields.arrDeletedDates;
        pattern.StartTime = fields.dtOccurrenceStart;
        pattern.EndTime = fields.dtOccurrenceEnd;
        try
        {
            if (isTask)
                pattern.WriteToTask(item);
            else
                pattern.WriteToAppointment(item);
            return true;
        }
        catch (const CRdoError&)
        {
            // Nothing was written; the writer saves the item as a single one and says so.
            return false;
        }
    };
    return ops;
}

} // namespace velquin
