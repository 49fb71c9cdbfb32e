// One task.
#pragma once

#include "platform/OleDate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velquin
{

struct TasksItem
{
    std::string strSpare1;
    std::string strSpare2;
    std::string strSubject;
    std::string strSpare3;
    std::string strBody; // shown when the notes are empty
    std::string strSpare4;
    std::string strNotes;
    std::string strSpare5;
    OleDate dtDue;
    OleDate dtStart;
    OleDate dtSpare;
    std::vector<std::string> arrAttachmentNames;
    std::vector<std::string> arrAttachmentPaths;
    int32_t nFlag = 0;      // above 0: the task has attachments
    int32_t nCompleted = 0; // 1: the task is done
};

} // namespace velquin
