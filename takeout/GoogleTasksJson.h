// The task lists of a Google Takeout export ("Tasks/Tasks.json"): read into values in file order, and
// each task as the to-do record the tasks view and the task writer already take.
#pragma once

#include "calendar/CalendarRecords.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The largest Tasks.json read; a larger file is named, not read. Google keeps at most 100,000 tasks for
// a user, with notes of at most 8,192 characters; an export writes half a kilobyte or so for a task, so
// a real Tasks.json is tens of megabytes. 512 MiB still holds every one of those 100,000 tasks with 5 KB
// of notes, while the reader's peak (the text and what is read from it) stays within a desktop's memory.
constexpr size_t kMaxTasksJsonBytes = size_t(512) << 20;

// One task as the file writes it; every text is UTF-8, empty when the task has none.
struct GoogleTaskRecord
{
    std::string strId;
    std::string strTitle;
    std::string strDue; // a day ("2024-05-01T00:00:00.000Z": Google keeps no time of day for it)
    std::string strNotes;
    std::string strStatus; // "needsAction", "completed" or "inProgress"
    std::string strKind;
    std::string strCreated;
    std::string strTaskType;
    std::string strScheduledStart; // the start of the current entry of "scheduled_time"
    std::string strUpdated;
    std::string strCompleted;
    std::string strSelfLink;
};

// One task list with its tasks in file order. Lists of the same title are one list (one node), their
// tasks in file order.
struct GoogleTaskList
{
    std::string strTitle;
    std::vector<GoogleTaskRecord> arrTasks;
};

// What reading one Tasks.json gave. strError is set when the file could not be read (with the system's
// reason), is past kMaxTasksJsonBytes or is no JSON object; a task or list that is malformed is skipped
// and named in arrSkipped, the rest is read.
struct GoogleTasksFile
{
    std::vector<GoogleTaskList> arrLists;
    std::vector<std::string> arrSkipped;
    std::string strError;
};

GoogleTasksFile ParseGoogleTasksJson(std::string_view text);
GoogleTasksFile ReadGoogleTasksJson(const std::string& path);

// The to-do of a task: its title and notes, due on its due day, else at its scheduled start; created as
// its start; its completion time and status ("completed" complete, "inProgress" in progress, any other
// or none not started). The "updated" time is never its due date.
CalendarTodoRecord GoogleTaskTodo(const GoogleTaskRecord& task);

// An RFC 3339 time ("2024-05-01T09:30:00.000Z", "2024-05-01T09:30:00+02:00") or a day ("2024-05-01")
// as a calendar time in UTC; unset when the text does not read. asDay keeps only the date.
CalendarTime ParseGoogleTime(std::string_view text, bool asDay);

} // namespace velquin
