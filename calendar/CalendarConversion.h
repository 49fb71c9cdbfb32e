// Turns the rows of a calendar database into what the rest of the program takes: items for the calendar
// and task views, and save requests for the appointment and task writers. Pure conversions: nothing
// here reads the database or touches the conversion state.
#pragma once

#include "calendar/CalendarRecords.h"
#include "records/CalendarItem.h"
#include "records/ItemSaveRequest.h"
#include "records/TasksItem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velquin
{

// The calendar view's item of an event: subject, location, description, wall-clock start and end,
// the recurring flag and the attachments (name and location, side by side).
CalendarItem MakeCalendarItem(const CalendarEventRecord& event);
// The tasks view's item of a to-do: subject, notes, start and due (wall-clock), and whether it is done.
TasksItem MakeTasksItem(const CalendarTodoRecord& todo);
// A to-do is done when its status says so, when it is 100 % complete or when it has a completion time:
// calendar clients set all three, and any one of them alone means the same.
bool IsCompletedTodo(const CalendarTodoRecord& todo);

// Everything one appointment or task write needs, owned together: the request points into it and
// carries the attachments.
struct CalendarSaveRequest
{
    SaveItemContext context;
    AppointmentSaveDetails appointment;
    TaskSaveDetails task;
    ItemSaveRequest request;
    CalendarSaveRequest() = default;
    CalendarSaveRequest(const CalendarSaveRequest&) = delete;
    CalendarSaveRequest& operator=(const CalendarSaveRequest&) = delete;
};

// What becomes of an attachment of which the load made no local copy.
enum class UncopiedAttachment
{
    AsItIs, // a web one as an Internet shortcut to its address (a source that never fetches its
            // attachments)
    Left,   // not attached, and the item says so (a source that fetches every attachment it trusts)
};

// The appointment of an event (kind 8). The local copies a load made of attachments are listed by their
// paths. An attachment that names a file of this machine (a file: address or a plain path) is never
// read, on every road: a calendar could otherwise put any file the user can read into what is saved. It
// is left out with a repair note naming it. Any other attachment is, as uncopied says, listed as it is
// (as an Internet shortcut written into linkFolder, or by its location when no shortcut can be written:
// the writer then names it as unreadable), or left out with a repair note.
void MakeAppointmentRequest(const CalendarEventRecord& event, CalendarSaveRequest& out,
                            const std::filesystem::path& linkFolder,
                            UncopiedAttachment uncopied = UncopiedAttachment::AsItIs);
// The task of a to-do (kind 1).
void MakeTaskRequest(const CalendarTodoRecord& todo, CalendarSaveRequest& out);

// Outlook's frequency code of an iCalendar FREQ (1 daily, 2 weekly, 3 monthly, 4 yearly; 0 other).
int32_t FrequencyCode(const std::string& frequency);
// iCalendar's priority (1-4 high, 5 normal, 6-9 low, 0 or other none) as the task writer's code (2
// high, 4 low, 0 normal or none).
int32_t TaskPriorityCode(const std::string& priority);

} // namespace velquin
