// A save's end of a node reader for tests: keeps one line for each item and each line of what was not
// saved, in the order the reader hands them on.
#pragma once

#include "state/IMailSource.h"

#include <string>
#include <vector>

namespace velquin::test
{

struct RecordingItemSink : NodeItemSink
{
    // "appointment: SUBJECT", "task: SUBJECT", "contact: SUBJECT", "list: NAME (N members)",
    // "failed N: LINE", "unsupported N: LINE".
    std::vector<std::string> lines;

    void CalendarItem(CalendarKind kind, ItemSaveRequest& request) override
    {
        lines.push_back((kind == CalendarKind::Task ? "task: " : "appointment: ") + Subject(request));
    }
    void Contact(ItemSaveRequest& request, const std::vector<ItemRepair>&) override
    {
        lines.push_back("contact: " + Subject(request));
    }
    void DistributionList(ItemSaveRequest& request, const std::vector<DIST_List>& members,
                          const std::vector<ItemRepair>& repairs) override
    {
        std::string line = "list: " + Subject(request) + " (" + std::to_string(members.size()) + " members)";
        for (const ItemRepair& repair : repairs)
            line += "; " + RepairText(repair);
        lines.push_back(line);
    }
    void Failed(const std::string& line, int64_t items) override
    {
        lines.push_back("failed " + std::to_string(items) + ": " + line);
    }
    void Unsupported(const std::string& line, int64_t items) override
    {
        lines.push_back("unsupported " + std::to_string(items) + ": " + line);
    }

    static std::string Subject(const ItemSaveRequest& request)
    {
        return request.m_pContext ? request.m_pContext->m_strSubject : std::string();
    }
};

} // namespace velquin::test
