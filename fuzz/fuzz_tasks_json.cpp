// Fuzzes the reader of a Takeout export's Tasks.json: any bytes give task lists or an error naming why,
// never both; every title, text and named repair is UTF-8 and every offset named lies in the input; and
// every task turns into the to-do the task writer takes, its times read by the same RFC 3339 reader,
// without fault.
#include "calendar/CalendarConversion.h"
#include "platform/TextConv.h"
#include "takeout/GoogleTasksJson.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

namespace
{

void CheckRepairs(const std::vector<ItemRepair>& repairs, size_t size)
{
    for (const ItemRepair& repair : repairs)
        if (repair.nCount == 0 || repair.nOffset > size || !IsValidUtf8(RepairText(repair)))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const GoogleTasksFile file = ParseGoogleTasksJson(std::string(text));
    if (!file.strError.empty() && (!file.arrLists.empty() || !file.arrNotRead.empty()))
        std::abort();
    if (!IsValidUtf8(file.strError))
        std::abort();
    CheckRepairs(file.arrNotRead, size);
    for (const GoogleTaskList& list : file.arrLists)
    {
        if (!IsValidUtf8(list.strTitle))
            std::abort();
        CheckRepairs(list.arrNotRead, size);
        CheckRepairs(list.arrRepairs, size);
        for (const GoogleTaskRecord& task : list.arrTasks)
        {
            for (const std::string* field : {&task.strTitle, &task.strNotes, &task.strDue, &task.strStatus,
                                             &task.strCreated, &task.strScheduledStart, &task.strCompleted})
                if (!IsValidUtf8(*field))
                    std::abort();
            if (task.nOffset >= size)
                std::abort();
            CheckRepairs(task.arrRepairs, size);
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
