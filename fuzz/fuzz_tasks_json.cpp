// Fuzzes the reader of a Takeout export's Tasks.json: any bytes give task lists or an error naming why,
// never both; every title and text is UTF-8; a task skipped is named; and every task turns into the
// to-do the task writer takes, its times read by the same RFC 3339 reader, without fault.
#include "calendar/CalendarConversion.h"
#include "platform/TextConv.h"
#include "takeout/GoogleTasksJson.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const GoogleTasksFile file = ParseGoogleTasksJson(text);
    if (!file.strError.empty() && (!file.arrLists.empty() || !file.arrSkipped.empty()))
        std::abort();
    for (const std::string& skipped : file.arrSkipped)
        if (skipped.empty() || !IsValidUtf8(skipped))
            std::abort();
    for (const GoogleTaskList& list : file.arrLists)
    {
        if (!IsValidUtf8(list.strTitle))
            std::abort();
        for (const GoogleTaskRecord& task : list.arrTasks)
        {
            for (const std::string* field : {&task.strTitle, &task.strNotes, &task.strDue, &task.strStatus,
                                             &task.strCreated, &task.strScheduledStart, &task.strCompleted})
                if (!IsValidUtf8(*field))
                    std::abort();
            CalendarSaveRequest request;
            MakeTaskRequest(GoogleTaskTodo(task), request);
            if (request.request.m_pTask != &request.task || request.context.m_strSubject != task.strTitle)
                std::abort();
        }
    }
    // The time reader on its own, on the input's first bytes.
    const std::string_view head = text.substr(0, 64);
    const CalendarTime day = ParseGoogleTime(head, true);
    if (day.bSet && !day.bDate)
        std::abort();
    ParseGoogleTime(head, false);
    return 0;
}
