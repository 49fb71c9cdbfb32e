// The profile's calendars and task lists: a calendar or task node's items for the views, and its events
// and to-dos read for a save as appointment and task requests. Reading the database and building items
// are apart: the database is read once into a CalendarData kept by the reader, and each operation builds
// from that.
#include "profile/CProfileReader.h"

#include "contacts/AddressBookNode.h"
#include "platform/TempFolders.h"
#include "state/MailClientTable.h"

#include <algorithm>

namespace velquin
{

const CalendarData& CProfileReader::ReadCalendarNode(const stParentChildRelationShip& node)
{
    auto known = m_mapCalendarData.find(node.strPath);
    if (known == m_mapCalendarData.end())
    {
        CalendarReadOptions options;
        options.bOlderLayout = HasOlderCalendarDatabase(m_state.m_selection);
        known = m_mapCalendarData.emplace(node.strPath, ReadCalendarDatabase(node.strPath, options)).first;
    }
    return known->second;
}

bool CProfileReader::BelongsToNode(const stParentChildRelationShip& node, const std::string& calendarId)
{
    return node.strText == kEveryCalendarId || calendarId == node.strText;
}

std::vector<CalendarItem> CProfileReader::LoadCalendarEvents(const stParentChildRelationShip& node)
{
    const CalendarData& data = ReadCalendarNode(node);
    if (!data.Ok())
        m_frame.AddLogWarning(data.strError);
    std::vector<CalendarItem> items;
    for (const CalendarEventRecord& event : data.arrEvents)
    {
        if (!BelongsToNode(node, event.CalendarId))
            continue;
        items.push_back(MakeCalendarItem(event));
        for (const CalendarEventRecord& changed : event.Overrides)
            items.push_back(MakeCalendarItem(changed));
    }
    return items;
}

std::vector<TasksItem> CProfileReader::LoadCalendarTasks(const stParentChildRelationShip& node)
{
    const CalendarData& data = ReadCalendarNode(node);
    if (!data.Ok())
        m_frame.AddLogWarning(data.strError);
    std::vector<TasksItem> items;
    for (const CalendarTodoRecord& todo : data.arrTodos)
        if (BelongsToNode(node, todo.CalendarId))
            items.push_back(MakeTasksItem(todo));
    return items;
}

// A view shows the database as it is now: the reader of a scan lives on while the client may write to
// it, so the views read afresh (a save reads once for all its nodes).
void CProfileReader::FillCalendarView(const stParentChildRelationShip& node)
{
    m_mapCalendarData.erase(node.strPath);
    m_state.m_views.m_arrCalendarItems.clear();
    for (CalendarItem& item : LoadCalendarEvents(node))
        m_state.m_views.m_arrCalendarItems.push_back(std::make_unique<CalendarItem>(std::move(item)));
}

void CProfileReader::FillTasksView(const stParentChildRelationShip& node)
{
    m_mapCalendarData.erase(node.strPath);
    m_state.m_views.m_arrTasks.clear();
    for (TasksItem& item : LoadCalendarTasks(node))
        m_state.m_views.m_arrTasks.push_back(std::make_unique<TasksItem>(std::move(item)));
}

void CProfileReader::SaveCalendarEvents(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    const CalendarData& data = ReadCalendarNode(node);
    // The rows read before a failure are still saved.
    if (!data.Ok())
        sink.Failed("calendar \"" + node.strName + "\": " + data.strError);
    const std::filesystem::path links = TempFolders::Instance().WorkFolder(kSaverFolderName);
    auto yieldOne = [&](const CalendarEventRecord& event)
    {
        CalendarSaveRequest request;
        MakeAppointmentRequest(event, request, links);
        m_state.m_job.m_strProgressItem = event.Title;
        sink.CalendarItem(NodeItemSink::CalendarKind::Appointment, request.request);
    };
    for (const CalendarEventRecord& event : data.arrEvents)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        if (!BelongsToNode(node, event.CalendarId))
            continue;
        yieldOne(event);
        for (const CalendarEventRecord& changed : event.Overrides)
            yieldOne(changed);
        m_frame.StepProgress();
    }
}

void CProfileReader::SaveCalendarTasks(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    const CalendarData& data = ReadCalendarNode(node);
    // The rows read before a failure are still saved.
    if (!data.Ok())
        sink.Failed("task list \"" + node.strName + "\": " + data.strError);
    for (const CalendarTodoRecord& todo : data.arrTodos)
    {
        if (m_state.m_job.m_bStopProcess)
            break;
        if (!BelongsToNode(node, todo.CalendarId))
            continue;
        CalendarSaveRequest request;
        MakeTaskRequest(todo, request);
        m_state.m_job.m_strProgressItem = todo.Title;
        sink.CalendarItem(NodeItemSink::CalendarKind::Task, request.request);
        m_frame.StepProgress();
    }
}

bool CProfileReader::SavesNodeKind(int kind) const
{
    return kind == kFolderContacts ||
           ((kind == kFolderCalendar || kind == kFolderTasks) && SavesCalendarDatabases(m_state.m_selection));
}

int64_t CProfileReader::CountNodeItems(const stParentChildRelationShip& node)
{
    if (node.nKind == kFolderContacts)
        return AddressBookItemCount(m_state.m_selection, node);
    if (node.nKind != kFolderCalendar && node.nKind != kFolderTasks)
        return -1;
    // As SaveCalendarEvents and SaveCalendarTasks hand on: the items of the node's calendar and the
    // database's failure. The database read here is the one the save then uses.
    const CalendarData& data = ReadCalendarNode(node);
    int64_t items = data.Ok() ? 0 : 1;
    if (node.nKind == kFolderTasks)
        items += std::count_if(data.arrTodos.begin(), data.arrTodos.end(),
                               [&](const CalendarTodoRecord& todo)
                               { return BelongsToNode(node, todo.CalendarId); });
    else
        for (const CalendarEventRecord& event : data.arrEvents)
            if (BelongsToNode(node, event.CalendarId))
                items += 1 + int64_t(event.Overrides.size());
    return items;
}

void CProfileReader::ReadNodeItems(const stParentChildRelationShip& node, NodeItemSink& sink)
{
    if (node.nKind == kFolderContacts)
        ReadAddressBookItems(m_frame, m_state.m_job.m_bStopProcess, m_state.m_selection, node, sink);
    else if (node.nKind == kFolderCalendar)
        SaveCalendarEvents(node, sink);
    else if (node.nKind == kFolderTasks)
        SaveCalendarTasks(node, sink);
}

} // namespace velquin
