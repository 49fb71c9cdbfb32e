// The task lists of a Google Takeout export ("Tasks/Tasks.json"): read into values in file order, and
// each task as the to-do record the tasks view and the task writer already take.
#pragma once

#include "calendar/CalendarRecords.h"
#include "records/ItemRepair.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquin
{

// The largest Tasks.json read; a larger file is named, not read. Google keeps at most 100,000 tasks for
// a user, with notes of at most 8,192 characters; an export writes half a kilobyte or so for a task, so
// a real Tasks.json is tens of megabytes. 512 MiB still holds every one of those 100,000 tasks with 5 KB
// of notes, while the reader's peak (the text and the tasks read from it) stays near three times the
// file: some 1.5 GB at the limit.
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
    uint64_t nOffset = 0; // where the task's object begins in the file
    // What of the task as written its texts do not hold, each at the value's offset: a value of another
    // type than its member takes (WrongType; the text left empty), a date that reads as none (NotADate),
    // lone surrogates read as U+FFFD (LoneSurrogate, one record however many).
    std::vector<ItemRepair> arrRepairs;
};

// One task list with its tasks in file order. Lists of the same title are one list (one node), their
// tasks in file order.
struct GoogleTaskList
{
    std::string strTitle;
    std::vector<GoogleTaskRecord> arrTasks;
    // Elements of its "items" that are no tasks (NotAnObject, one record with their count and first
    // places): not read.
    std::vector<ItemRepair> arrNotRead;
    // What of its title as written the title does not hold (WrongType: read as a list without title,
    // LoneSurrogate).
    std::vector<ItemRepair> arrRepairs;
};

// What reading one Tasks.json gave: everything that reads, and each thing that does not named with its
// offset. strError is set when nothing could be read: the file could not be read (with the system's
// reason), is past kMaxTasksJsonBytes, is no JSON from its start or holds no object; nothing else is set
// then. What of a file that is read belongs to no list and is not read is in arrNotRead: elements of the
// top "items" that are no lists (NotAnObject) and, where the text stops being JSON, the rest of the file
// (NotJson; the lists and tasks before it are read, a task it cuts is not).
struct GoogleTasksFile
{
    std::vector<GoogleTaskList> arrLists;
    std::vector<ItemRepair> arrNotRead;
    std::string strError;
};

// Reads the text (repaired in place where a value the grammar allows would stop the JSON parser).
GoogleTasksFile ParseGoogleTasksJson(std::string text);
GoogleTasksFile ReadGoogleTasksJson(const std::string& path);

// The to-do of a task: its title and notes, due on its due day, else at its scheduled start; created as
// its start; its completion time and status ("completed" complete, "inProgress" in progress, any other
// or none not started). The "updated" time is never its due date.
CalendarTodoRecord GoogleTaskTodo(const GoogleTaskRecord& task);

// An RFC 3339 time ("2024-05-01T09:30:00.000Z", "2024-05-01T09:30:00+02:00") or a day ("2024-05-01")
// as a calendar time in UTC; unset when the text does not read. asDay keeps only the date.
CalendarTime ParseGoogleTime(std::string_view text, bool asDay);

} // namespace velquin
